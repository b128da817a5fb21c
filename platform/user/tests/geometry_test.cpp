/*
 * Checks window geometry on a fresh machine for each test: which of WM_SIZE and WM_MOVE a move or
 * resize sends, client sizes taken from the frame metrics of the system profile, point mapping
 * between windows, sibling z-order and deferred positions, the show state in a placement,
 * point-in-rectangle hits, and minimum and maximum tracking sizes. Screen and Client read a
 * window's screen rectangle and its client rectangle, both starting from zero. Several tests run a
 * table of cases against one window, so each case starts from the state the one before it left.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace geometry_test {

namespace {

using winplat::testing::FreshMachine;

// The window's outer rectangle in screen coordinates, frame and caption included.
RECT Screen(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// A client rectangle always starts at 0,0, so right and bottom are the client width and height.
RECT Client(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

TEST(Geometry, MovingAndSizingSendSizeAndMoveAtOnce) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  HWND child = CreateWindowExA(0, "Recorder", "c", WS_CHILD | WS_VISIBLE, 5, 6, 40, 30, top, nullptr, nullptr, nullptr);
  // The cases share one child and run in order. The child starts at 5,6 at 40x30. The first case
  // changes both place and size, the next two change one each, and the last repeats the place and
  // size the third left (1,2 at 60x41), so it must send nothing.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> messages;
  } cases[] = {
      {"MoveWindow moves and sizes", [&] { MoveWindow(child, 10, 12, 50, 40, TRUE); }, {"c:WM_SIZE", "c:WM_MOVE"}},
      {"SetWindowPos sizes only",
       [&] { SetWindowPos(child, nullptr, 0, 0, 60, 41, SWP_NOMOVE | SWP_NOZORDER); },
       {"c:WM_SIZE"}},
      {"SetWindowPos moves only",
       [&] { SetWindowPos(child, nullptr, 1, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
       {"c:WM_MOVE"}},
      {"the same place again", [&] { MoveWindow(child, 1, 2, 60, 41, TRUE); }, {}},
  };
  for (const Case& c : cases) {
    uitest::Log().clear();
    c.act();
    // Only the WM_SIZE and WM_MOVE entries of the log are compared, so other messages sent on the
    // way do not matter.
    EXPECT_EQ(uitest::Only(uitest::Log(), {"WM_SIZE", "WM_MOVE"}), c.messages) << c.what;
  }
  // After the cases the child sits at 1,2 in the parent's client area with width 60. Its client
  // origin lies right of the parent's outer left edge because of the parent's frame.
  const RECT parent = Screen(top);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  const RECT r = Screen(child);
  EXPECT_EQ(r.left - origin.x, 1);
  EXPECT_EQ(r.top - origin.y, 2);
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_GT(origin.x, parent.left);
}

TEST(Geometry, ClientAreasFollowFramesFromTheProfile) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top", WS_POPUP | WS_VISIBLE);
  // Every case below is created at 100x80, and its expected client size is that size less what the
  // style adds: one border pixel per side, the dialog or thick frame per side plus the caption
  // height, the client edge per side, or the vertical scroll bar width.
  const int caption = GetSystemMetrics(SM_CYCAPTION), frame = GetSystemMetrics(SM_CXFRAME),
            dlgframe = GetSystemMetrics(SM_CXDLGFRAME), edge = GetSystemMetrics(SM_CXEDGE),
            scroll = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    DWORD style;
    DWORD exStyle;
    LONG width, height;
  } cases[] = {
      {WS_POPUP, 0, 100, 80},
      {WS_POPUP | WS_BORDER, 0, 98, 78},
      {WS_POPUP | WS_CAPTION, 0, 100 - 2 * dlgframe, 80 - 2 * dlgframe - caption},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 100 - 2 * frame, 80 - 2 * frame - caption},
      {WS_CHILD, WS_EX_CLIENTEDGE, 100 - 2 * edge, 80 - 2 * edge},
      {WS_CHILD | WS_VSCROLL, 0, 100 - scroll, 80},
      {WS_OVERLAPPED, 0, 100 - 2 * dlgframe, 80 - 2 * dlgframe - caption},
  };
  for (const Case& c : cases) {
    // Child styles need a parent, so they go under top; the others are top-level.
    HWND w = CreateWindowExA(c.exStyle, "Recorder", "w", c.style, 0, 0, 100, 80, (c.style & WS_CHILD) ? top : nullptr,
                             nullptr, nullptr, nullptr);
    const RECT client = Client(w);
    EXPECT_EQ(client.right, c.width) << std::hex << c.style;
    EXPECT_EQ(client.bottom, c.height) << std::hex << c.style;
    RECT adjusted{0, 0, c.width, c.height};
    // Checks the round trip back to 100x80. AdjustWindowRectEx leaves out scroll bars, and
    // WS_OVERLAPPED is 0, so it carries no caption or frame bits to add even though that window
    // got both. Those cases, and the child, are skipped.
    if (!(c.style & (WS_VSCROLL | WS_CHILD)) && c.style != WS_OVERLAPPED) {
      AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle);
      EXPECT_EQ(adjusted.right - adjusted.left, 100);
      EXPECT_EQ(adjusted.bottom - adjusted.top, 80);
    }
  }
}

TEST(Geometry, PointsMapBetweenWindows) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top", WS_POPUP | WS_VISIBLE);
  // A plain popup has no frame, so top's client origin is its corner at 100,50.
  MoveWindow(top, 100, 50, 300, 200, TRUE);
  HWND a = CreateWindowExA(0, "Recorder", "a", WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, top, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recorder", "b", WS_CHILD | WS_VISIBLE, 70, 5, 50, 50, top, nullptr, nullptr, nullptr);
  POINT p{1, 2};
  // The client origin of a is 100+10, 50+20 = 110,70, so 1,2 becomes 111,72.
  ClientToScreen(a, &p);
  EXPECT_EQ(p.x, 111);
  EXPECT_EQ(p.y, 72);
  // The client origin of b is 170,55, so the point becomes -59,17.
  ScreenToClient(b, &p);
  EXPECT_EQ(p.x, 111 - 170);
  EXPECT_EQ(p.y, 72 - 55);
  POINT q[2] = {{0, 0}, {5, 5}};
  // From a's client area to b's the offset is 110-170, 70-55 = -60,15. The return value packs that
  // offset as signed 16-bit x in the low word and y in the high word.
  const int delta = MapWindowPoints(a, b, q, 2);
  EXPECT_EQ(q[0].x, -60);
  EXPECT_EQ(q[0].y, 15);
  EXPECT_EQ(q[1].x, -55);
  EXPECT_EQ(static_cast<short>(LOWORD(delta)), -60);
  EXPECT_EQ(static_cast<short>(HIWORD(delta)), 15);
}

TEST(Geometry, ZOrderMovesAndDeferredPositions) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  HWND a = CreateWindowExA(0, "Recorder", "a", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Recorder", "b", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr);
  HWND c = CreateWindowExA(0, "Recorder", "c", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr);
  // The children were created a, b, c, with a first. Placing a after the last sibling gives the
  // order b, c, a.
  SetWindowPos(a, GetWindow(a, GW_HWNDLAST), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), a);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  HDWP positions = BeginDeferWindowPos(2);
  positions = DeferWindowPos(positions, b, nullptr, 3, 4, 5, 6, SWP_NOZORDER);
  positions = DeferWindowPos(positions, c, nullptr, 7, 8, 9, 10, SWP_NOZORDER);
  // Deferred positions take effect only at EndDeferWindowPos, so b still has its created width of
  // 1 here.
  EXPECT_EQ(Client(b).right, 1);
  ASSERT_TRUE(EndDeferWindowPos(positions));
  EXPECT_EQ(Client(b).right, 5);
  EXPECT_EQ(Client(c).bottom, 10);
  // EndDeferWindowPos consumed the handle, so using it a second time fails.
  EXPECT_FALSE(EndDeferWindowPos(positions));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DWP_HANDLE));
}

TEST(Geometry, PlacementTellsTheShowState) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top", WS_OVERLAPPEDWINDOW);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  struct Case {
    int command;
    UINT showCmd;
  } cases[] = {{SW_HIDE, SW_HIDE},
               {SW_SHOW, SW_SHOWNORMAL},
               {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
               {SW_RESTORE, SW_SHOWNORMAL},
               {SW_MINIMIZE, SW_SHOWMINIMIZED}};
  for (const Case& c : cases) {
    // The cases run in order on one window, so SW_RESTORE leaves the maximized state for the
    // normal one. The normal position keeps its width through all five.
    ShowWindow(top, c.command);
    ASSERT_TRUE(GetWindowPlacement(top, &placement));
    EXPECT_EQ(placement.showCmd, c.showCmd) << c.command;
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, 300);
  }
  // A length other than the structure's size is refused.
  placement.length = 40;
  EXPECT_FALSE(GetWindowPlacement(top, &placement));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Geometry, PointsInRectangles) {
  const RECT r{10, 20, 30, 40};
  struct Case {
    POINT point;
    BOOL inside;
  } cases[] = {
      {{10, 20}, TRUE}, {{29, 39}, TRUE},  {{30, 25}, FALSE}, {{15, 40}, FALSE},
      {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{-5, -5}, FALSE},
  };
  // PtInRect counts the left and top edges as inside and the right and bottom edges as outside:
  // 29,39 is in, while 30,25 and 15,40 are out.
  for (const Case& c : cases) EXPECT_EQ(PtInRect(&r, c.point), c.inside) << c.point.x << "," << c.point.y;
  // Left equals right, so this rectangle holds no point at all.
  const RECT empty{5, 5, 5, 9};
  EXPECT_FALSE(PtInRect(&empty, POINT{5, 6}));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

// A window procedure that asks for 500 x 240 at least, as the settings window does.
LRESULT CALLBACK AtLeast500By240(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO) {
    // Only the minimum tracking size is set; the rest of MINMAXINFO keeps what the caller filled
    // in.
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {500, 240};
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(Geometry, SizeableAndOverlappedWindowsKeepTheirTrackingSizes) {
  FreshMachine machine;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = AtLeast500By240;
  wc.lpszClassName = "AtLeast";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND top = uitest::MakeTopLevel("top");
  struct Case {
    const char* what;
    const char* cls;
    DWORD style;
    bool child;
    int width, height;  // asked for
    LONG wantWidth, wantHeight;
  } cases[] = {
      {"own minimum, thick frame", "AtLeast", WS_POPUP | WS_THICKFRAME, false, 100, 300, 500, 300},
      {"own minimum, overlapped", "AtLeast", WS_CAPTION, false, 600, 100, 600, 240},
      {"own minimum, fixed popup", "AtLeast", WS_POPUP, false, 100, 100, 100, 100},
      {"own minimum, child", "AtLeast", WS_CHILD | WS_THICKFRAME, true, 100, 100, 100, 100},
      {"profile minimum", "Recorder", WS_OVERLAPPEDWINDOW, false, 20, 10, 112, 27},
      {"screen maximum", "Recorder", WS_POPUP | WS_THICKFRAME, false, 3000, 2000, 1024 + 8, 768 + 8},
  };
  // The minimum applies only to sizeable or captioned top-level windows. The thick-framed popup's
  // 100 wide is raised to 500 and the captioned one's 100 high to 240, while the fixed popup and
  // the child keep 100x100. Recorder windows get the profile's minimum, and 3000x2000 is cut down
  // to the maximum listed in the case.
  for (const Case& c : cases) {
    HWND w =
        CreateWindowExA(0, c.cls, "w", c.style, 0, 0, 600, 300, c.child ? top : nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr) << c.what;
    MoveWindow(w, 5, 5, c.width, c.height, TRUE);
    const RECT r = Screen(w);
    EXPECT_EQ(r.right - r.left, c.wantWidth) << c.what;
    EXPECT_EQ(r.bottom - r.top, c.wantHeight) << c.what;
    // Moving alone leaves the size.
    SetWindowPos(w, nullptr, 1, 1, 1, 1, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Screen(w).right - Screen(w).left, c.wantWidth) << c.what;
    // Destroyed so the top-level windows of earlier cases do not stay around for the later ones.
    DestroyWindow(w);
  }
}

}  // namespace

}  // namespace geometry_test
