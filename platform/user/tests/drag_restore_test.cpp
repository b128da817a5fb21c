// A drag with the simulated mouse (button held while moving, under capture), double
// clicks and modifier keys, and the size a restored window is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace drag_restore_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

std::vector<std::string>& Seen() {
  static std::vector<std::string> seen;
  return seen;
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string args = " " + std::to_string(wParam) + " " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                           std::to_string(GET_Y_LPARAM(lParam));
  if (message == WM_SIZE) Seen().push_back("size" + args);
  if (message == WM_LBUTTONDOWN) Seen().push_back("down" + args);
  if (message == WM_MOUSEMOVE) Seen().push_back("move" + args);
  if (message == WM_LBUTTONUP) Seen().push_back("up" + args);
  if (message == WM_LBUTTONDBLCLK) Seen().push_back("double" + args);
  if (message == WM_LBUTTONDOWN) SetCapture(window);
  if (message == WM_LBUTTONUP) ReleaseCapture();
  return DefWindowProcA(window, message, wParam, lParam);
}

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen().clear();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = "DragProbe";
    ASSERT_NE(RegisterClassExA(&cls), 0);
  }
  FreshMachine m_machine;
};

TEST_F(Pointer, DragKeepsTheButtonDownAndFollowsCapture) {
  HWND other = CreateWindowExA(0, "Static", "other", WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  HWND probe =
      CreateWindowExA(0, "DragProbe", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, nullptr, nullptr, nullptr);
  Ui().PumpUntilIdle();
  Seen().clear();
  Ui().ButtonDown(probe, 10, 20);
  Ui().MoveTo(other, 5, 5);  // outside the probe: still its own, captured
  Ui().ButtonUp(other, 6, 5);
  Ui().MoveTo(other, 7, 5);  // released: the other window's
  EXPECT_EQ(Seen(), (std::vector<std::string>{"move 0 10,20", "down 1 10,20", "move 1 205,205", "move 1 206,205",
                                              "up 0 206,205"}));
  DestroyWindow(probe);
  DestroyWindow(other);
}

TEST_F(Pointer, ADoubleClickNeedsTheClassStyleAndKeysRideAlong) {
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = Proc;
  cls.lpszClassName = "DoubleProbe";
  ASSERT_NE(RegisterClassExA(&cls), 0);
  struct Case {
    const char* className;
    bool twice;
    unsigned modifiers;
    std::vector<std::string> seen;
  } cases[] = {
      {"DoubleProbe", true, winplat::kNoModifiers, {"down 1 4,6", "up 0 4,6", "double 1 4,6", "up 0 4,6"}},
      {"DragProbe", true, winplat::kNoModifiers, {"down 1 4,6", "up 0 4,6", "down 1 4,6", "up 0 4,6"}},
      {"DragProbe", false, winplat::kControl, {"down 9 4,6", "up 8 4,6"}},
      {"DragProbe", false, winplat::kShift, {"down 5 4,6", "up 4 4,6"}},
  };
  for (const Case& c : cases) {
    HWND probe = CreateWindowExA(0, c.className, "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 40, nullptr, nullptr, nullptr,
                                 nullptr);
    Ui().MoveTo(probe, 4, 6);
    Seen().clear();
    if (c.twice)
      Ui().DoubleClick(probe, 4, 6);
    else
      Ui().Click(probe, 4, 6, c.modifiers);
    std::vector<std::string> buttons;
    for (const std::string& line : Seen())
      if (line.rfind("move", 0) != 0) buttons.push_back(line);
    EXPECT_EQ(buttons, c.seen) << c.className << " " << c.twice << " " << c.modifiers;
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    DestroyWindow(probe);
  }
}

TEST_F(Pointer, RestoringAMinimisedWindowTellsItsSize) {
  HWND probe =
      CreateWindowExA(0, "DragProbe", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 40, nullptr, nullptr, nullptr, nullptr);
  Seen().clear();
  ShowWindow(probe, SW_MINIMIZE);
  ShowWindow(probe, SW_RESTORE);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"size 1 0,0", "size 0 50,40"}));
  DestroyWindow(probe);
}

}  // namespace

}  // namespace drag_restore_test
