/*
 * Tests the window geometry helpers on a fresh simulated machine whose work area is (0, 0, 1024,
 * 738). They check rectangle conversions, window, client and work area sizes, and show commands,
 * and they check that each helper reports false or -1 once its window is destroyed. CenterWindow
 * is driven through every mode, with a parent that is absent, normal, minimised, maximised or
 * hidden, and with the pointer held at a fixed point over a full-screen pad. PlaceWindowAt is
 * checked at centres near the edges and with windows larger than the work area. Windows are
 * compared as "left,top,right,bottom" strings, so a mismatch prints both rectangles.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/window_geometry.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace window_geometry_test {

namespace {

using winplat::testing::FreshMachine;

// xp-admin's work area: (0, 0, 1024, 738).
constexpr RECT kWorkArea{0, 0, 1024, 738};

// Creates a top-level Static window with a caption by default; an owner passed here is what
// GetParent returns, so it acts as the parent in the centring tests.
HWND Popup(const char* title, int x, int y, int cx, int cy, HWND owner = nullptr,
           DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE) {
  return CreateWindowExA(0, "Static", title, style, x, y, cx, cy, owner, nullptr, nullptr, nullptr);
}

// Zeroed when GetWindowRect fails.
RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(WindowGeometry, RectanglesAndSizes) {
  FreshMachine machine;
  HWND top = Popup("top", 100, 50, 300, 200);
  HWND child = CreateWindowExA(0, "Static", "c", WS_CHILD | WS_VISIBLE, 10, 20, 40, 30, top, nullptr, nullptr, nullptr);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);

  // The child is 40 by 30 at (10, 20) in client coordinates, so in screen coordinates its
  // rectangle spans origin + (10, 20) to origin + (50, 50).
  RECT r{origin.x + 10, origin.y + 20, origin.x + 50, origin.y + 50};
  ASSERT_TRUE(RectScreenToClient(top, r));
  EXPECT_EQ(Show(r), "10,20,50,50");
  ASSERT_TRUE(RectClientToScreen(top, r));
  // Converting back to screen coordinates gives the child's own window rectangle, since a child
  // with no border has equal window and client rectangles.
  EXPECT_EQ(Show(r), Show(ScreenRect(child)));

  SIZE size{};
  ASSERT_TRUE(GetWindowSize(top, size));
  EXPECT_EQ(size.cx, 300);
  EXPECT_EQ(size.cy, 200);
  ASSERT_TRUE(GetWorkAreaSize(size));
  EXPECT_EQ(size.cx, 1024);
  EXPECT_EQ(size.cy, 738);

  // The frame stays as it is; the client area gets the wanted size.
  ASSERT_TRUE(SetClientSize(top, SIZE{250, 120}));
  // GetClientSize reads the client rectangle's right and bottom, which equal its width and height.
  ASSERT_TRUE(GetClientSize(top, size));
  EXPECT_EQ(size.cx, 250);
  EXPECT_EQ(size.cy, 120);
  // SetClientSize passes SWP_NOMOVE, so the left edge stays at its created 100.
  EXPECT_EQ(ScreenRect(top).left, 100);

  // For a child, the rectangle is in the parent's client coordinates, so converting the result
  // back gives the same numbers.
  ASSERT_TRUE(SetWindowRect(child, RECT{5, 6, 25, 16}));
  r = ScreenRect(child);
  ASSERT_TRUE(RectScreenToClient(top, r));
  EXPECT_EQ(Show(r), "5,6,25,16");

  EXPECT_EQ(GetShowCommand(top), SW_SHOWNORMAL);
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_EQ(GetShowCommand(top), SW_SHOWMINIMIZED);
  ShowWindow(top, SW_HIDE);
  EXPECT_EQ(GetShowCommand(top), SW_HIDE);

  // A dead window: every helper says false (or -1).
  DestroyWindow(top);
  // The first corner fails before anything is written, so the rectangle keeps its values.
  RECT untouched{1, 2, 3, 4};
  EXPECT_FALSE(RectScreenToClient(top, untouched));
  EXPECT_FALSE(RectClientToScreen(top, untouched));
  EXPECT_EQ(Show(untouched), "1,2,3,4");
  EXPECT_FALSE(GetClientSize(top, size));
  EXPECT_FALSE(GetWindowSize(top, size));
  EXPECT_FALSE(SetClientSize(top, SIZE{10, 10}));
  EXPECT_EQ(GetShowCommand(top), -1);
}

TEST(WindowGeometry, CenterWindowByModeAndParentState) {
  FreshMachine machine;
  // A frameless window over the whole screen, so the pointer can be put anywhere (a
  // static without SS_NOTIFY would let the pointer through).
  HWND pad = Popup("pad", 0, 0, 1024, 768, nullptr, WS_POPUP | WS_VISIBLE | SS_NOTIFY);
  // With the pointer at (700, 600), a 200 by 100 box centred there spans (600, 550, 800, 650).
  const POINT pointer{700, 600};
  // The work area's centre is ((0 + 1024) / 2, (0 + 738) / 2) = (512, 369), so the box spans 512 -
  // 100 to 612 and 369 - 50 to 419.
  const RECT atWorkArea{412, 319, 612, 419};  // centre (512, 369)
  const RECT atPointer{600, 550, 800, 650};
  // The parent is 400 by 300 at (100, 100), so its centre is (300, 250) and the box spans (200,
  // 200, 400, 300).
  const RECT atParent{200, 200, 400, 300};  // parent (100, 100, 500, 400), centre (300, 250)
  enum ParentState { kNone, kNormal, kMinimized, kMaximized, kHidden };
  struct Case {
    int mode;
    ParentState parent;
    bool placed;
    RECT expected;  // left at -1: the centre of the maximised parent's rectangle
  } cases[] = {
      {0, kNormal, true, atWorkArea},
      {1, kNormal, true, atPointer},
      {2, kNormal, true, atParent},
      {2, kMinimized, true, atParent},  // the normal position of the minimised parent
      {2, kMaximized, true, RECT{-1, 0, 0, 0}},
      {2, kNone, true, atWorkArea},
      {3, kNormal, true, atParent},
      {3, kMinimized, true, atWorkArea},
      {3, kHidden, true, atWorkArea},
      {3, kMaximized, true, RECT{-1, 0, 0, 0}},
      {3, kNone, true, atWorkArea},
      {4, kNormal, true, atParent},
      {4, kMinimized, true, atPointer},
      {4, kNone, true, atPointer},
      {5, kNormal, false, RECT{}},
      {-1, kNormal, false, RECT{}},
  };
  for (const Case& c : cases) {
    // Puts the pointer back at the same point before each case, over the pad.
    winplat::Ui().MoveTo(pad, pointer.x, pointer.y);
    HWND parent = nullptr;
    if (c.parent != kNone) {
      parent = Popup("parent", 100, 100, 400, 300);
      if (c.parent == kMinimized) ShowWindow(parent, SW_MINIMIZE);
      if (c.parent == kMaximized) ShowWindow(parent, SW_MAXIMIZE);
      if (c.parent == kHidden) ShowWindow(parent, SW_HIDE);
    }
    // The box is created owned by the parent, so ParentCentre finds it.
    HWND box = Popup("box", 3, 4, 200, 100, parent);
    RECT expected = c.expected;
    // The left value -1 marks a maximised parent: the expected box is centred on that parent's
    // actual window rectangle, whose size depends on the profile.
    if (expected.left == -1) {
      const RECT p = ScreenRect(parent);
      const LONG x = p.left + (p.right - p.left) / 2 - 100, y = p.top + (p.bottom - p.top) / 2 - 50;
      expected = RECT{x, y, x + 200, y + 100};
    }
    // An unknown mode leaves the box where it was created: (3, 4) with a size of 200 by 100.
    if (!c.placed) expected = RECT{3, 4, 203, 104};
    EXPECT_EQ(CenterWindow(box, c.mode), c.placed) << c.mode << " " << c.parent;
    EXPECT_EQ(Show(ScreenRect(box)), Show(expected)) << c.mode << " " << c.parent;
    DestroyWindow(box);
    if (parent) DestroyWindow(parent);
  }
}

// Case two: the left is 950 - 100 = 850, but 850 + 200 exceeds 1024, so the left becomes 824; the
// top is 700 - 50 = 650, but 650 + 100 exceeds 738, so the top becomes 638.
TEST(WindowGeometry, PlacingKeepsTheWindowInsideTheWorkArea) {
  FreshMachine machine;
  struct Case {
    SIZE size;
    POINT centre;
    RECT expected;
  } cases[] = {
      {{200, 100}, {500, 300}, {400, 250, 600, 350}},
      {{200, 100}, {950, 700}, {824, 638, 1024, 738}},  // pushed back from the right and bottom
      {{200, 100}, {20, 10}, {0, 0, 200, 100}},         // not before the left and top
      {{1100, 800}, {512, 369}, {0, 0, 1100, 800}},     // larger than the work area: its top-left
      {{1100, 100}, {900, 300}, {0, 250, 1100, 350}},
  };
  for (const Case& c : cases) {
    HWND box = Popup("box", 3, 4, c.size.cx, c.size.cy);
    EXPECT_TRUE(PlaceWindowAt(box, c.centre));
    EXPECT_EQ(Show(ScreenRect(box)), Show(c.expected)) << c.centre.x << "," << c.centre.y;
    DestroyWindow(box);
  }
  // A box 1100 wide and 800 high cannot fit, so it is pinned at the work area's top-left with its
  // size unchanged.
  HWND big = Popup("big", 3, 4, 1100, 800);
  EXPECT_TRUE(CenterWindow(big, kCenterOnWorkArea));
  EXPECT_EQ(Show(ScreenRect(big)), Show(RECT{kWorkArea.left, kWorkArea.top, 1100, 800}));
}

TEST(WindowGeometry, CenterWindowOnADeadWindowFails) {
  FreshMachine machine;
  HWND box = Popup("box", 3, 4, 200, 100);
  DestroyWindow(box);
  // Modes 0 and 1 fail when PlaceWindowAt cannot read the size; modes 2 to 4 fail in GetParent.
  for (int mode = 0; mode <= 4; ++mode) EXPECT_FALSE(CenterWindow(box, mode)) << mode;
}

}  // namespace

}  // namespace window_geometry_test
