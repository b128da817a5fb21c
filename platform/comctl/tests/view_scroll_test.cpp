// Scrolling of the list view and the tree view: rows vertically, pixels horizontally,
// in ranges and bars as GetScrollInfo tells them; by the bars, by keys, by LVM_SCROLL
// and LVM_ENSUREVISIBLE; the header moving with its columns.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "comctl_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace view_scroll_test {

namespace {

using winplat::testing::FreshMachine;

constexpr LONG kHeader = 20;   // the header: the font model's cell 13 + 7
constexpr LONG kListRow = 17;  // cell + 4
constexpr LONG kTreeRow = 16;  // cell + 3
constexpr LONG kBar = 16;      // the profile's scroll bar width

// The width of `text` in the window's font, as measured; without a text the font's
// average character width (a line of horizontal scrolling).
LONG Measured(HWND window, const std::string& text = "") {
  HDC dc = GetDC(window);
  // The window's own font from WM_GETFONT is selected so the measures match what the control
  // draws; the old object is restored before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // With no text the average character width is returned, the step one line of horizontal
  // scrolling moves.
  return text.empty() ? metrics.tmAveCharWidth : extent.cx;
}

// "min max page pos" of a bar.
std::string Bar(HWND window, int bar) {
  // SIF_ALL fills range, page and position in one call.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  // A failed GetScrollInfo (no bar information) reads as "none".
  if (!GetScrollInfo(window, bar, &info)) return "none";
  return std::to_string(info.nMin) + " " + std::to_string(info.nMax) + " " + std::to_string(info.nPage) + " " +
         std::to_string(info.nPos);
}

// A report list view of `columns` columns of `width` pixels and `rows` rows ("r0",
// "r1" ... in the first column), 258 x (header + 6 rows + a bar) pixels.
HWND MakeList(HWND dialog, int columns, int width, int rows) {
  // 258 wide and 20 + 6 * 17 + 16 = 138 high, with control id 100.
  HWND list = cctest::Child(dialog, WC_LISTVIEWA, LVS_REPORT, 0, 0, 258, kHeader + 6 * kListRow + kBar, 100);
  for (int c = 0; c < columns; ++c) {
    const std::string title = "c" + std::to_string(c);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPSTR>(title.c_str());
    column.cx = width;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  for (int r = 0; r < rows; ++r) {
    const std::string text = "r" + std::to_string(r);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<LPSTR>(text.c_str());
    // Each row is inserted at index r, so the rows stay in order r0, r1, ...
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  return list;
}

// Where the list drew the texts it shows: "r3@-96,71" (text, left, top).
std::vector<std::string> Drawn(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  std::vector<std::string> drawn;
  // Keeps only client-area texts whose shown rectangle meets the client, which drops the scroll
  // bar and anything scrolled out. The reported position is the text's own rectangle, so a partly
  // scrolled column can report a negative left.
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(list))
    if (e.kind == winplat::DrawKind::Text && !e.nonClient && winplat::RectsMeet(e.shown, client))
      drawn.push_back(e.text + "@" + std::to_string(e.rect.left) + "," + std::to_string(e.rect.top));
  return drawn;
}

TEST(ViewScrolling, ThirtyOneColumnsInANarrowListGetAHorizontalRangeAndBar) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND list = MakeList(dialog, 31, 120, 3);
  // 31 columns of 120 pixels make 3720 pixels, a range of 0..3719, with a page of the full client
  // width 258 since there is no vertical bar.
  EXPECT_EQ(Bar(list, SB_HORZ), "0 3719 258 0");
  EXPECT_EQ(Bar(list, SB_VERT), "0 2 3 0") << "a page no longer than the range";
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << "three rows fit";
  RECT client{};
  GetClientRect(list, &client);
  // The 138-pixel window loses 16 to the bar, leaving 20 + 102 = 122.
  EXPECT_EQ(client.bottom, kHeader + 6 * kListRow) << "the bar takes its place below the rows";
  bool left = false, right = false;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(list)) {
    left = left || (e.nonClient && e.kind == winplat::DrawKind::Mark && e.style == winplat::kMarkArrowLeft);
    right = right || (e.nonClient && e.kind == winplat::DrawKind::Mark && e.style == winplat::kMarkArrowRight);
  }
  EXPECT_TRUE(left && right) << "the bar is drawn";

  // Every way across, the header with its columns and the rows where the position puts them.
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  const LONG step = Measured(list);
  struct Case {
    const char* what;
    std::function<void()> act;
    int x;
  } cases[] = {
      {"the right arrow clicked", [&] { winplat::Ui().Click(list, 258 - 8, client.bottom + 8); }, step},
      {"a page to the right", [&] { SendMessageA(list, WM_HSCROLL, SB_PAGERIGHT, 0); }, step + 258},
      {"the thumb to 1000", [&] { SendMessageA(list, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0); }, 1000},
      {"Left",
       [&] {
         SetFocus(list);
         winplat::Ui().Press(VK_LEFT);
       },
       1000 - step},
      {"LVM_SCROLL by 200 across", [&] { SendMessageA(list, LVM_SCROLL, 200, 0); }, 1000 - step + 200},
      {"past the end", [&] { SendMessageA(list, LVM_SCROLL, 5000, 0); }, 3720 - 258},
      {"back to the start", [&] { SendMessageA(list, WM_HSCROLL, SB_LEFT, 0); }, 0},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(Bar(list, SB_HORZ), "0 3719 258 " + std::to_string(c.x)) << c.what;
    RECT at{};
    GetWindowRect(header, &at);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    // The header's left edge, relative to the list's client origin, is minus the position, so the
    // column titles stay over their columns.
    EXPECT_EQ(at.left - origin.x, -c.x) << c.what << ": the header moves with its columns";
    // The first column's texts show while it does.
    const std::vector<std::string> drawn = Drawn(list);
    // Until the position passes 120 the first column is still partly shown, with rows at left 2 -
    // x and tops 22, 39, 56 (header 20 + 2 + row * 17). Past it no text shows, since only the
    // first column has texts.
    if (c.x < 120)
      EXPECT_EQ(drawn, (std::vector<std::string>{"r0@" + std::to_string(2 - c.x) + ",22",
                                                 "r1@" + std::to_string(2 - c.x) + ",39",
                                                 "r2@" + std::to_string(2 - c.x) + ",56"}))
          << c.what;
    else
      EXPECT_EQ(drawn, std::vector<std::string>{}) << c.what;
  }
  DestroyWindow(dialog);
}

TEST(ViewScrolling, ListRowsScrollByBarKeysMessagesAndClicks) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  HWND list = MakeList(dialog, 2, 100, 30);
  // Two columns fit, no horizontal bar: 6 whole rows below the header.
  EXPECT_EQ(Bar(list, SB_VERT), "0 29 6 0");
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL);
  // The window's full height, 138, where the vertical bar ends.
  const LONG bottom = kHeader + 6 * kListRow + kBar;
  struct Case {
    const char* what;
    std::function<void()> act;
    int top;
  } cases[] = {
      {"the down arrow", [&] { winplat::Ui().Click(list, 258 - 8, bottom - 8); }, 1},
      {"the track below the thumb", [&] { winplat::Ui().Click(list, 258 - 8, bottom - 20); }, 7},
      {"LVM_SCROLL two rows up", [&] { SendMessageA(list, LVM_SCROLL, 0, -2 * kListRow); }, 5},
      {"LVM_ENSUREVISIBLE of row 20", [&] { SendMessageA(list, LVM_ENSUREVISIBLE, 20, FALSE); }, 15},
      {"LVM_ENSUREVISIBLE of a row shown", [&] { SendMessageA(list, LVM_ENSUREVISIBLE, 17, FALSE); }, 15},
      {"End",
       [&] {
         SetFocus(list);
         winplat::Ui().Press(VK_END);
       },
       24},
      {"the thumb (at the end of the track) dragged to the top",
       [&] {
         winplat::Ui().ButtonDown(list, 258 - 8, bottom - kBar - 5);
         winplat::Ui().MoveTo(list, 258 - 8, 0);
         winplat::Ui().ButtonUp(list, 258 - 8, 0);
       },
       0},
      {"Page Down on the last row", [&] { winplat::Ui().Press(VK_NEXT); }, 24},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(Bar(list, SB_VERT), "0 29 6 " + std::to_string(c.top)) << c.what;
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), c.top) << c.what;
    // The top row's text is the first drawn, at 2, 22.
    EXPECT_EQ(Drawn(list).front(), "r" + std::to_string(c.top) + "@2," + std::to_string(kHeader + 2)) << c.what;
  }
  // A click hits the row shown there.
  winplat::Ui().Click(list, 40, kHeader + kListRow + 5);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 25);
  RECT row{};
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 25, reinterpret_cast<LPARAM>(&row)));
  EXPECT_EQ(row.top, kHeader + kListRow);
  // Row 30 is past the last row, 29, so there is nothing to make visible.
  EXPECT_FALSE(SendMessageA(list, LVM_ENSUREVISIBLE, 30, FALSE));
  DestroyWindow(dialog);
}

TEST(ViewScrolling, TreeItemsScrollDownAndAcross) {
  FreshMachine machine;
  HWND dialog = cctest::MakeDialog();
  // 150 wide and 5 * 16 + 16 = 96 high, so with the horizontal bar exactly five rows show.
  HWND tree = cctest::Child(dialog, WC_TREEVIEWA, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 0, 150,
                            5 * kTreeRow + kBar, 200);
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 12; ++i) {
    const std::string text = i == 3 ? "item 3 with a text far wider than the tree" : "item " + std::to_string(i);
    TVINSERTSTRUCTA insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>(text.c_str());
    items.push_back(
        reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
  }
  // The widest item: its place (2 + one level), its text and 4.
  const LONG widest = 2 + 19 + Measured(tree, "item 3 with a text far wider than the tree") + 4;
  const LONG step = Measured(tree);
  EXPECT_EQ(Bar(tree, SB_VERT), "0 11 5 0");
  // The page is 150 - 16 = 134, since the vertical bar takes its width.
  EXPECT_EQ(Bar(tree, SB_HORZ), "0 " + std::to_string(widest - 1) + " " + std::to_string(150 - kBar) + " 0");
  SendMessageA(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
  // A page down moves five rows, showing items 5..9.
  EXPECT_EQ(Bar(tree, SB_VERT), "0 11 5 5");
  SendMessageA(tree, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(Bar(tree, SB_HORZ),
            "0 " + std::to_string(widest - 1) + " " + std::to_string(150 - kBar) + " " + std::to_string(step));
  RECT rect{};
  std::memcpy(&rect, &items[6], sizeof(HTREEITEM));  // the item goes in, the rectangle comes out
  // TRUE asks for the text's rectangle. Item 6 is the second row shown, so its top is 16, and its
  // left is shifted by the one horizontal step.
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  EXPECT_EQ(rect.top, kTreeRow);
  EXPECT_EQ(rect.left, 2 + 19 - step);
  // y 20 falls in the second shown row, item 6.
  winplat::Ui().Click(tree, 40, kTreeRow + 4);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), items[6]);
  // Page Down moves the caret four rows, from 6 to 10, one past the last shown row 9, so the view
  // scrolls one row to top 6.
  winplat::Ui().Press(VK_NEXT);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), items[10]);
  EXPECT_EQ(Bar(tree, SB_VERT), "0 11 5 6") << "the selection kept in view";
  winplat::Ui().Press(VK_HOME);
  EXPECT_EQ(Bar(tree, SB_VERT), "0 11 5 0");
  DestroyWindow(dialog);
}

}  // namespace

}  // namespace view_scroll_test
