// List helpers on a real list view: a header click sorts by the column, a second click
// reverses, other buttons do nothing; the header is told the direction; striped rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/containers/ref_counted.h"
#include "editor/list_sort.h"
#include "editor/striped_rows.h"
#include "host_dialog.h"
#include "ui/sort_arrows.h"
#include "ui/subclass.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace list_helpers_test {

namespace {

using winplat::testing::FreshMachine;

HWND g_list = nullptr;

INT_PTR CALLBACK ListHostProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_NOTIFY) return FALSE;
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header->code == HDN_ITEMCLICKA) {
    SortListViewColumn(*reinterpret_cast<NMHEADERA*>(header), g_list, CompareListViewRows, true);
    return TRUE;
  }
  if (header->code == NM_CUSTOMDRAW && header->hwndFrom == g_list) {
    DrawStripedListRow(dialog, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    return TRUE;
  }
  return FALSE;
}

// Records the header's sort marks (message 0x5AE).
class SortMarkRecorder : public SubclassHandler, public RefCountedBase {
 public:
  explicit SortMarkRecorder(std::vector<std::string>* log) : m_log(log) {}
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kSetSortArrow) m_log->push_back(std::to_string(wParam) + ":" + std::to_string(lParam));
    return CallPrevious(window, message, wParam, lParam);
  }

 private:
  std::vector<std::string>* m_log;
};

struct ListHost {
  HWND dialog = nullptr;
  HWND list = nullptr;
  HWND header = nullptr;
};

ListHost MakeList(const std::vector<std::vector<std::string>>& rows) {
  ListHost host;
  host.dialog = MakeHostDialog(ListHostProc);
  host.list = CreateWindowExA(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 200, host.dialog,
                              reinterpret_cast<HMENU>(100), nullptr, nullptr);
  g_list = host.list;
  for (int column = 0; column < 2; ++column) {
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.cx = 100;
    char name[] = "column";
    info.pszText = name;
    SendMessageA(host.list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
  }
  for (size_t row = 0; row < rows.size(); ++row) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(row);
    item.pszText = const_cast<char*>(rows[row][0].c_str());
    SendMessageA(host.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = const_cast<char*>(rows[row][1].c_str());
    SendMessageA(host.list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  }
  host.header = reinterpret_cast<HWND>(SendMessageA(host.list, LVM_GETHEADER, 0, 0));
  return host;
}

std::vector<std::string> Column(HWND list, size_t column) {
  std::vector<std::string> texts;
  for (const winplat::ListRowInfo& row : winplat::Ui().ListView(list).rows) texts.push_back(row.texts.at(column));
  return texts;
}

void SetColumnDirection(HWND header, int column, LPARAM value) {
  HDITEMA item{};
  item.mask = HDI_LPARAM;
  item.lParam = value;
  SendMessageA(header, HDM_SETITEMA, column, reinterpret_cast<LPARAM>(&item));
}

void ClickColumn(const ListHost& host, int column) {
  RECT rect{};
  SendMessageA(host.header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&rect));
  winplat::Ui().Click(host.header, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

TEST(ListSort, HeaderClicksSortAndReverse) {
  FreshMachine machine;
  ListHost host = MakeList({{"9", "b"}, {"10", "x"}, {"2", "a"}});
  std::vector<std::string> marks;
  ASSERT_TRUE(SubclassWindow(host.header, RefPtr<SubclassHandler>(new SortMarkRecorder(&marks))));
  SetColumnDirection(host.header, 0, 1);  // the next click sorts ascending

  ClickColumn(host, 0);
  EXPECT_EQ(Column(host.list, 0), (std::vector<std::string>{"2", "9", "10"}));
  EXPECT_EQ(Column(host.list, 1), (std::vector<std::string>{"a", "b", "x"})) << "rows move whole";
  ClickColumn(host, 0);
  EXPECT_EQ(Column(host.list, 0), (std::vector<std::string>{"10", "9", "2"}));
  EXPECT_EQ(marks, (std::vector<std::string>{"0:1", "0:0"}));
  EXPECT_EQ(winplat::Ui().HeaderItems(host.header).at(0).lParam, 1) << "inverted twice";

  // Column 1 starts at lParam 0: its first click sorts descending.
  ClickColumn(host, 1);
  EXPECT_EQ(Column(host.list, 1), (std::vector<std::string>{"x", "b", "a"}));
  DestroyWindow(host.dialog);
}

TEST(ListSort, NumbersBeforeTexts) {
  FreshMachine machine;
  ListHost host = MakeList({{"x", ""}, {"10", ""}, {"9", ""}, {"", ""}, {"1a", ""}});
  SetColumnDirection(host.header, 0, 1);
  ClickColumn(host, 0);
  EXPECT_EQ(Column(host.list, 0), (std::vector<std::string>{"", "9", "10", "1a", "x"}));
  DestroyWindow(host.dialog);
}

TEST(ListSort, OnlyTheLeftButtonSorts) {
  FreshMachine machine;
  ListHost host = MakeList({{"9", ""}, {"10", ""}, {"2", ""}});
  NMHEADERA click{};
  click.hdr.hwndFrom = host.header;
  click.hdr.code = HDN_ITEMCLICKA;
  click.iItem = 0;
  for (int button : {1, 2}) {
    click.iButton = button;
    EXPECT_TRUE(SortListViewColumn(click, host.list, CompareListViewRows, true));
    EXPECT_EQ(Column(host.list, 0), (std::vector<std::string>{"9", "10", "2"}));
    EXPECT_EQ(winplat::Ui().HeaderItems(host.header).at(0).lParam, 0);
  }
  click.iButton = 0;
  click.iItem = 7;  // no such column: the header item cannot be read
  EXPECT_FALSE(SortListViewColumn(click, host.list, CompareListViewRows, true));
  DestroyWindow(host.dialog);
}

TEST(ListSort, StripedRows) {
  FreshMachine machine;
  ListHost host = MakeList({{"r0", ""}, {"r1", ""}, {"r2", ""}});
  std::vector<COLORREF> backgrounds(3, CLR_INVALID);
  std::vector<COLORREF> texts(3, CLR_INVALID);
  for (const winplat::DrawEntry& entry : winplat::Ui().DrawLog(host.list)) {
    if (entry.kind != winplat::DrawKind::Text || entry.text.size() != 2 || entry.text[0] != 'r') continue;
    const size_t row = static_cast<size_t>(entry.text[1] - '0');
    texts[row] = entry.color;
  }
  for (const winplat::DrawEntry& entry : winplat::Ui().DrawLog(host.list)) {
    if (entry.kind != winplat::DrawKind::Fill) continue;
    for (size_t row = 0; row < 3; ++row) {
      RECT rect{};
      SendMessageA(host.list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
      if (entry.rect.top == rect.top && entry.rect.bottom == rect.bottom) backgrounds[row] = entry.color;
    }
  }
  EXPECT_EQ(backgrounds,
            (std::vector<COLORREF>{GetSysColor(COLOR_WINDOW), RGB(255, 250, 238), GetSysColor(COLOR_WINDOW)}));
  EXPECT_EQ(texts, std::vector<COLORREF>(3, RGB(30, 16, 200)));

  // The stages it does not handle: 1, no result.
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.dwDrawStage = CDDS_POSTPAINT;
  SetWindowLongPtrA(host.dialog, DWLP_MSGRESULT, 77);
  EXPECT_EQ(DrawStripedListRow(host.dialog, draw), 1);
  EXPECT_EQ(GetWindowLongPtrA(host.dialog, DWLP_MSGRESULT), 77);
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(DrawStripedListRow(host.dialog, draw), CDRF_NOTIFYITEMDRAW);
  EXPECT_EQ(GetWindowLongPtrA(host.dialog, DWLP_MSGRESULT), CDRF_NOTIFYITEMDRAW);
  DestroyWindow(host.dialog);
}

}  // namespace

}  // namespace list_helpers_test
