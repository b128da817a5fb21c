// Help panes of a member page: a toggle opens its pane and moves the rows below (on
// the parent page too), "Expand / Collapse all help" and its corrections, the panes'
// notifications and the deferred moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_window.h"
#include "ui/help_pane.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"
#include "win/richedit.h"

namespace member_page_help_test {

namespace {

using HelpRow = MemberMapPage::HelpRow;

// Reads the pane's GWLP_USERDATA slot as its HelpPaneSubclass; when a test has cleared that slot
// to zero, this returns a null pointer.
HelpPaneSubclass* Handler(HWND pane) {
  return reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(pane, GWLP_USERDATA));
}

MemberInfo& Member(MemberMapEvaluator& section, const char16_t* name) {
  // at() throws std::out_of_range for an unknown name, so a mistyped member fails the test instead
  // of creating an empty entry.
  return section.GetMemberMap().m_byName.at(name);
}

// The help row of a member, or the description row of an embedded page (null name).
const HelpRow& RowOf(MemberMapPage& page, const char16_t* name) {
  // A row belongs to a member when that member's help toggle window is the row's toggle. The row
  // whose toggle no member owns is taken as the page's description row, and the first such row
  // wins. The inner loop runs over every member for each row.
  for (const auto& [toggle, row] : page.HelpRows()) {
    bool isMember = false;
    for (auto& [memberName, member] : page.Section().GetMemberMap().m_byName) {
      if (GetMemberWindow(member, kHelpToggleWindow) != toggle) continue;
      isMember = true;
      if (name != nullptr && memberName == name) return row;
    }
    // Reached only after no member matched this toggle, so a null name selects the first row left
    // without an owner.
    if (name == nullptr && !isMember) return row;
  }
  throw std::logic_error("no such help row");
}

ChildRects Children(HWND window) {
  // Returns a fresh map on each call, so snapshots taken before and after an action stay
  // independent of each other.
  ChildRects children;
  CollectChildRects(window, children);
  return children;
}

// Every window of `before` whose top lay below `y` moved down by `delta`, the others
// stayed; `pane` (when given) sits under its toggle instead.
void ExpectShifted(HWND page, const ChildRects& before, int y, int delta, const HelpRow* row) {
  for (const auto& [window, rect] : before) {
    const RECT now = InPage(page, window);
    if (row != nullptr && window == row->pane) {
      // The pane is not shifted with the rows. Its top is expected at its toggle's top plus 14
      // dialog units in pixels, minus one, wherever the toggle now sits.
      EXPECT_EQ(now.top, InPage(page, row->toggle).top + DialogYToPixels(page, 14) - 1);
      continue;
    }
    // The comparison is strict. With y=100 and delta=40, a top of 120 must now be 160, while a top
    // of exactly 100 must stay at 100.
    const int expected = rect.top + (rect.top > y ? delta : 0);
    EXPECT_EQ(now.top, expected) << "window at " << rect.left << "," << rect.top;
    EXPECT_EQ(now.left, rect.left);
    // An embedded page grows and shrinks with its content.
    char className[16] = {};
    // "#32770" is the standard dialog class that embedded pages use, so only their heights are
    // exempt from the unchanged-height check.
    GetClassNameA(window, className, sizeof className);
    if (std::string(className) != "#32770") {
      EXPECT_EQ(now.bottom - now.top, rect.bottom - rect.top);
    }
  }
}

// The toggle's pixels: its image tells expanded from collapsed.
std::vector<COLORREF> Look(HWND toggle) {
  std::vector<COLORREF> pixels;
  // An 18 by 17 pixel block from the toggle's top-left corner; comparing two of these vectors
  // tells whether the image changed.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 18; ++x) pixels.push_back(winplat::Ui().Pixel(toggle, x, y));
  return pixels;
}

void Press(HWND toggle) {
  // With lParam 0 the state message flips the pane, unlike lParam 1 (see the next test). The pump
  // lets the deferred row moves run before anything is checked.
  SendMessageA(toggle, BM_SETSTATE, TRUE, 0);
  winplat::Ui().PumpUntilIdle();
}

TEST(MemberPageHelp, PressingAToggleMovesTheRowsBelowItsPane) {
  struct Case {
    const char* what;
    bool embedded;
    const char16_t* member;  // null: the embedded page's description
  };
  const Case cases[] = {
      {"top page member", false, u"enabled"},
      {"embedded page member", true, u"depth"},
      {"embedded page description", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostOptions tall;  // every row in sight, for the clicks
    tall.rect = {0, 0, 700, 1000};
    DemoWindow demo(tall);
    MemberMapPage& top = demo.Page();
    // Sized once, as a resized window is: the panes fitted to their text.
    SendMessageA(top.PageWindow(), WM_SIZE, SIZE_RESTORED, 0);
    winplat::Ui().PumpUntilIdle();
    // The row under test lives on either the top page or the embedded inner page, but the parent
    // snapshot below is always taken from the top page.
    MemberMapPage& page = c.embedded ? DemoWindow::Page(demo.section.inner) : top;
    const HelpRow& row = RowOf(page, c.member);
    HWND window = page.PageWindow();
    const ChildRects before = Children(window);
    const ChildRects parentBefore = Children(top.PageWindow());
    const int height = page.ContentHeight();
    const int topHeight = top.ContentHeight();
    // The threshold is 5 pixels under the toggle's bottom: the toggle's own row stays put, and
    // only rows starting below it must move.
    const int below = InPage(window, row.toggle).bottom + 5;
    POINT mapped{0, below};
    // Converts the threshold into the top page's client coordinates, so the parent check can tell
    // which of its rows lie below the growing inner page's row.
    MapWindowPoints(window, top.PageWindow(), &mapped, 1);
    // The expected shift is the pane's height plus 20 pixels, measured while the pane is still
    // collapsed.
    const int d = GetWindowHeight(row.pane) + 20;

    // The first pass expands the pane and the second collapses it. After collapsing, every window
    // must be back at its `before` position, hence the delta of 0.
    for (int delta : {d, -d}) {
      // Opened by a click, closed by the state message a click sends.
      if (delta > 0) {
        winplat::Ui().Click(row.toggle);
        winplat::Ui().PumpUntilIdle();
      } else {
        Press(row.toggle);
      }
      const bool expanded = delta > 0;
      EXPECT_EQ(row.expanded, expanded);
      EXPECT_EQ(Handler(row.pane)->Expanded(), expanded);
      EXPECT_EQ(winplat::Ui().Visible(row.pane), expanded);
      if (expanded) {
        EXPECT_GT(Handler(row.pane)->RequestedHeight(), 0);
      }
      ExpectShifted(window, before, below, expanded ? d : 0, &row);
      EXPECT_EQ(page.ContentHeight(), height + (expanded ? d : 0));
      if (c.embedded) {
        // Passes no row because the pane is not a child of the top page. The inner page window
        // itself is a dialog, so only its top is checked while its height changes.
        ExpectShifted(top.PageWindow(), parentBefore, mapped.y, expanded ? d : 0, nullptr);
        EXPECT_EQ(top.ContentHeight(), topHeight + (expanded ? d : 0));
      }
    }
  }
}

TEST(MemberPageHelp, SetStateWithLParamOneChangesOnlyTheLook) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  const HelpRow& row = RowOf(page, u"enabled");
  const ChildRects before = Children(page.PageWindow());
  const int height = page.ContentHeight();
  const std::vector<COLORREF> collapsed = Look(row.toggle);

  // lParam 1 must change only the toggle image: no expansion, no height change, no moves.
  SendMessageA(row.toggle, BM_SETSTATE, TRUE, 1);
  winplat::Ui().PumpUntilIdle();
  EXPECT_NE(Look(row.toggle), collapsed);
  EXPECT_FALSE(row.expanded);
  EXPECT_FALSE(Handler(row.pane)->Expanded());
  EXPECT_EQ(page.ContentHeight(), height);
  // A threshold of 0 with a delta of 0 means every window must be exactly where it was.
  ExpectShifted(page.PageWindow(), before, 0, 0, nullptr);
}

// "Expand / Collapse all help" over the demo's three help rows: `enabled` on the top
// page, the description and `depth` on the embedded `inner`.
TEST(MemberPageHelp, ExpandCollapseAllFollowsThePanesStates) {
  struct Case {
    const char* what;
    // "all" clicks the link; a row name presses its toggle ("inner": the description).
    std::vector<std::string> steps;
    bool expanded;
  };
  const Case cases[] = {
      {"one expanded: first click expands the rest", {"enabled", "all"}, true},
      {"second click collapses all", {"enabled", "all", "all"}, false},
      {"collapsed by hand after a click: the next expands", {"all", "enabled", "inner", "depth", "all"}, true},
      {"all expanded by hand: the next collapses", {"enabled", "inner", "depth", "all"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoWindow demo;
    MemberMapPage& top = demo.Page();
    MemberMapPage& inner = DemoWindow::Page(demo.section.inner);
    // The order fixes the step names: "enabled" is index 0, "inner" (the description) is index 1,
    // and "depth" is index 2.
    const HelpRow* rows[] = {&RowOf(top, u"enabled"), &RowOf(inner, nullptr), &RowOf(inner, u"depth")};
    const ChildRects topBefore = Children(top.PageWindow());
    const ChildRects innerBefore = Children(inner.PageWindow());
    const int heights[] = {top.ContentHeight(), inner.ContentHeight()};
    int expandedBy[] = {0, 0};  // the expanded panes' allowance per page
    // Every toggle is compared against this one collapsed image, so all three toggles are expected
    // to share it.
    const std::vector<COLORREF> collapsedLook = Look(rows[0]->toggle);

    for (const std::string& step : c.steps) {
      if (step == "all") {
        top.ToggleAllHelp();
        winplat::Ui().PumpUntilIdle();
      } else {
        // Any step name other than "enabled" or "inner" presses the depth toggle.
        Press(step == "enabled" ? rows[0]->toggle : step == "inner" ? rows[1]->toggle : rows[2]->toggle);
      }
    }
    for (const HelpRow* row : rows) {
      EXPECT_EQ(row->expanded, c.expanded);
      EXPECT_EQ(Handler(row->pane)->Expanded(), c.expanded);
      EXPECT_EQ(Look(row->toggle) != collapsedLook, c.expanded);
      EXPECT_EQ(winplat::Ui().Visible(row->pane), c.expanded);
    }
    EXPECT_EQ(top.AllHelpExpanded(), c.expanded);
    if (c.expanded) {
      expandedBy[0] = GetWindowHeight(rows[0]->pane) + 20;
      // The inner page holds two panes, each with its own 20-pixel allowance, hence 40.
      expandedBy[1] = GetWindowHeight(rows[1]->pane) + GetWindowHeight(rows[2]->pane) + 40;
    }
    // The inner page grows inside the top page by its own panes.
    EXPECT_EQ(inner.ContentHeight(), heights[1] + expandedBy[1]);
    // The top page grows by its own pane plus the inner page's whole growth, because the inner
    // page is one of its rows.
    EXPECT_EQ(top.ContentHeight(), heights[0] + expandedBy[0] + expandedBy[1]);
    if (!c.expanded) {
      // Collapsed again: every row is back where it started (the panes under their
      // toggles).
      ExpectShifted(top.PageWindow(), topBefore, INT_MAX, 0, rows[0]);
      for (const auto& [window, rect] : innerBefore) {
        // The inner panes are skipped because, collapsed again, their positions follow their
        // toggles rather than their old rectangles.
        if (window == rows[1]->pane || window == rows[2]->pane) continue;
        EXPECT_EQ(InPage(inner.PageWindow(), window).top, rect.top);
      }
    }
  }
}

TEST(MemberPageHelp, APaneWithoutHandlerLeavesItsRowAlone) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  const HelpRow& row = RowOf(page, u"enabled");
  const ChildRects before = Children(page.PageWindow());
  const int height = page.ContentHeight();
  // SetWindowLongPtrA returns the previous value; it is saved so the handler can be put back
  // before the demo goes out of scope.
  const LONG_PTR handler = SetWindowLongPtrA(row.pane, GWLP_USERDATA, 0);

  // Without a handler, the press must leave the row collapsed and every window in place.
  Press(row.toggle);
  EXPECT_FALSE(row.expanded);
  EXPECT_EQ(page.ContentHeight(), height);
  ExpectShifted(page.PageWindow(), before, 0, 0, nullptr);
  SetWindowLongPtrA(row.pane, GWLP_USERDATA, handler);
}

TEST(MemberPageHelp, TheAllHelpLinkStopsAtAPaneWithoutHandler) {
  DemoWindow demo;
  MemberMapPage& top = demo.Page();
  MemberMapPage& inner = DemoWindow::Page(demo.section.inner);
  const HelpRow& description = RowOf(inner, nullptr);
  const HelpRow& depth = RowOf(inner, u"depth");
  ASSERT_LT(description.toggle, depth.toggle);  // the rows' order
  const LONG_PTR handler = SetWindowLongPtrA(depth.pane, GWLP_USERDATA, 0);

  // Rows are visited in order: enabled and the description expand, and the walk stops at depth,
  // which has no handler, leaving depth collapsed and hidden.
  top.ToggleAllHelp();
  winplat::Ui().PumpUntilIdle();
  EXPECT_TRUE(RowOf(top, u"enabled").expanded);
  EXPECT_TRUE(description.expanded);
  EXPECT_FALSE(depth.expanded);
  EXPECT_FALSE(winplat::Ui().Visible(depth.pane));
  SetWindowLongPtrA(depth.pane, GWLP_USERDATA, handler);
}

TEST(MemberPageHelp, NotificationResults) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  HWND pane = RowOf(page, u"enabled").pane;
  // A plain static child with no handler serves as a source of stray notifications.
  HWND bare = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, page.PageWindow(), nullptr, nullptr, nullptr);
  ASSERT_NE(bare, nullptr);

  ENLINK link{};
  link.nmhdr = {pane, kHelpPaneId, EN_LINK};
  link.msg = WM_MOUSEMOVE;
  REQRESIZE resize{};
  resize.nmhdr = {pane, kHelpPaneId, EN_REQUESTRESIZE};
  // The requested rectangle is 57 pixels tall, and that height is what the handler is expected to
  // record.
  resize.rc = {8, 8, 300, 8 + 57};
  REQRESIZE stray = resize;
  // Identical to the pane's resize request except for its sender, a window without a handler.
  stray.nmhdr.hwndFrom = bare;
  NMHDR other{pane, kHelpPaneId, EN_MAXTEXT};
  struct Case {
    const char* what;
    const NMHDR* header;
    int result;
  };
  const Case cases[] = {
      {"no record", nullptr, 0},
      {"link", &link.nmhdr, 0},
      {"resize of a pane", &resize.nmhdr, 1},
      {"resize of a window without handler", &stray.nmhdr, 0},
      {"anything else", &other, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page.OnNotify(page.PageWindow(), kHelpPaneId, reinterpret_cast<LPARAM>(c.header)), c.result) << c.what;
  EXPECT_EQ(Handler(pane)->RequestedHeight(), 57);

  // The pane's own request reaches the handler through the page.
  Handler(pane)->SetRequestedHeight(0);
  // The rich edit answers EM_REQUESTRESIZE by sending EN_REQUESTRESIZE to its parent page, which
  // passes it on to the pane's handler.
  SendMessageA(pane, EM_REQUESTRESIZE, 0, 0);
  EXPECT_GT(Handler(pane)->RequestedHeight(), 0);
  DestroyWindow(bare);
}

TEST(MemberPageHelp, ChildRectsAndRowLookUp) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  MemberMapPage& inner = DemoWindow::Page(demo.section.inner);
  const ChildRects children = Children(page.PageWindow());

  // Direct children only, in client coordinates.
  EXPECT_EQ(children.count(inner.PageWindow()), 1u);
  HWND depth = GetMemberWindow(Member(demo.section.inner, u"depth"), kControlWindow);
  // depth is a child of the inner page, so it does not appear among the top page's direct
  // children.
  EXPECT_EQ(children.count(depth), 0u);
  HWND ipHost = GetMemberWindow(Member(demo.section, u"address"), kControlWindow);
  ASSERT_EQ(children.count(ipHost), 1u);
  // The address control's host window is listed, but its own child window is not.
  EXPECT_EQ(children.count(GetWindow(ipHost, GW_CHILD)), 0u);
  const RECT rect = children.at(ipHost);
  const RECT expected = InPage(page.PageWindow(), ipHost);
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.top, expected.top);
  EXPECT_EQ(rect.right, expected.right);
  EXPECT_EQ(rect.bottom, expected.bottom);

  MemberInfo& enabled = Member(demo.section, u"enabled");
  const HelpRow* row = page.FindHelpRow(&enabled);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->toggle, GetMemberWindow(enabled, kHelpToggleWindow));
  // count has no help row, so the lookup finds nothing, as it does for a null member.
  EXPECT_EQ(page.FindHelpRow(&Member(demo.section, u"count")), nullptr);  // flags, no help
  EXPECT_EQ(page.FindHelpRow(nullptr), nullptr);
}

TEST(MemberPageHelp, AFailedEntryAbandonsTheWholeBatch) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  ChildRects children = Children(page.PageWindow());
  const ChildRects before = children;
  for (auto& [window, rect] : children) {
    // Every rectangle is moved 30 pixels down, giving a batch that would shift every window.
    rect.top += 30;
    rect.bottom += 30;
  }
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, page.PageWindow(), nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  // The handle of a destroyed window makes one entry fail to move.
  children[gone] = RECT{0, 0, 10, 10};

  page.MoveChildren(children);
  // Because of that one failed entry, no window may move at all.
  ExpectShifted(page.PageWindow(), before, 0, 0, nullptr);

  children.erase(gone);
  page.MoveChildren(children);
  // Without the bad entry the batch applies in full; with INT_MIN every window counts as below, so
  // each one moved down 30.
  ExpectShifted(page.PageWindow(), before, INT_MIN, 30, nullptr);
}

TEST(MemberPageHelp, AShownBalloonFollowsItsControlWhenRowsMove) {
  HostOptions options;
  options.useBalloons = true;
  DemoWindow demo(options);
  MemberMapPage& page = demo.Page();
  HWND level = GetMemberWindow(Member(demo.section, u"level"), kControlWindow);
  demo.Root().ShowBalloonTip(level, WString(u"Pick one"), WString(u"Error"));
  HWND balloon = demo.State().m_balloon;
  ASSERT_NE(balloon, nullptr);
  // The balloon's vertical position is recorded before any rows move.
  const int y = winplat::Ui().Tooltip(balloon).position.y;

  Press(RowOf(page, u"enabled").toggle);
  // The level row lies below the enabled pane, so the balloon must move down by the same shift as
  // its control.
  const int d = GetWindowHeight(RowOf(page, u"enabled").pane) + 20;
  EXPECT_EQ(winplat::Ui().Tooltip(balloon).position.y, y + d);
}

}  // namespace

}  // namespace member_page_help_test
