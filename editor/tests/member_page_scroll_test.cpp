// Sizing and scrolling member pages: the scroll arithmetic, the bar's range, lines,
// pages and wheel notches, a page grown after scrolling, stretched and side controls,
// separators, help panes fitted to their text, embedded pages and their frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_window.h"
#include "editor/page_scrolling.h"
#include "ui/help_pane.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"

namespace member_page_scroll_test {

namespace {

using HelpRow = MemberMapPage::HelpRow;

// Looks the member up by name with `at`, so a name missing from the section's map throws
// std::out_of_range instead of yielding a null window.
HWND Window(MemberMapEvaluator& section, const char16_t* name, MemberWindow which) {
  return GetMemberWindow(section.GetMemberMap().m_byName.at(name), which);
}

// Reads the pointer kept in the pane's GWLP_USERDATA and treats it as the pane's HelpPaneSubclass,
// so it is only meaningful for windows that store that pointer there.
HelpPaneSubclass* Handler(HWND pane) {
  return reinterpret_cast<HelpPaneSubclass*>(GetWindowLongPtrA(pane, GWLP_USERDATA));
}

// Asks for every field of the vertical bar (range, page, position, track); cbSize must be set for
// GetScrollInfo to fill anything.
SCROLLINFO Bar(HWND page) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(page, SB_VERT, &info);
  return info;
}

// Keeps the position and z-order and changes only the size, then pumps so the page's resize
// handling has run before the caller checks the layout.
void Resize(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  winplat::Ui().PumpUntilIdle();
}

// The wheel rolled by `delta` over a page whose control has the focus: the control
// leaves it to its page.
void Wheel(HWND page, int delta) {
  // Walks the page's children in z-order and stops at the first whose class name is "Edit"; that
  // control receives the focus and the wheel.
  HWND control = GetWindow(page, GW_CHILD);
  // GetClassNameA truncates class names longer than the 32-character buffer, so only short names
  // like "Edit" compare reliably.
  for (char name[32] = {}; control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
    GetClassNameA(control, name, sizeof name);
    if (std::string(name) == "Edit") break;
  }
  // As in any void gtest helper, a failed ASSERT returns from Wheel only; the calling test goes on
  // and fails at its next check.
  ASSERT_NE(control, nullptr);
  SetFocus(control);
  winplat::Ui().Wheel(control, delta);
  winplat::Ui().PumpUntilIdle();
}

// The track value is packed into the high word of wParam as a WORD, so it must fit in 16 bits;
// 30000 does, and 0xFFFE reaches the page as that raw word.
void Scroll(HWND page, int code, int track = 0) {
  SendMessageA(page, WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(track)), 0);
  winplat::Ui().PumpUntilIdle();
}

// Drives the pure planning function directly with a content height of 400 and a client height of
// 200, so no window is involved.
TEST(MemberPageScroll, PlansOfAScroll) {
  // The rows show a line step of 10 (30 to 20, 0 to 10) and a page step of 20 (30 to 10, 90 to
  // 110).
  const int H = 400, B = 200;
  struct Case {
    const char* what;
    int code, track;
    ScrollBarState bar;
    int offset;
    ScrollPlan::Kind kind;
    int delta;  // kJump: the scroll; kMove: the position asked for
    bool toMaximum;
  };
  const Case cases[] = {
      {"scrolled past the content's end", SB_LINEUP, 0, {0, 420, 150}, -300, ScrollPlan::kJump, 70, true},
      {"just within the content's end", SB_LINEUP, 0, {0, 420, 150}, -231, ScrollPlan::kMove, 140, false},
      {"offset left at the top", SB_LINEDOWN, 0, {0, 420, 0}, -50, ScrollPlan::kJump, 50, false},
      {"line down", SB_LINEDOWN, 0, {0, 420, 0}, 0, ScrollPlan::kMove, 10, false},
      {"line up", SB_LINEUP, 0, {0, 420, 30}, -30, ScrollPlan::kMove, 20, false},
      {"page up", SB_PAGEUP, 0, {0, 420, 30}, -30, ScrollPlan::kMove, 10, false},
      {"page up at the top", SB_PAGEUP, 0, {0, 420, 0}, 0, ScrollPlan::kNothing, 0, false},
      {"page down", SB_PAGEDOWN, 0, {0, 420, 90}, -90, ScrollPlan::kMove, 110, false},
      {"page down at the maximum", SB_PAGEDOWN, 0, {0, 90, 90}, -90, ScrollPlan::kNothing, 0, false},
      {"thumb track, signed", SB_THUMBTRACK, 0xFFFE, {0, 420, 30}, -30, ScrollPlan::kMove, -2, false},
      {"thumb track", SB_THUMBTRACK, 123, {0, 420, 30}, -30, ScrollPlan::kMove, 123, false},
      {"end of scrolling", SB_ENDSCROLL, 0, {0, 420, 30}, -30, ScrollPlan::kNothing, 0, false},
      {"another code keeps the position", SB_TOP, 0, {0, 420, 30}, -30, ScrollPlan::kMove, 30, false},
  };
  for (const Case& c : cases) {
    // The same `delta` column holds the scroll for a jump and the position asked for in a move.
    const ScrollPlan plan = PlanVerticalScroll(c.code, c.track, c.bar, H, c.offset, B);
    EXPECT_EQ(plan.kind, c.kind) << c.what;
    // Only the fields that belong to the plan's kind are compared; a kNothing plan is checked by
    // its kind alone.
    if (plan.kind == ScrollPlan::kJump) {
      EXPECT_EQ(plan.delta, c.delta) << c.what;
      EXPECT_EQ(plan.toMaximum, c.toMaximum) << c.what;
    }
    if (plan.kind == ScrollPlan::kMove) {
      // The "thumb track, signed" row expects 0xFFFE to come out as -2, so the tracked word is
      // read as a signed 16-bit value.
      EXPECT_EQ(plan.position, c.delta) << c.what;
    }
  }
}

// The rows follow right - left - 70 raised to the minimum: 400 - 100 - 70 = 230, while 250 - 100 -
// 70 = 80 becomes 120. When the page leaves no room, the current width is kept, still raised to
// the minimum.
TEST(MemberPageScroll, StretchedWidths) {
  struct Case {
    const char* what;
    int right, left, current, minimum, expected;
  } const cases[] = {
      {"70 short of the right edge", 400, 100, 50, 120, 230},
      {"never under the minimum", 250, 100, 50, 120, 120},
      {"a narrow page keeps the width", 100, 100, 50, 20, 50},
      {"a kept width under the minimum", 100, 100, 10, 20, 20},
      {"left of the control beyond the page (unsigned)", 100, 200, 50, 20, 20},
      {"nothing positive", 100, 100, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StretchedWidth(c.right, c.left, c.current, c.minimum), c.expected) << c.what;
}

// Lines, pages and wheel notches from the top to the end and back; the content moves
// with the bar and the offset keeps the distance.
TEST(MemberPageScroll, LinesPagesAndWheelNotches) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  HWND window = page.PageWindow();
  // The bar is read straight after the page is built, before any scrolling.
  const SCROLLINFO range = Bar(window);
  const int B = GetClientHeight(window);
  const int H = page.ContentHeight();
  EXPECT_EQ(range.nMin, 0);
  // The range ends 20 past the content's height.
  EXPECT_EQ(range.nMax, H + 20);
  EXPECT_EQ(static_cast<int>(range.nPage), B);
  // Windows lets a bar reach at most nMax - nPage + 1, here H + 20 - B + 1, which is the last
  // position every clamped step below expects.
  const int last = H + 21 - B;
  ASSERT_GT(last, 100) << "the demo page is taller than its window";

  // The "enabled" control serves as a probe: its top before scrolling is the reference each step
  // compares against.
  HWND probe = Window(demo.section, u"enabled", kControlWindow);
  const int top = InPage(window, probe).top;
  struct Step {
    const char* what;
    std::function<void()> act;
    int position;
  } const steps[] = {
      {"line down", [&] { Scroll(window, SB_LINEDOWN); }, 10},
      {"line down again", [&] { Scroll(window, SB_LINEDOWN); }, 20},
      {"page down", [&] { Scroll(window, SB_PAGEDOWN); }, 40},
      {"line up", [&] { Scroll(window, SB_LINEUP); }, 30},
      {"page up", [&] { Scroll(window, SB_PAGEUP); }, 10},
      {"page up past the top", [&] { Scroll(window, SB_PAGEUP); }, 0},
      {"page up at the top", [&] { Scroll(window, SB_PAGEUP); }, 0},
      {"wheel, three notches at once", [&] { Wheel(window, -3 * WHEEL_DELTA); }, 20},
      {"wheel, one notch", [&] { Wheel(window, -WHEEL_DELTA); }, 40},
      {"wheel away, a small delta", [&] { Wheel(window, 1); }, 20},
      {"thumb track", [&] { Scroll(window, SB_THUMBTRACK, 55); }, 55},
      {"end of scrolling", [&] { Scroll(window, SB_ENDSCROLL); }, 55},
      {"thumb past the end", [&] { Scroll(window, SB_THUMBTRACK, 30000); }, last},
      {"page down at the maximum", [&] { Scroll(window, SB_PAGEDOWN); }, last},
      {"line down at the maximum", [&] { Scroll(window, SB_LINEDOWN); }, last},
  };
  // The steps run in order on one window, each starting where the previous one left off. After
  // each step the bar position, the negated offset and the probe's shift must all agree.
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Bar(window).nPos, s.position) << s.what;
    EXPECT_EQ(page.ScrollOffset(), -s.position) << s.what;
    EXPECT_EQ(InPage(window, probe).top, top - s.position) << s.what;
  }
}

// The wheel hides an error balloon first.
TEST(MemberPageScroll, TheWheelHidesTheBalloon) {
  // Balloons are only used when the host options ask for them.
  HostOptions options;
  options.useBalloons = true;
  DemoWindow demo(options);
  HWND window = demo.Page().PageWindow();
  demo.Root().ShowBalloonTip(Window(demo.section, u"title", kControlWindow), u"Bad", u"Error");
  // m_balloon is non-null while the balloon is up; the wheel must clear it.
  ASSERT_NE(demo.State().m_balloon, nullptr);
  Wheel(window, -WHEEL_DELTA);
  EXPECT_EQ(demo.State().m_balloon, nullptr);
  // The notch still scrolls by 20 after hiding the balloon, so hiding does not consume the wheel
  // event.
  EXPECT_EQ(demo.Page().ScrollOffset(), -20);
}

// Scrolled to the end, a page made taller than its content scrolls back to the top at
// once; one made a little taller scrolls back by what it no longer needs at the next
// scroll.
TEST(MemberPageScroll, AWindowGrownAfterScrollingScrollsBack) {
  // Each variant builds its own demo window, so the two resizes never affect each other.
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "taller than the content" : "15 pixels taller");
    DemoWindow demo;
    MemberMapPage& page = demo.Page();
    HWND window = page.PageWindow();
    HWND probe = Window(demo.section, u"enabled", kControlWindow);
    const int top = InPage(window, probe).top;
    const int H = page.ContentHeight();
    const int B = GetClientHeight(window);
    // 30000 is clamped to the last reachable position, which the ASSERT pins as the starting
    // point.
    Scroll(window, SB_THUMBTRACK, 30000);
    const int last = H + 21 - B;
    ASSERT_EQ(page.ScrollOffset(), -last);

    const int width = GetWindowWidth(window);
    // The non-client height, added back so that each resize sets the client height wanted.
    const int frame = GetWindowHeight(window) - B;
    if (whole) {
      // A client height of H + 40 exceeds the whole range (H + 21), so there is nothing left to
      // scroll and the offset resets during the resize itself.
      Resize(window, width, H + 40 + frame);
      EXPECT_EQ(page.ScrollOffset(), 0);
      EXPECT_EQ(InPage(window, probe).top, top);
      continue;
    }
    Resize(window, width, B + 15 + frame);
    // A client only 15 pixels taller leaves the offset untouched until the next scroll message.
    ASSERT_EQ(page.ScrollOffset(), -last) << "not yet";
    Scroll(window, SB_LINEUP);
    // B + 15 - H + last - 30 = 6 pixels back.
    EXPECT_EQ(page.ScrollOffset(), -last + 6);
    EXPECT_EQ(InPage(window, probe).top, top - last + 6);
    // After the line up, the bar sits at the new last position, nMax - nPage + 1 with the larger
    // page.
    EXPECT_EQ(Bar(window).nPos, H + 21 - (B + 15)) << "the bar at its end";
  }
}

// Stretched controls follow the page's width (numbers keep theirs), separators span it,
// help panes take its width and their text's height.
TEST(MemberPageScroll, ControlsSeparatorsAndPanesFollowThePage) {
  DemoWindow demo;
  MemberMapPage& page = demo.Page();
  HWND window = page.PageWindow();
  const char16_t* const stretched[] = {u"level", u"color", u"title", u"legacy", u"name", u"secret", u"blob", u"shade"};
  const char16_t* const fixed[] = {u"count", u"small", u"ratio"};
  // The same floor that StretchedWidth applies; it must be positive for the clamp to be tested.
  const int minimum = MemberMapPage::MinimumControlWidth();
  ASSERT_GT(minimum, 0);
  std::vector<int> fixedWidths;
  // Fixed widths are recorded before any resize, so each pass checks that they never change.
  for (const char16_t* name : fixed) fixedWidths.push_back(GetWindowWidth(Window(demo.section, name, kControlWindow)));

  // Width 0 means the first pass checks the layout as built, without resizing.
  for (const int width : {0, 380, 200}) {
    SCOPED_TRACE(width);
    if (width != 0) Resize(window, width, GetWindowHeight(window));
    RECT client{};
    GetClientRect(window, &client);
    for (const char16_t* name : stretched) {
      HWND control = Window(demo.section, name, kControlWindow);
      const RECT box = InPage(window, control);
      // The same rule StretchedWidth is tested for above: 70 short of the client's right edge,
      // never under the minimum.
      const int expected = std::max(minimum, static_cast<int>(client.right - box.left - 70));
      // The failure message narrows the first two UTF-16 units to chars, which is enough to tell
      // these ASCII names apart.
      EXPECT_EQ(box.right - box.left, expected) << std::string(name, name + 2);
    }
    for (size_t i = 0; i < std::size(fixed); ++i)
      EXPECT_EQ(GetWindowWidth(Window(demo.section, fixed[i], kControlWindow)), fixedWidths[i]);
    for (HWND line : page.SeparatorLines()) {
      // Separators are 10 narrower than the client and 4 high at every width.
      EXPECT_EQ(GetWindowWidth(line), client.right - 10);
      EXPECT_EQ(GetWindowHeight(line), 4);
    }
    for (const auto& [toggle, row] : page.HelpRows()) {
      EXPECT_EQ(GetWindowWidth(row.pane), client.right - 20);
      // A pane's height is the height its text asked for plus 18.
      EXPECT_EQ(GetWindowHeight(row.pane), Handler(row.pane)->RequestedHeight() + 16 + 2);
    }
  }
}

// A browse link sits right of its stretched edit box, 14 pixels above its bottom.
class BrowseSection : public MemberMapEvaluator {
 public:
  // Two path members with different browse kinds, one of them a code-page string (code page 1252),
  // each given a side link control.
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeUnicodeString(u"file", &file, u"").SetBrowseKind(1));
    AddMember(map, MemberInfo::MakeCodePageString(u"folder", &folder, "", 1252).SetBrowseKind(2));
  }
  WString file;
  std::string folder;
};

TEST(MemberPageScroll, SideControlsFollowTheirControls) {
  winplat::testing::FreshMachine machine;
  BrowseSection section;
  RootEvaluator root(section);
  // The host is held in a unique_ptr so that it can be destroyed explicitly at the end, while the
  // section and root still exist.
  auto host = std::make_unique<SettingsHost>(root);
  host->Open();
  winplat::Ui().PumpUntilIdle();
  HWND window = DemoWindow::Page(section).PageWindow();
  for (const int width : {300, 420}) {
    Resize(window, width, GetWindowHeight(window));
    for (const char16_t* name : {u"file", u"folder"}) {
      const RECT edit = InPage(window, Window(section, name, kControlWindow));
      const RECT link = InPage(window, Window(section, name, kSideControlWindow));
      // The link sits 2 pixels right of its edit box and is placed at two widths, so it must
      // follow the stretched box.
      EXPECT_EQ(link.left, edit.right + 2) << width;
      EXPECT_EQ(link.top, edit.bottom - 14) << width;
    }
  }
  host.reset();
}

// An expanded pane whose text grows moves the rows below it (on the parent page too)
// and lengthens the scroll range; a collapsed one moves nothing.
TEST(MemberPageScroll, AGrowingPaneMovesTheRowsBelow) {
  struct Case {
    const char* what;
    bool embedded;
    bool expanded;
  } const cases[] = {
      {"top page, expanded", false, true},
      {"top page, collapsed", false, false},
      {"embedded page, expanded", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoWindow demo;
    MemberMapPage& top = demo.Page();
    // For the embedded case the page under test is the inner page, whose growth must also move
    // rows on the top page.
    MemberMapPage& page = c.embedded ? DemoWindow::Page(demo.section.inner) : top;
    HWND window = page.PageWindow();
    const char16_t* member = c.embedded ? u"depth" : u"enabled";
    // Help rows are keyed by their toggle window, found here through the member's help-toggle
    // window.
    const HelpRow& row = page.HelpRows().at(Window(page.Section(), member, kHelpToggleWindow));
    if (c.expanded) {
      // Pressing the toggle's button state is what expands the row; the ASSERT confirms that the
      // row recorded it.
      SendMessageA(row.toggle, BM_SETSTATE, TRUE, 0);
      winplat::Ui().PumpUntilIdle();
      ASSERT_TRUE(row.expanded);
    }
    // Child positions on both pages are taken before the text grows, so the movement can be
    // measured afterwards.
    ChildRects before, parentBefore;
    CollectChildRects(window, before);
    CollectChildRects(top.PageWindow(), parentBefore);
    const RECT pane = InPage(window, row.pane);
    // A point 5 below the pane's old bottom, mapped into the top page's coordinates so that the
    // parent's children can be compared against it.
    POINT below{0, pane.bottom + 5};
    MapWindowPoints(window, top.PageWindow(), &below, 1);
    const int height = page.ContentHeight();
    const int topHeight = top.ContentHeight();

    // The pane's text gets longer and the pane asks for more room.
    HelpPaneSubclass* handler = Handler(row.pane);
    SetWindowTextA(row.pane, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
    // EM_REQUESTRESIZE makes the rich edit report the size its text needs, which the handler
    // records as the requested height.
    SendMessageA(row.pane, EM_REQUESTRESIZE, 0, 0);
    const int grown = handler->RequestedHeight() + 16 + 2;
    ASSERT_GT(grown, pane.bottom - pane.top);
    // A plain WM_SIZE makes the page lay out again with the new pane height.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
    winplat::Ui().PumpUntilIdle();

    EXPECT_EQ(GetWindowHeight(row.pane), grown);
    // A collapsed pane still takes its new height (checked above) but moves nothing: d is 0.
    const int d = c.expanded ? grown - (pane.bottom - pane.top) : 0;
    for (const auto& [child, rect] : before) {
      // Only children starting more than 5 pixels below the pane's old bottom are expected to
      // shift.
      const int moved = rect.top > pane.bottom + 5 ? d : 0;
      EXPECT_EQ(InPage(window, child).top, rect.top + moved);
    }
    EXPECT_EQ(page.ContentHeight(), height + d);
    if (c.embedded) {
      for (const auto& [child, rect] : parentBefore) {
        const int moved = rect.top > below.y ? d : 0;
        EXPECT_EQ(InPage(top.PageWindow(), child).top, rect.top + moved);
      }
      EXPECT_EQ(top.ContentHeight(), topHeight + d);
    }
    // The range is checked on the top page in every case, so an embedded page's growth must reach
    // its parent's bar.
    EXPECT_EQ(Bar(top.PageWindow()).nMax, top.ContentHeight() + 20) << "the range follows";
  }
}

// An embedded page takes its parent's width less 10, never under 280.
TEST(MemberPageScroll, EmbeddedPagesUnderNarrowParents) {
  DemoWindow demo;
  MemberMapPage& top = demo.Page();
  HWND inner = DemoWindow::Page(demo.section.inner).PageWindow();
  for (const int width : {500, 260, 200}) {
    Resize(top.PageWindow(), width, GetWindowHeight(top.PageWindow()));
    const int parentRight = GetClientWidth(top.PageWindow());
    // For example, at width 200 the parent's client width is under 290, so the inner page gets 290
    // - 10 = 280.
    EXPECT_EQ(GetWindowWidth(inner), std::max(parentRight, 290) - 10) << width;
  }
  // The last pass used width 200, so the width must end at the floor of 280.
  EXPECT_EQ(GetWindowWidth(inner), 280);
  // The inner page is 20 taller than its own page height.
  EXPECT_EQ(GetWindowHeight(inner), DemoWindow::Page(demo.section.inner).GetPageHeight() + 20);
}

// What a page's WM_ERASEBKGND draws besides the dialog's plain background.
std::vector<winplat::DrawEntry> Drawn(HWND page) {
  // A popup that is never shown serves as a canvas: its DC is handed to the page's erase handler,
  // so every draw call lands in the canvas's log.
  HWND canvas = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 800, 800, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(canvas);
  SendMessageA(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(canvas, dc);
  std::vector<winplat::DrawEntry> drawn;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(canvas))
    if (e.kind != winplat::DrawKind::Fill || e.rect.top != 0) drawn.push_back(e);
  DestroyWindow(canvas);
  return drawn;
}

// The width of a text in a font, as GetTextExtentPoint32A measures it.
int TextWidth(HFONT font, const std::string& text) {
  // A memory DC compatible with the screen; the old object is selected back before DeleteDC.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// The group frame of an embedded page, drawn on WM_ERASEBKGND (other pages draw none):
// a rounded frame in the shadow colour and the title beside the corner.
TEST(MemberPageScroll, TheEmbeddedPagesFrame) {
  struct Case {
    const char* what;
    bool themed;
    bool description;
    int corner, shift;  // corner 0: drawn, then hidden whole under the title's opaque cell
  } const cases[] = {
      {"with a description", false, true, 4, 22},
      {"without a description", false, false, 0, 8},
      {"themed", true, true, 4, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostOptions options;
    options.themed = c.themed;
    DemoWindow demo(options);
    MemberMapPage& page = DemoWindow::Page(demo.section.inner);
    // Clearing the description moves the title from 22 to 8 and drops the visible corner fill.
    if (!c.description) demo.section.inner.EditorState().m_description.clear();
    HWND window = page.PageWindow();
    RECT client{};
    GetClientRect(window, &client);
    // The page's own log is repainted at once: the frame goes to a window of its own.
    EXPECT_TRUE(Drawn(demo.Page().PageWindow()).empty()) << "a top page draws no frame";
    const std::vector<winplat::DrawEntry> entries = Drawn(window);
    bool frame = false, corner = false, title = false;
    for (const winplat::DrawEntry& e : entries) {
      // The frame spans the client's width, from 8 below its top to 2 above its bottom.
      if (e.kind == winplat::DrawKind::Frame && e.color == GetSysColor(COLOR_BTNSHADOW)) {
        frame = true;
        EXPECT_EQ(e.rect.left, client.left);
        EXPECT_EQ(e.rect.top, client.top + 8);
        EXPECT_EQ(e.rect.right, client.right);
        EXPECT_EQ(e.rect.bottom, client.bottom - 2);
      }
      // The corner fill is recognised by its rows, 2 to 12.
      if (e.kind == winplat::DrawKind::Fill && e.rect.top == 2 && e.rect.bottom == 12) {
        corner = true;
        EXPECT_EQ(e.rect.left, c.corner);
        EXPECT_EQ(e.rect.right, 20);
      }
      if (e.kind == winplat::DrawKind::Text) {
        title = true;
        EXPECT_EQ(e.text, " inner ");
        EXPECT_EQ(e.color, RGB(0, 70, 213));
        EXPECT_TRUE(e.opaque);
        EXPECT_EQ(e.background, c.themed ? RGB(248, 247, 243) : GetSysColor(COLOR_BTNFACE));
        const int width = TextWidth(page.PageFont(), " inner ");
        // Measured at the client's corner, moved, 1 in on the left and 2 on the right.
        EXPECT_EQ(e.clip.left, c.shift + 1);
        EXPECT_EQ(e.clip.right, width + c.shift - 2);
        EXPECT_EQ(e.clip.top, 2);
        // (width - 3 - width) / 2 is -3 / 2, which C++ truncates to -1, so the text starts at
        // shift + 1 - 1; with a description that is 22.
        EXPECT_EQ(e.rect.left, c.shift + 1 + (width - 3 - width) / 2);
      }
    }
    // Frame and title are always drawn; the corner fill appears only where the case gives it a
    // non-zero left edge.
    EXPECT_TRUE(frame && title);
    EXPECT_EQ(corner, c.corner != 0);
  }
}

}  // namespace

}  // namespace member_page_scroll_test
