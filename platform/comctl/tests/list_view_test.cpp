/*
 * Drives report-mode list views inside the support dialog and checks both the notifications the
 * parent logs and the state the control reports afterwards. Each test starts a FreshMachine,
 * builds a dialog and a list with MakeList, then fills rows with AddRow. The clicks rely on a
 * 20-pixel header, 17-pixel rows starting at y = 20 and 100-pixel columns. Helpers read text,
 * state and selection back through the control's own messages, and the sort test shares g_sorted
 * with its comparator because the callback is given only row indexes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace list_view_test {

namespace {

using cctest::Log;
using cctest::Only;
using winplat::testing::FreshMachine;

// The list's child id, which shows as "id 100" in every logged line.
constexpr int kList = 100;

HWND MakeList(HWND dialog, DWORD style, DWORD exStyle, const std::vector<std::string>& columns) {
  // Tall enough for the header plus four rows: 20 + 17 * 4 = 88.
  HWND list = cctest::Child(dialog, WC_LISTVIEWA, LVS_REPORT | style, 0, 0, 300, 20 + 17 * 4, kList);
  // With a zero mask in wParam the whole extended style is replaced by lParam.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle));
  for (size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(columns[i].c_str());
    column.cx = 100;
    // Only the second column is centred; every other column is left-aligned.
    column.fmt = i == 1 ? LVCFMT_CENTER : LVCFMT_LEFT;
    SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  return list;
}

int AddRow(HWND list, const std::string& text, LPARAM lParam = 0) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // Inserting at the current count appends; the result is the index the row landed at, or -1 on
  // failure.
  item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<LPSTR>(text.c_str());
  item.lParam = lParam;
  return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

std::string TextOf(HWND list, int row, int column) {
  // Zero-filled so a failed read yields an empty string.
  char buffer[260] = {};
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

BOOL SetState(HWND list, int row, UINT state, UINT mask) {
  LVITEMA item{};
  item.state = state;
  item.stateMask = mask;
  // FALSE when the change is not made, as when the parent refuses LVN_ITEMCHANGING in
  // RefusedChangesLeaveTheState.
  return static_cast<BOOL>(
      SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
}

TEST(ListView, CheckBoxesReportInsertionAndToggles) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND list = MakeList(dialog, LVS_SINGLESEL, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, {"Event", "Type"});
  AddRow(list, "first", 11);
  AddRow(list, "second", 22);
  // Inserting a row with checkboxes gives it state image 1 (0x1000, unchecked) and reports only
  // the CHANGED half, with no CHANGING.
  EXPECT_EQ(Only({"LVN_ITEMCHANGING", "LVN_ITEMCHANGED"}),
            (std::vector<std::string>{"LVN_ITEMCHANGED id 100 row 0 0->1000", "LVN_ITEMCHANGED id 100 row 1 0->1000"}));
  // The cases act on row 1 in order, each starting from the state the last left; 0x1000 and 0x2000
  // are state images 1 and 2 (unchecked, checked), and the low bits 2 and 1 are LVIS_SELECTED and
  // LVIS_FOCUSED, so 0x2003 is checked, selected and focused.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
    UINT state;  // of row 1 afterwards
  } cases[] = {
      {"a click on the check image",
       [&] { winplat::Ui().Click(list, 8, 20 + 17 + 8); },
       {"LVN_ITEMCHANGING id 100 row 1 1000->2000", "LVN_ITEMCHANGED id 100 row 1 1000->2000"},
       0x2000},
      {"a click on the text selects and focuses",
       [&] { winplat::Ui().Click(list, 60, 20 + 17 + 8); },
       {"LVN_ITEMCHANGING id 100 row 1 2000->2003", "LVN_ITEMCHANGED id 100 row 1 2000->2003"},
       0x2003},
      {"Space toggles the focused row",
       [&] { winplat::Ui().Press(VK_SPACE); },
       {"LVN_ITEMCHANGING id 100 row 1 2003->1003", "LVN_ITEMCHANGED id 100 row 1 2003->1003"},
       0x1003},
      {"LVM_SETITEMSTATE sends the pair",
       [&] { SetState(list, 1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK); },
       {"LVN_ITEMCHANGING id 100 row 1 1003->2003", "LVN_ITEMCHANGED id 100 row 1 1003->2003"},
       0x2003},
  };
  for (const Case& c : cases) {
    Log().clear();
    c.act();
    EXPECT_EQ(Only({"LVN_ITEMCHANGING", "LVN_ITEMCHANGED"}), c.log) << c.what;
    // Mask 0xFFFF reads the state image and the selection bits together.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, 0xFFFF), static_cast<LRESULT>(c.state)) << c.what;
  }
  // The testing reader sees the lParams and column titles set through the messages.
  const winplat::ListViewInfo info = winplat::Ui().ListView(list);
  ASSERT_EQ(info.rows.size(), 2U);
  EXPECT_EQ(info.rows[1].lParam, 22);
  EXPECT_EQ(info.columns[1].text, "Type");
}

// The selected rows as LVM_GETNEXTITEM walks them, each search starting after the last.
std::vector<int> Selected(HWND list) {
  // Starting at -1 makes the first search cover row 0; LVM_GETNEXTITEM returns -1 once no later
  // row matches, which ends the loop.
  std::vector<int> rows;
  for (int row = -1;
       (row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0;)
    rows.push_back(row);
  return rows;
}

TEST(ListView, DoubleClicksTellTheRowHitOrNoneBelowTheLast) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND list = MakeList(dialog, LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, {"Name", "Size"});
  for (int i = 0; i < 3; ++i) AddRow(list, "row" + std::to_string(i), 10 + i);
  // y 28 hits row 0 (20 to 36) in column 0; y 62 hits row 2 (54 to 70) and x 150 column 1 (100 to
  // 199); y 80 lies below the third row, so the hit row is -1 and the selection ends empty.
  struct Case {
    int x, y;
    std::vector<std::string> log;
    std::vector<int> selected;
  } cases[] = {
      {50,
       28,
       {"NM_CLICK id 100 row 0 column 0 at 50,28 keys 0", "NM_DBLCLK id 100 row 0 column 0 at 50,28 keys 0"},
       {0}},
      {150,
       62,
       {"NM_CLICK id 100 row 2 column 1 at 150,62 keys 0", "NM_DBLCLK id 100 row 2 column 1 at 150,62 keys 0"},
       {2}},
      {150,
       80,
       {"NM_CLICK id 100 row -1 column 0 at 150,80 keys 0", "NM_DBLCLK id 100 row -1 column 0 at 150,80 keys 0"},
       {}},
  };
  for (const Case& c : cases) {
    Log().clear();
    winplat::Ui().DoubleClick(list, c.x, c.y);
    EXPECT_EQ(Only({"NM_CLICK", "NM_DBLCLK"}), c.log) << c.y;
    EXPECT_EQ(Selected(list), c.selected) << c.y;
  }
  // The row's lParam comes along.
  LPARAM seen = 0;
  // Replaces the dialog's answer mid-test to capture the NM_DBLCLK lParam, which is the hit row's
  // own lParam.
  cctest::SetAnswer([&](NMHDR* h) -> LRESULT {
    if (h->code == NM_DBLCLK) seen = reinterpret_cast<NMITEMACTIVATE*>(h)->lParam;
    return 0;
  });
  // y 45 is in row 1, which was added with lParam 10 + 1.
  winplat::Ui().DoubleClick(list, 50, 45);
  EXPECT_EQ(seen, 11);
}

TEST(ListView, CtrlClicksSelectSeveralRowsUnlessSingleSelection) {
  FreshMachine machine;
  struct Case {
    DWORD style;
    std::vector<int> selected;
  } cases[] = {{0, {2, 3}}, {LVS_SINGLESEL, {0}}};
  for (const Case& c : cases) {
    HWND dialog = cctest::MakeDialog();
    HWND list = MakeList(dialog, c.style | LVS_SHOWSELALWAYS, 0, {"Name"});
    for (int i = 0; i < 4; ++i) AddRow(list, "row" + std::to_string(i));
    winplat::Ui().Click(list, 50, 28);
    for (int row : {2, 3, 0}) winplat::Ui().Click(list, 50, 28 + 17 * row, winplat::kControl);
    EXPECT_EQ(Selected(list), c.selected) << c.style;
    // The focus follows the last click; searches start after the index given.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0) << c.style;
    // From row 0 with LVNI_ALL the next row is 1; after the last row, 3, nothing follows.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 0, LVNI_ALL), 1) << c.style;
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 3, LVNI_ALL), -1) << c.style;
    // keys 2 is LVKF_CONTROL in the activation's key flags.
    EXPECT_EQ(Only({"NM_CLICK"}).back(), "NM_CLICK id 100 row 0 column 0 at 50,28 keys 2") << c.style;
    // Each case builds its own dialog and list, removed here before the next.
    DestroyWindow(dialog);
  }
}

TEST(ListView, RefusedChangesLeaveTheState) {
  FreshMachine machine;
  bool refuse = false;
  // A nonzero answer to LVN_ITEMCHANGING refuses the change; refuse is switched on only after the
  // row is added.
  HWND dialog = cctest::MakeDialog([&](NMHDR* h) -> LRESULT { return refuse && h->code == LVN_ITEMCHANGING; });
  HWND list = MakeList(dialog, 0, LVS_EX_CHECKBOXES, {"Event"});
  AddRow(list, "one");
  refuse = true;
  Log().clear();
  // x 8 is row 0's check image; the click asks to go from image 1 to 2 and is refused.
  winplat::Ui().Click(list, 8, 20 + 8);
  EXPECT_FALSE(SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED));
  // Only the two CHANGING halves appear, with no CHANGED, and the row stays unchecked and
  // unselected.
  EXPECT_EQ(Only({"LVN_ITEMCHANGING", "LVN_ITEMCHANGED"}),
            (std::vector<std::string>{"LVN_ITEMCHANGING id 100 row 0 1000->2000",
                                      "LVN_ITEMCHANGING id 100 row 0 1000->1002"}));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, 0xFFFF), 0x1000);
}

// The comparator of the list pages: digits compare as numbers, the rest as text; it
// logs the row indexes it is given.
std::vector<std::pair<LPARAM, LPARAM>> g_compared;
// The list the comparator reads; set before sorting because the callback receives only row indexes
// and the column.
HWND g_sorted;

// Reads both rows' texts in the given column at their indexes at the time of the call; two texts
// made only of digits, the empty text counting as 0, compare as numbers, anything else by
// std::string::compare. For "9" against "10" that gives 9 - 10 = -1, while "x" against "10"
// compares as text.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM column) {
  g_compared.push_back({first, second});
  const std::string a = TextOf(g_sorted, static_cast<int>(first), static_cast<int>(column));
  const std::string b = TextOf(g_sorted, static_cast<int>(second), static_cast<int>(column));
  auto digits = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
  if (digits(a) && digits(b)) return std::atoi(a.c_str()) - std::atoi(b.c_str());
  return a.compare(b);
}

TEST(ListView, SortsByTheCallersComparatorWithRowIndexes) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  g_sorted = MakeList(dialog, 0, 0, {"Name", "Size"});
  const char* sizes[] = {"9", "10", "2", "x", "10"};
  for (int i = 0; i < 5; ++i) {
    AddRow(g_sorted, "row" + std::to_string(i), i);
    LVITEMA item{};
    item.iSubItem = 1;
    item.pszText = const_cast<LPSTR>(sizes[i]);
    SendMessageA(g_sorted, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  g_compared.clear();
  // LVM_SORTITEMSEX hands the comparator row indexes and passes wParam, here column 1, as its
  // third argument.
  EXPECT_TRUE(SendMessageA(g_sorted, LVM_SORTITEMSEX, 1, reinterpret_cast<LPARAM>(&CompareRows)));
  std::vector<std::string> order;
  // Numerically 2 < 9 < 10 = 10, and "x" sorts last because 'x' follows every digit in text order.
  for (const winplat::ListRowInfo& row : winplat::Ui().ListView(g_sorted).rows) order.push_back(row.texts[0]);
  // Equal sizes keep their order (row1 before row4).
  EXPECT_EQ(order, (std::vector<std::string>{"row2", "row0", "row1", "row4", "row3"}));
  ASSERT_FALSE(g_compared.empty());
  for (const auto& pair : g_compared) {
    // Every pair names two different rows among the five.
    EXPECT_TRUE(pair.first >= 0 && pair.first < 5 && pair.second >= 0 && pair.second < 5);
    EXPECT_NE(pair.first, pair.second);
  }
  // The lParams moved with their rows.
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = 0;
  SendMessageA(g_sorted, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // Row 0 now holds row2, which was added with lParam 2.
  EXPECT_EQ(item.lParam, 2);
}

TEST(ListView, HeaderClicksReachTheListsParent) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  // The same dialog hosts both lists in turn; each is destroyed at the end of its pass.
  for (DWORD style : {0UL, static_cast<unsigned long>(LVS_NOSORTHEADER)}) {
    HWND list = MakeList(dialog, style, 0, {"Name", "Size"});
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);
    RECT second{};
    SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    // The second header item starts after the first 100-pixel column, and the header is 20 pixels
    // high.
    EXPECT_EQ(second.left, 100);
    EXPECT_EQ(second.bottom, 20);
    Log().clear();
    // In header coordinates x 150 is inside item 1.
    winplat::Ui().Click(header, 150, 5);
    if (style)
      EXPECT_TRUE(Only({"HDN_ITEMCLICKA"}).empty());
    else
      EXPECT_EQ(Only({"HDN_ITEMCLICKA"}), std::vector<std::string>{"HDN_ITEMCLICKA id 0 item 1"});
    // The sort state lives in the header item's lParam and format.
    HDITEMA item{};
    item.mask = HDI_LPARAM | HDI_FORMAT;
    item.lParam = 1;
    item.fmt = HDF_STRING | HDF_SORTUP;
    // The header keeps whatever lParam and format are set, and the testing reader sees the same
    // format.
    EXPECT_TRUE(SendMessageA(header, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
    HDITEMA read{};
    read.mask = HDI_LPARAM | HDI_FORMAT;
    EXPECT_TRUE(SendMessageA(header, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(read.lParam, 1);
    EXPECT_EQ(read.fmt, HDF_STRING | HDF_SORTUP);
    EXPECT_EQ(winplat::Ui().HeaderItems(header)[1].format, HDF_STRING | HDF_SORTUP);
    DestroyWindow(list);
  }
}

TEST(ListView, CustomDrawAsksPerVisibleRowAndDrawsTheParentsColours) {
  FreshMachine machine;
  // Asks for per-item notifications at the prepaint stage, then colours each item: odd rows get a
  // light background, all text one colour, and CDRF_NEWFONT makes the list use the changed
  // colours.
  HWND dialog = cctest::MakeDialog([](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    draw->clrTextBk = draw->nmcd.dwItemSpec % 2 ? RGB(255, 250, 238) : GetSysColor(COLOR_WINDOW);
    draw->clrText = RGB(30, 16, 200);
    return CDRF_NEWFONT;
  });
  HWND list = MakeList(dialog, 0, 0, {"Name"});
  for (int i = 0; i < 6; ++i) AddRow(list, "row" + std::to_string(i));
  // Four whole rows fit below the header.
  EXPECT_EQ(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 4);
  Log().clear();
  // Stage 1 is CDDS_PREPAINT, once for the control, and 65537 is CDDS_ITEMPREPAINT, once per row
  // that shows.
  UpdateWindow(list);
  // The rows that show: four whole ones and the part of the fifth.
  EXPECT_EQ(
      Only({"NM_CUSTOMDRAW"}),
      (std::vector<std::string>{"NM_CUSTOMDRAW id 100 stage 1 item 0", "NM_CUSTOMDRAW id 100 stage 65537 item 0",
                                "NM_CUSTOMDRAW id 100 stage 65537 item 1", "NM_CUSTOMDRAW id 100 stage 65537 item 2",
                                "NM_CUSTOMDRAW id 100 stage 65537 item 3", "NM_CUSTOMDRAW id 100 stage 65537 item 4"}));
  bool oddFilled = false, textColoured = false;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(list)) {
    // Row 1 is odd and its top is 20 + 17 = 37.
    if (e.kind == winplat::DrawKind::Fill && e.color == RGB(255, 250, 238) && e.rect.top == 20 + 17) oddFilled = true;
    // Keeps the colour of the last text draw of row1.
    if (e.kind == winplat::DrawKind::Text && e.text == "row1") textColoured = e.color == RGB(30, 16, 200);
  }
  EXPECT_TRUE(oddFilled);
  EXPECT_TRUE(textColoured);
}

TEST(ListView, KeysArriveAsKeyDownAndMoveTheSelection) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND list = MakeList(dialog, LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, {"Name"});
  for (int i = 0; i < 3; ++i) AddRow(list, "row" + std::to_string(i));
  // The list needs the focus for the pressed keys to reach it.
  SetFocus(list);
  // Row 0 starts selected and focused, so Down moves both to row 1.
  SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Log().clear();
  winplat::Ui().Press(VK_DOWN);
  winplat::Ui().Press(VK_DELETE);
  // LVN_KEYDOWN carries virtual-key codes, 40 for Down and 46 for Delete; Delete is only reported
  // and removes no row.
  EXPECT_EQ(Only({"LVN_KEYDOWN"}),
            (std::vector<std::string>{"LVN_KEYDOWN id 100 key 40", "LVN_KEYDOWN id 100 key 46"}));
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
  // Single selection: selecting row 2 clears row 1.
  SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
  // Deleting row 0 shifts the rest up, so row1's text is now at index 0.
  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(TextOf(list, 0, 0), "row1");
  // Index 5 is past the two remaining rows, so the delete fails.
  EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 100);
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, 140);
  EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 140);
}

// The wide counterpart of TextOf; cchTextMax counts characters, not bytes.
WString WideTextOf(HWND list, int row, int column) {
  WCHAR buffer[260] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 260;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Rows keep UTF-16: the wide messages give back every character, the ANSI ones a
// code-page form ("?" for what it lacks), in whichever form the text was put.
TEST(ListView, ItemTextsKeepUtf16) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND list = MakeList(dialog, 0, 0, {"Name", "Comment"});
  // One character the ANSI code page lacks, followed by plain ASCII.
  WString name = u"\x3A9mega";
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = name.data();
  ASSERT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  WString comment = u"\x43A\x43B\x44E\x447 caf\xE9";
  item.iSubItem = 1;
  item.pszText = comment.data();
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)));
  // An ANSI row whose text must come back whole through the wide message.
  AddRow(list, "caf\xE9");

  EXPECT_EQ(WideTextOf(list, 0, 0), name);
  EXPECT_EQ(WideTextOf(list, 0, 1), comment);
  EXPECT_EQ(WideTextOf(list, 1, 0), u"caf\xE9");
  // Four characters without an ANSI form each become "?", while the last word survives both ways.
  EXPECT_EQ(TextOf(list, 0, 1), "???? caf\xE9");
  // The testing reader reports the ANSI form.
  EXPECT_EQ(winplat::Ui().ListView(list).rows[0].texts[0], "?mega");

  WCHAR small[4] = {};
  LVITEMW get{};
  get.mask = LVIF_TEXT;
  get.iItem = 0;
  get.iSubItem = 1;
  get.pszText = small;
  // Room for three characters and the terminator.
  get.cchTextMax = 4;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(WString(small), u"\x43A\x43B\x44E") << "cut to fit and terminated";
  get.pszText = name.data();
  get.iSubItem = 0;
  get.iItem = 1;
  // With LVIF_TEXT still in the mask this replaces row 1's ANSI text with the wide name.
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(WideTextOf(list, 1, 0), name);
}

}  // namespace

}  // namespace list_view_test
