// Sizing windows with the simulated mouse: a drag on an edge or on a grip that the
// window reports through WM_NCHITTEST, kept within the window's WM_GETMINMAXINFO.
#include <gtest/gtest.h>

#include <string>

#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace sizing_test {

namespace {

using winplat::Ui;
using winplat::testing::FreshMachine;

// Reported through WM_GETMINMAXINFO. The "stops" cases end at exactly 250 wide or 180 high.
constexpr LONG kMinWidth = 250, kMinHeight = 180;
// Counts WM_SIZE for the current probe; reset before each drag.
int g_sizes = 0;

// A window with a 15 x 15 grip in its client area's corner and a smallest size.
LRESULT CALLBACK GripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize = {kMinWidth, kMinHeight};
    return 0;
  }
  // Only the 15 x 15 square at the client's bottom-right corner is reported as HTBOTTOMRIGHT.
  // Every other point goes to DefWindowProcA, which gives the thick frame's edges.
  if (message == WM_NCHITTEST) {
    RECT rect{};
    GetClientRect(window, &rect);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window, &p);
    if (p.x >= rect.right - 15 && p.y >= rect.bottom - 15 && p.x < rect.right && p.y < rect.bottom)
      return HTBOTTOMRIGHT;
  }
  if (message == WM_SIZE) ++g_sizes;
  return DefWindowProcA(window, message, wParam, lParam);
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(Sizing, DragsOnEdgesAndTheGripStopAtTheSmallestSize) {
  FreshMachine machine;
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = GripProc;
  cls.lpszClassName = "GripProbe";
  ASSERT_NE(RegisterClassExA(&cls), 0);
  // Client coordinates of this frameless window at the origin are screen coordinates.
  HWND screen = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const LONG frame = GetSystemMetrics(SM_CXFRAME);
  // Each case's points rely on a frame at least this wide. The grip start 400 - frame - 5 then
  // lies inside the client area, within 15 pixels of its right side, and 100 or 399 lies on the
  // frame.
  ASSERT_GE(frame, 2);
  struct Case {
    const char* what;
    POINT from;  // screen, for the window at 100,100 400,300
    POINT by;
    const char* rect;
  } cases[] = {
      {"the grip within the smallest size", {400 - frame - 5, 300 - frame - 5}, {40, 30}, "100,100 440,330"},
      {"the grip stops at the smallest size", {400 - frame - 5, 300 - frame - 5}, {-200, -150}, "100,100 350,280"},
      {"the frame's corner", {399, 299}, {-10, 20}, "100,100 390,320"},
      {"the left edge keeps the right one", {100, 200}, {-30, 0}, "70,100 400,300"},
      {"the left edge stops short", {100, 200}, {100, 5}, "150,100 400,300"},
      {"the top edge", {250, 100}, {0, 80}, "100,120 400,300"},
      {"the bottom edge", {250, 299}, {0, -100}, "100,100 400,280"},
  };
  // Each case makes a new 300 x 200 probe at 100,100. Example: the grip moved by -200,-150 would
  // give 100 x 50, which is held at 250 x 180, so the result is 100,100 350,280. The left edge
  // moved by +100 stops at 400 - 250 = 150.
  for (const Case& c : cases) {
    HWND probe = CreateWindowExA(0, "GripProbe", "probe", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    g_sizes = 0;
    Ui().ButtonDown(screen, c.from.x, c.from.y);
    EXPECT_EQ(GetCapture(), probe) << c.what;
    // The move to the halfway point (integer division) means the drag passes through a move before
    // the release.
    Ui().MoveTo(screen, c.from.x + c.by.x / 2, c.from.y + c.by.y / 2);
    Ui().ButtonUp(screen, c.from.x + c.by.x, c.from.y + c.by.y);
    RECT r{};
    GetWindowRect(probe, &r);
    EXPECT_EQ(Text(r), c.rect) << c.what;
    EXPECT_GT(g_sizes, 0) << c.what;
    // Released: the drag is over.
    EXPECT_EQ(GetCapture(), nullptr) << c.what;
    // A move after the release must not change the rect.
    Ui().MoveTo(screen, c.from.x, c.from.y);
    GetWindowRect(probe, &r);
    EXPECT_EQ(Text(r), c.rect) << c.what;
    DestroyWindow(probe);
  }
  DestroyWindow(screen);
}

TEST(Sizing, ChildrenAndMaximisedWindowsStay) {
  FreshMachine machine;
  HWND top = CreateWindowExA(0, "Static", "top", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  ShowWindow(top, SW_SHOWMAXIMIZED);
  RECT before{};
  GetWindowRect(top, &before);
  // The press returns 0 and starts no drag for a maximised window. The corner point is taken from
  // its maximised rect.
  EXPECT_FALSE(SendMessageA(top, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(before.right - 1, before.bottom - 1)));
  EXPECT_EQ(GetCapture(), nullptr);
  HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | WS_THICKFRAME | WS_VISIBLE, 10, 10, 50, 50, top, nullptr,
                               nullptr, nullptr);
  // lParam is 0 here; a child with a thick frame is not sized either.
  SendMessageA(child, WM_NCLBUTTONDOWN, HTRIGHT, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(top);
}

}  // namespace

}  // namespace sizing_test
