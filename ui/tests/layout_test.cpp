/*
 * Tests three window helpers on FreshMachine windows: an anchor layout that moves and resizes its
 * registered children when the parent's size changes, so they keep chosen distances to the
 * parent's edges; the helper that maps a child's screen rectangle into its parent's client
 * coordinates; and a size grip's drawing. Children are registered by id or by handle with a
 * rectangle of edge distances, where -1 means no anchor on that edge. Resizing the parent with
 * MoveWindow drives the layout, and the results are read back through InParent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/anchor_layout.h"
#include "ui/size_grip.h"
#include "ui/window_geometry.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace layout_test {

namespace {

using winplat::testing::FreshMachine;

// Formats left, top, right, bottom so that a rectangle can be compared with an expected string.
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The child's rectangle in its parent's client coordinates.
RECT InParent(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // Converts the rectangle in place from screen to the parent's client coordinates.
  RectScreenToClient(parent, r);
  return r;
}

HWND Child(HWND parent, int id, int x, int y, int cx, int cy) {
  return CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// A frameless parent whose client area is its window: 200 x 100, then 300 x 160.
HWND Parent() {
  // A popup has no frame, so its window and client coordinates are the same.
  return CreateWindowExA(0, "Static", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(AnchorLayout, ChildrenKeepTheirDistancesToAnchoredEdges) {
  FreshMachine machine;
  HWND parent = Parent();
  RefPtr<AnchorLayoutSubclass> layout(new AnchorLayoutSubclass);
  ASSERT_TRUE(SubclassWindow(parent, layout));
  // Each child starts at (20, 10, 60, 30): 20 from the left, 140 from the right, 10 from
  // the top, 70 from the bottom.
  struct Case {
    // Each field is the distance to that edge of the parent, or -1 for none.
    RECT anchors;
    const char* after;  // once the parent is 300 x 160
  } cases[] = {
      {{20, 10, -1, -1}, "20,10,60,30"},     // left and top: stays
      {{20, -1, 140, -1}, "20,10,160,30"},   // left and right: stretches
      {{-1, -1, 140, -1}, "120,10,160,30"},  // right only: moves with the right edge
      {{-1, 10, -1, 70}, "20,10,60,90"},     // top and bottom: stretches down
      {{-1, -1, -1, 70}, "20,70,60,90"},     // bottom only: moves down
      {{20, 10, 140, 70}, "20,10,160,90"},   // all four
      {{5, 6, -1, -1}, "5,6,45,26"},         // new distances apply at once
      {{-1, -1, -1, -1}, "20,10,60,30"},     // no anchor: dropped, never moved
  };
  std::vector<HWND> children;
  int id = 100;
  for (const Case& c : cases) {
    HWND child = Child(parent, id, 20, 10, 40, 20);
    // Odd ids are registered by id and even ids by window handle, so both kinds of registration
    // are tested.
    if (id % 2)
      layout->AddControl(id, c.anchors, false, false);
    else
      layout->AddWindow(child, c.anchors, true, false);
    children.push_back(child);
    ++id;
  }
  // Resizing alone triggers the layout; Relayout is not called. For example, with only the right
  // edge anchored at 140: the new right is 300 - 140 = 160 and the width of 40 is kept, so left is
  // 120.
  MoveWindow(parent, 0, 0, 300, 160, TRUE);
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(Show(InParent(parent, children[i])), cases[i].after) << i;
  DestroyWindow(parent);
}

// Counts the paintings of the window it is stacked on.
class PaintCounter : public SubclassHandler, public RefCountedBase {
 public:
  int paints = 0;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++paints;
    return CallPrevious(window, message, wParam, lParam);
  }
};

TEST(AnchorLayout, RecordsWithoutAnAnchorAreDroppedNotRedrawn) {
  FreshMachine machine;
  HWND parent = Parent();
  RefPtr<AnchorLayoutSubclass> layout(new AnchorLayoutSubclass);
  ASSERT_TRUE(SubclassWindow(parent, layout));
  struct Case {
    RECT anchors;
    bool repainted;
  } cases[] = {{{-1, -1, -1, -1}, false}, {{20, -1, -1, -1}, true}, {{-1, -1, -1, 0}, true}};
  for (const Case& c : cases) {
    HWND child = Child(parent, 5, 20, 10, 40, 20);
    RefPtr<PaintCounter> counter(new PaintCounter);
    ASSERT_TRUE(SubclassWindow(child, counter));
    winplat::Ui().PumpUntilIdle();
    // Reset after the first painting so that only paintings the layout causes are counted.
    counter->paints = 0;
    layout->AddWindow(child, c.anchors, true, true);
    // Laid out twice, with no resize between the calls.
    layout->Relayout(parent);
    layout->Relayout(parent);
    winplat::Ui().PumpUntilIdle();
    EXPECT_EQ(counter->paints > 0, c.repainted) << c.anchors.left << "," << c.anchors.bottom;
    DestroyWindow(child);
  }
  DestroyWindow(parent);
}

TEST(AnchorLayout, MinimisingLaysNothingOutRestoringDoes) {
  FreshMachine machine;
  HWND parent = CreateWindowExA(0, "Static", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
  RefPtr<AnchorLayoutSubclass> layout(new AnchorLayoutSubclass);
  ASSERT_TRUE(SubclassWindow(parent, layout));
  HWND child = Child(parent, 7, 20, 10, 40, 20);
  // Anchored only at the right and the bottom, 10 pixels from each.
  layout->AddWindow(child, RECT{-1, -1, 10, 10}, false, false);
  layout->Relayout(parent);
  const RECT before = InParent(parent, child);
  ShowWindow(parent, SW_MINIMIZE);
  EXPECT_EQ(Show(InParent(parent, child)), Show(before));
  // Moving the child while minimised shows that restoring lays out again: the child goes back to
  // its anchored place.
  MoveWindow(child, 1, 1, 40, 20, FALSE);
  ShowWindow(parent, SW_RESTORE);
  EXPECT_EQ(Show(InParent(parent, child)), Show(before));
  DestroyWindow(parent);
}

TEST(AnchorLayout, AnIdRegisteredEarlyWaitsForItsControl) {
  FreshMachine machine;
  HWND parent = Parent();
  RefPtr<AnchorLayoutSubclass> layout(new AnchorLayoutSubclass);
  ASSERT_TRUE(SubclassWindow(parent, layout));
  layout->AddControl(42, RECT{-1, -1, 10, -1}, false, false);
  MoveWindow(parent, 0, 0, 250, 100, TRUE);  // no control 42 yet: skipped
  HWND late = Child(parent, 42, 0, 0, 30, 10);
  MoveWindow(parent, 0, 0, 300, 100, TRUE);
  // Right is 300 - 10 = 290, and the width of 30 is kept, so left is 260; top and height stay as
  // created.
  EXPECT_EQ(Show(InParent(parent, late)), "260,0,290,10");
  DestroyWindow(parent);
}

TEST(SizeGrip, SixDotsInTheCorner) {
  FreshMachine machine;
  HWND grip = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(SubclassWindow(grip, RefPtr<SubclassHandler>(new SizeGripSubclass)));
  // Invalidated and updated so the grip paints now, before its pixels are read.
  InvalidateRect(grip, nullptr, TRUE);
  UpdateWindow(grip);
  // The grip as drawn: '.' face, 'o' highlight (the window colour), '#' shadow.
  const char* expected[16] = {
      "................", "................", "................", "................",
      "............##..", "............##o.", ".............oo.", "................",
      "........##..##..", "........##o.##o.", ".........oo..oo.", "................",
      "....##..##..##..", "....##o.##o.##o.", ".....oo..oo..oo.", "................",
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_WINDOW),
                 shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int y = 0; y < 16; ++y) {
    std::string seen(16, '?');
    for (int x = 0; x < 16; ++x) {
      const COLORREF c = winplat::Ui().Pixel(grip, x, y);
      // Shadow is tested first, then light, then face; any other colour shows as '?'.
      seen[x] = c == shadow ? '#' : c == light ? 'o' : c == face ? '.' : '?';
    }
    EXPECT_EQ(seen, expected[y]) << "row " << y;
  }
  DestroyWindow(grip);
}

}  // namespace

}  // namespace layout_test
