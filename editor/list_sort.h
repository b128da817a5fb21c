// Sorting a list view by the column whose header was clicked. The direction of each
// column is bit 0 of its header item's lParam; every click inverts the whole lParam.
#pragma once

#include <cstdint>

#include "win/win.h"

struct ListSortState {
  BYTE ascending;
  int32_t column;
  HWND listView;
};

// For HDN_ITEMCLICKA: a click of another button than the left one does nothing (true).
// Else the column's lParam is read and written back inverted (false when either
// fails), the header told the direction (kSetSortArrow, wParam the column, lParam
// ascending) when `notifyHeader`, and the rows sorted with `compare`, given a
// ListSortState*. A failed sort throws CryptoPP::OS_Error "ListView_SortItemsEx call
// failed" (code 0).
bool SortListViewColumn(const NMHEADERA& click, HWND listView, PFNLVCOMPARE compare, bool notifyHeader);

// The comparator for SortListViewColumn: the two rows' texts in the state's column (at
// most 259 bytes each) in the order of CompareSortTexts; -1, 0 or 1.
int CALLBACK CompareListViewRows(LPARAM first, LPARAM second, LPARAM state);
