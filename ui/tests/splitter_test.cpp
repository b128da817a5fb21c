// The splitter dragged with the simulated mouse: the stops at the minimum and the
// margin, the moves it ignores, the parent's WS_CLIPCHILDREN, the XOR bar in the
// parent's pixels and the command at the end.
#include "ui/splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/window_geometry.h"
#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace splitter_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

struct Command {
  WPARAM wParam;
  LPARAM lParam;
  LONG style;  // the parent's, when the command came
};

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) Commands().push_back({wParam, lParam, GetWindowLongA(window, GWL_STYLE)});
  return DefWindowProcA(window, message, wParam, lParam);
}

// The parent's client pixels of columns [left, right), rows top first.
std::vector<COLORREF> Pixels(HWND window, int left, int right, int height) {
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = left; x < right; ++x) pixels.push_back(Ui().Pixel(window, x, y));
  return pixels;
}

class Splitter : public ::testing::Test {
 protected:
  void SetUp() override {
    Commands().clear();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = ParentProc;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    cls.lpszClassName = "SplitParent";
    ASSERT_NE(RegisterClassExA(&cls), 0);
  }
  void TearDown() override {
    if (IsWindow(m_parent)) DestroyWindow(m_parent);
  }

  // A 400 x 200 parent (client area) with a 5 x 190 splitter at (150, 5); minimum and
  // margin 120.
  void Make(DWORD parentStyle = 0) {
    m_parent = CreateWindowExA(0, "SplitParent", "", WS_POPUP | WS_VISIBLE | parentStyle, 0, 0, 400, 200, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
    m_splitter = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 150, 5, 5, 190, m_parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(m_splitter, nullptr);
    ASSERT_TRUE(SubclassWindow(m_splitter, RefPtr<SubclassHandler>(new SplitterSubclass(-120))));
    Ui().PumpUntilIdle();
  }

  RECT SplitterRect() {
    RECT r = Ui().Rect(m_splitter);
    RectScreenToClient(m_parent, r);
    return r;
  }

  FreshMachine m_machine;
  HWND m_parent = nullptr;
  HWND m_splitter = nullptr;
};

TEST_F(Splitter, DragStopsAtTheMinimumAndTheMargin) {
  // The bar follows the pointer's x in the parent; it stops at 120 when x - 3 <= 120
  // and at 400 - 120 when x - 3 >= 280. The splitter ends at the bar's x - 2.
  struct Case {
    int toX;
    LONG left;
  } cases[] = {{250, 248}, {20, 118}, {123, 118}, {124, 122}, {390, 278}, {283, 278}, {282, 280}};
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toX);
    Commands().clear();
    const LONG start = SplitterRect().left;
    Ui().ButtonDown(m_splitter, 2, 50);
    EXPECT_EQ(GetCapture(), m_splitter);
    Ui().MoveTo(m_splitter, c.toX - start, 60);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    Ui().ButtonUp(m_splitter, c.toX - start, 60);
    const RECT r = SplitterRect();
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right - r.left, 5);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].wParam, 0x05A40000u);
    EXPECT_EQ(Commands()[0].lParam, reinterpret_cast<LPARAM>(m_splitter));
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(Splitter, MovesWithOtherButtonsOrKeysOrAboveAreIgnored) {
  Make();
  Ui().ButtonDown(m_splitter, 2, 50);
  // Shift or Ctrl held, a second button, or the point above the splitter (a negative
  // lParam).
  SendMessageA(m_splitter, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(100, 50));
  SendMessageA(m_splitter, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(100, 50));
  SendMessageA(m_splitter, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(100, 50));
  SendMessageA(m_splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, -3));
  SendMessageA(m_splitter, WM_LBUTTONUP, 0, MAKELPARAM(100, 50));
  // The bar stayed where the press put it, the splitter's right edge (155).
  EXPECT_EQ(SplitterRect().left, 153);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(Splitter, AReleaseWithoutItsOwnPressDoesNothing) {
  Make();
  const std::vector<COLORREF> before = Pixels(m_parent, 140, 170, 200);
  Ui().ButtonDown(m_parent, 300, 100);
  Ui().ButtonUp(m_splitter, 2, 50);
  EXPECT_EQ(SplitterRect().left, 150);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(Pixels(m_parent, 140, 170, 200) == before);
}

TEST_F(Splitter, ClipChildrenIsLiftedOnlyForTheDrag) {
  for (DWORD style : {static_cast<DWORD>(WS_CLIPCHILDREN), 0u}) {
    SCOPED_TRACE(style);
    Commands().clear();
    Make(style);
    Ui().ButtonDown(m_splitter, 2, 50);
    EXPECT_EQ(GetWindowLongA(m_parent, GWL_STYLE) & WS_CLIPCHILDREN, 0);
    Ui().ButtonUp(m_splitter, 40, 50);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(static_cast<DWORD>(Commands()[0].style & WS_CLIPCHILDREN), style);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_parent, GWL_STYLE) & WS_CLIPCHILDREN), style);
    DestroyWindow(m_parent);
  }
}

TEST_F(Splitter, TheBarIsAHatchXoredOnTheParent) {
  const size_t objects = winplat::LiveGdiObjectCount();
  Make();
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objects + 2);  // the hatch brush and bitmap
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ASSERT_EQ(Ui().Pixel(m_parent, 200, 100), face);
  const std::vector<COLORREF> before = Pixels(m_parent, 140, 215, 200);

  // The bar at x 200: Rectangle (197, 5, 202, 195) with the black pen, which XOR leaves
  // as it was, and inside it the hatch, whose set bits (x + y) % 4 == 3 invert.
  Ui().ButtonDown(m_splitter, 2, 50);
  Ui().MoveTo(m_splitter, 50, 60);
  for (int y = 0; y < 200; ++y) {
    for (int x = 140; x < 215; ++x) {
      const bool inverted = x >= 198 && x <= 200 && y >= 6 && y <= 193 && (x + y) % 4 == 3;
      ASSERT_EQ(Ui().Pixel(m_parent, x, y), inverted ? face ^ 0xFFFFFFu : face) << x << "," << y;
    }
  }
  Ui().ButtonUp(m_splitter, 50, 60);
  EXPECT_EQ(SplitterRect().left, 198);
  EXPECT_TRUE(Pixels(m_parent, 140, 215, 200) == before);

  EXPECT_EQ(winplat::LiveDcCount(), 0u);
  DestroyWindow(m_splitter);
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objects);
}

}  // namespace

}  // namespace splitter_test
