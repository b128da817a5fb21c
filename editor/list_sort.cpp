#include "editor/list_sort.h"

#include "editor/os_error.h"
#include "editor/sort_order.h"
#include "ui/sort_arrows.h"

namespace {

constexpr int kRowTextBytes = 260;

void RowText(HWND listView, LPARAM row, int column, char (&text)[kRowTextBytes]) {
  text[0] = 0;
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = kRowTextBytes;
  SendMessageA(listView, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  text[kRowTextBytes - 1] = 0;
}

}  // namespace

bool SortListViewColumn(const NMHEADERA& click, HWND listView, PFNLVCOMPARE compare, bool notifyHeader) {
  if (click.iButton != 0) return true;
  HWND header = click.hdr.hwndFrom;
  HDITEMA item{};
  item.mask = HDI_LPARAM;
  if (!SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(click.iItem), reinterpret_cast<LPARAM>(&item)))
    return false;
  ListSortState state{static_cast<BYTE>(item.lParam & 1), click.iItem, listView};
  item.lParam = ~item.lParam;
  if (!SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(click.iItem), reinterpret_cast<LPARAM>(&item)))
    return false;
  if (notifyHeader) SendMessageA(header, kSetSortArrow, static_cast<WPARAM>(click.iItem), state.ascending);
  if (!SendMessageA(listView, LVM_SORTITEMSEX, reinterpret_cast<WPARAM>(&state), reinterpret_cast<LPARAM>(compare)))
    ThrowOsError("ListView_SortItemsEx call failed", "ListView_SortItemsEx", 0);
  return true;
}

int CALLBACK CompareListViewRows(LPARAM first, LPARAM second, LPARAM state) {
  const ListSortState& sort = *reinterpret_cast<const ListSortState*>(state);
  char firstText[kRowTextBytes];
  char secondText[kRowTextBytes];
  RowText(sort.listView, first, sort.column, firstText);
  RowText(sort.listView, second, sort.column, secondText);
  return CompareSortTexts(firstText, secondText, sort.ascending != 0);
}
