/*
 * Checks the tab control and the tooltip window: which user and program actions send
 * TCN_SELCHANGING and TCN_SELCHANGE, how TCM_ADJUSTRECT converts between window and display areas,
 * how a TCS_TOOLTIPS tab asks its parent for text, and how tooltips accept, track, report and drop
 * tools. Tests build tabs with MakeTabs and locate a tab by the centre of its rectangle, and build
 * tools with Tool from a window's client rectangle. The dialog's answer lambdas capture flags by
 * reference, so each case sets them before acting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace tab_tooltip_test {

namespace {

using cctest::Log;
using cctest::Only;
using winplat::testing::FreshMachine;

// The tab control's child id, logged as "id 300".
constexpr int kTab = 300;

HWND MakeTabs(HWND dialog, DWORD style) {
  HWND tab = cctest::Child(dialog, WC_TABCONTROLA, WS_TABSTOP | style, 10, 10, 280, 150, kTab);
  for (const char* text : {"Configuration", "Query"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(text);
    // Appends at the current count, so tab 0 is Configuration and tab 1 is Query.
    SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0)),
                 reinterpret_cast<LPARAM>(&item));
  }
  return tab;
}

POINT CentreOfTab(HWND tab, int index) {
  RECT r{};
  SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  // The integer centre of the tab's rectangle, which lies inside that tab whatever its width.
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(TabControl, UserChangesAskAndReportProgramChangesDoNot) {
  FreshMachine machine;
  bool refuse = false;
  // A nonzero answer to TCN_SELCHANGING refuses a user's change of tab.
  HWND dialog = cctest::MakeDialog([&](NMHDR* h) -> LRESULT { return refuse && h->code == TCN_SELCHANGING; });
  HWND tab = MakeTabs(dialog, 0);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  const POINT query = CentreOfTab(tab, 1);
  // The cases run in order on one control: TCM_SETCURSEL returns the previous selection and sends
  // nothing, an index past the two tabs returns -1 and keeps 1, a click on the selected tab sends
  // nothing, Ctrl+Tab from the last tab wraps to 0 with both notifications, a refused click sends
  // only the first, and an accepted one moves to 1.
  struct Case {
    const char* what;
    bool refuse;
    std::function<void()> act;
    std::vector<std::string> log;
    int selected;
  } cases[] = {
      {"TCM_SETCURSEL", false, [&] { EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 1, 0), 0); }, {}, 1},
      {"TCM_SETCURSEL out of range", false, [&] { EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 5, 0), -1); }, {}, 1},
      {"a click on the selected tab", false, [&] { winplat::Ui().Click(tab, query.x, query.y); }, {}, 1},
      {"Ctrl+Tab",
       false,
       [&] { winplat::Ui().Press(VK_TAB, winplat::kControl); },
       {"TCN_SELCHANGING id 300", "TCN_SELCHANGE id 300"},
       0},
      {"a refused click", true, [&] { winplat::Ui().Click(tab, query.x, query.y); }, {"TCN_SELCHANGING id 300"}, 0},
      {"a click",
       false,
       [&] { winplat::Ui().Click(tab, query.x, query.y); },
       {"TCN_SELCHANGING id 300", "TCN_SELCHANGE id 300"},
       1},
  };
  for (const Case& c : cases) {
    refuse = c.refuse;
    Log().clear();
    c.act();
    EXPECT_EQ(Only({"TCN_SELCHANGING", "TCN_SELCHANGE"}), c.log) << c.what;
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), c.selected) << c.what;
  }
  EXPECT_EQ(winplat::Ui().Tabs(tab).labels, (std::vector<std::string>{"Configuration", "Query"}));
  // The display area and back.
  RECT area{0, 0, 280, 150};
  // FALSE turns a window rectangle into the display area: 2-pixel margins at the sides and, at the
  // top, 2 plus the 20-pixel tab row plus 2.
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.left, 2);
  EXPECT_EQ(area.top, 2 + 20 + 2);
  EXPECT_EQ(area.right, 278);
  // TRUE converts back, restoring the original top and bottom.
  SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.bottom, 150);
}

TEST(TabControl, TooltipsAskTheParentForATabsText) {
  FreshMachine machine;
  // The idFrom of TTN_GETDISPINFOA is the tab's index, so the answer picks the text by it; string
  // literals outlive the call.
  HWND dialog = cctest::MakeDialog([](NMHDR* h) -> LRESULT {
    if (h->code != TTN_GETDISPINFOA) return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(h);
    info->lpszText = const_cast<LPSTR>(h->idFrom == 0 ? "Configuration tab: use Alt + C to switch to this tab"
                                                      : "Query tab: use Alt + Q to switch to this tab");
    return 0;
  });
  HWND tab = MakeTabs(dialog, TCS_TOOLTIPS);
  // TCS_TOOLTIPS makes the control create its own tooltip.
  HWND tooltip = reinterpret_cast<HWND>(SendMessageA(tab, TCM_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tooltip, nullptr);
  Log().clear();
  const POINT query = CentreOfTab(tab, 1);
  // Hovering tab 1 asks the parent once for tool 1's text.
  winplat::Ui().MoveTo(tab, query.x, query.y);
  EXPECT_EQ(Only({"TTN_GETDISPINFOA"}), std::vector<std::string>{"TTN_GETDISPINFOA id 1"});
  winplat::TooltipInfo info = winplat::Ui().Tooltip(tooltip);
  EXPECT_TRUE(info.shown);
  EXPECT_EQ(info.text, "Query tab: use Alt + Q to switch to this tab");
  EXPECT_EQ(info.toolId, 1U);
  // Off the tabs the tip goes.
  winplat::Ui().MoveTo(tab, 100, 100);
  EXPECT_FALSE(winplat::Ui().Tooltip(tooltip).shown);
  EXPECT_FALSE(winplat::Ui().Tooltip(tooltip).current);
}

// A tool with id 0 covering the window's whole client area; cbSize is left to the caller so tests
// can pass sizes the tooltip must refuse.
TOOLINFOA Tool(HWND window, UINT size, UINT flags, const char* text) {
  TOOLINFOA tool{};
  tool.cbSize = size;
  tool.uFlags = flags;
  tool.hwnd = window;
  tool.uId = 0;
  GetClientRect(window, &tool.rect);
  tool.lpszText = const_cast<LPSTR>(text);
  return tool;
}

TEST(Tooltip, TrackingBalloonReadsBack) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND edit = cctest::Child(dialog, "Edit", WS_BORDER, 10, 10, 100, 14, 1001);
  struct Case {
    UINT size;
    BOOL added;
  } sizes[] = {{sizeof(TOOLINFOA), TRUE}, {TTTOOLINFOA_V2_SIZE, TRUE}, {44, FALSE}, {0, FALSE}};
  for (const Case& c : sizes) {
    HWND balloon = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_BALLOON | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, nullptr, nullptr);
    ASSERT_NE(balloon, nullptr);
    TOOLINFOA tool = Tool(edit, c.size, TTF_TRACK | TTF_CENTERTIP | TTF_TRANSPARENT, "Value out of range");
    EXPECT_EQ(SendMessageA(balloon, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)), c.added) << c.size;
    if (!c.added) {
      EXPECT_EQ(winplat::Ui().Tooltip(balloon).tools, 0U);
      DestroyWindow(balloon);
      continue;
    }
    // No tool is current until tracking is activated.
    EXPECT_FALSE(SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, 0));
    SendMessageA(balloon, TTM_TRACKPOSITION, 0, MAKELPARAM(120, 90));
    // Returns the previous maximum width, -1 while none is set.
    EXPECT_EQ(SendMessageA(balloon, TTM_SETMAXTIPWIDTH, 0, 150), -1);
    EXPECT_TRUE(SendMessageA(balloon, TTM_SETTITLEA, TTI_ERROR, reinterpret_cast<LPARAM>("Invalid value")));
    SendMessageA(balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    const winplat::TooltipInfo info = winplat::Ui().Tooltip(balloon);
    EXPECT_TRUE(info.shown && info.tracking && info.current);
    EXPECT_EQ(info.toolWindow, edit);
    EXPECT_EQ(info.text, "Value out of range");
    EXPECT_EQ(info.title, "Invalid value");
    EXPECT_EQ(info.icon, static_cast<UINT_PTR>(TTI_ERROR));
    EXPECT_EQ(info.position.x, 120);
    EXPECT_EQ(info.position.y, 90);
    EXPECT_EQ(info.maxWidth, 150);
    EXPECT_TRUE(IsWindowVisible(balloon));
    // TTM_GETCURRENTTOOLA: without a structure whether there is one; with one, the tool.
    EXPECT_TRUE(SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, 0));
    TOOLINFOA current{};
    current.cbSize = c.size;
    // With a structure whose cbSize is accepted the current tool is copied back; 40 is refused
    // below.
    EXPECT_TRUE(SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.hwnd, edit);
    EXPECT_EQ(current.uFlags, static_cast<UINT>(TTF_TRACK | TTF_CENTERTIP | TTF_TRANSPARENT));
    current.cbSize = 40;
    EXPECT_FALSE(SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&current)));
    // Deactivating tracking hides the balloon and leaves no current tool.
    SendMessageA(balloon, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    EXPECT_FALSE(SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, 0));
    EXPECT_FALSE(winplat::Ui().Tooltip(balloon).shown);
    EXPECT_TRUE(SendMessageA(balloon, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    // A second delete finds no tool and returns FALSE.
    EXPECT_FALSE(SendMessageA(balloon, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    DestroyWindow(balloon);
  }
  char name[64] = {};
  HWND balloon = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, dialog, nullptr, nullptr, nullptr);
  GetClassNameA(balloon, name, sizeof name);
  // The A class constant names the window class "tooltips_class32".
  EXPECT_EQ(std::string(name), "tooltips_class32");
  // The reader reports a window that is not a tooltip as not valid.
  EXPECT_FALSE(winplat::Ui().Tooltip(edit).valid);
}

TEST(Tooltip, AFaultNamingTheClassFailsOnlyTheTooltip) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  // As the calls below show, this fault leaves a Static child untouched and fails only the first
  // tooltip creation, with ERROR_NOT_ENOUGH_MEMORY.
  winplat::Faults().Add("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY, 1, TOOLTIPS_CLASSA);
  EXPECT_NE(cctest::Child(dialog, "Static", 0, 0, 0, 10, 10, 1), nullptr);
  auto balloon = [&] {
    return CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_BALLOON | TTS_NOPREFIX, 0, 0, 0, 0, dialog, nullptr,
                           nullptr, nullptr);
  };
  // Cleared so the error read next can only come from the failed call.
  SetLastError(0);
  EXPECT_EQ(balloon(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The fault is used up by that one call, so the next creation succeeds.
  EXPECT_NE(balloon(), nullptr);
}

TEST(Tooltip, RelayedMovesShowAnActiveTool) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND label = cctest::Child(dialog, "Static", SS_NOTIFY, 10, 10, 100, 14, 1002);
  HWND tip =
      CreateWindowExA(0, TOOLTIPS_CLASSA, "Click to copy", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, label, nullptr, nullptr, nullptr);
  // The shown text comes from the tool, not from the tooltip window's title.
  TOOLINFOA tool = Tool(label, sizeof(TOOLINFOA), TTF_SUBCLASS, "Click to copy this path to clipboard");
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
  MSG move{};
  move.hwnd = label;
  move.message = WM_MOUSEMOVE;
  // 5,5 is inside the label's client rectangle, which is the tool's rectangle.
  move.lParam = MAKELPARAM(5, 5);
  // While the tooltip is deactivated a relayed move shows nothing.
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  EXPECT_FALSE(winplat::Ui().Tooltip(tip).shown);
  SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  winplat::TooltipInfo info = winplat::Ui().Tooltip(tip);
  EXPECT_TRUE(info.shown);
  EXPECT_EQ(info.text, "Click to copy this path to clipboard");
  move.message = WM_LBUTTONDOWN;
  // A relayed button press over the tool hides the tip.
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  EXPECT_FALSE(winplat::Ui().Tooltip(tip).shown);
}

}  // namespace

}  // namespace tab_tooltip_test
