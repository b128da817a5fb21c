// The simulated mouse wheel: WM_MOUSEWHEEL goes to the focus window with the delta,
// the keys and the pointer's screen position, and climbs to the parents that a child
// leaves it to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace wheel_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

struct Wheeled {
  std::string window;
  int delta;
  WPARAM keys;
  POINT screen;
  bool operator==(const Wheeled& o) const {
    return window == o.window && delta == o.delta && keys == o.keys && screen.x == o.screen.x && screen.y == o.screen.y;
  }
};

std::vector<Wheeled>& Seen() {
  static std::vector<Wheeled> seen;
  return seen;
}

// Records the wheel; a window named "keeps" handles it, the others leave it to
// DefWindowProcA.
LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) {
    char name[32] = "";
    GetWindowTextA(window, name, sizeof name);
    Seen().push_back({name,
                      GET_WHEEL_DELTA_WPARAM(wParam),
                      GET_KEYSTATE_WPARAM(wParam),
                      {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}});
    if (std::string(name) == "keeps") return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class Wheel : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen().clear();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "WheelProbe";
    ASSERT_NE(RegisterClassExA(&cls), 0);
    m_top = Make("top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr);
    m_page = Make("page", WS_CHILD | WS_VISIBLE, 10, 10, 150, 150, m_top);
  }
  HWND Make(const char* name, DWORD style, int x, int y, int cx, int cy, HWND parent, const char* cls = "WheelProbe") {
    return CreateWindowExA(0, cls, name, style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
  }
  FreshMachine m_machine;
  HWND m_top = nullptr;
  HWND m_page = nullptr;
};

TEST_F(Wheel, GoesToTheFocusThenUpToTheParentsWithDeltaKeysAndPointer) {
  HWND edit = Make("", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 80, 20, m_page, "Edit");
  SetFocus(edit);
  Ui().PumpUntilIdle();
  struct Case {
    int delta;
    unsigned modifiers;
    WPARAM keys;
  } cases[] = {{-WHEEL_DELTA, winplat::kNoModifiers, 0},
               {WHEEL_DELTA, winplat::kShift, MK_SHIFT},
               {-3 * WHEEL_DELTA, winplat::kControl, MK_CONTROL},
               {7, winplat::kShift | winplat::kControl, MK_SHIFT | MK_CONTROL}};
  const POINT centre{100 + 10 + 75, 100 + 10 + 75};  // the page's client centre on the screen
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    Seen().clear();
    Ui().Wheel(m_page, c.delta, c.modifiers);
    // The edit leaves the wheel to DefWindowProcA, which hands it up.
    EXPECT_EQ(Seen(), (std::vector<Wheeled>{{"page", c.delta, c.keys, centre}, {"top", c.delta, c.keys, centre}}));
  }
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);  // the modifiers were released
}

TEST_F(Wheel, ThePointerStaysWhereItIsInsideTheWindow) {
  SetFocus(m_page);
  Ui().MoveTo(m_page, 5, 6);
  Ui().Wheel(m_page, -WHEEL_DELTA);
  Ui().MoveTo(m_top, 1, 1);  // outside the page: moved to its centre
  Ui().Wheel(m_page, WHEEL_DELTA);
  EXPECT_EQ(Seen(), (std::vector<Wheeled>{{"page", -WHEEL_DELTA, 0, {115, 116}},
                                          {"top", -WHEEL_DELTA, 0, {115, 116}},
                                          {"page", WHEEL_DELTA, 0, {185, 185}},
                                          {"top", WHEEL_DELTA, 0, {185, 185}}}));
}

TEST_F(Wheel, AHandlerKeepsItAndWithoutFocusTheActiveWindowGetsIt) {
  HWND keeps = Make("keeps", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, m_page);
  SetFocus(keeps);
  Ui().Wheel(m_page, -WHEEL_DELTA);  // over the page, but the focus decides
  SetFocus(nullptr);
  Ui().Wheel(m_page, -WHEEL_DELTA);
  EXPECT_EQ(GetActiveWindow(), m_top);
  EXPECT_EQ(Seen(),
            (std::vector<Wheeled>{{"keeps", -WHEEL_DELTA, 0, {185, 185}}, {"top", -WHEEL_DELTA, 0, {185, 185}}}));
}

}  // namespace

}  // namespace wheel_test
