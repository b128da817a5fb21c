// The list view's state, shared with the testing readers.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/common.h"

namespace winplat::comctl {

struct ListRow {
  std::vector<WString> texts;  // by sub-item, UTF-16; missing ones are empty
  LPARAM lParam = 0;
  UINT state = 0;
};

struct ListViewState : ControlState {
  HFONT font = nullptr;
  HWND header = nullptr;
  std::vector<ListRow> rows;
  DWORD exStyle = 0;
  COLORREF back = CLR_INVALID;  // CLR_INVALID: the system's window colour
  COLORREF textBack = CLR_INVALID;
  int top = 0;               // first visible row
  LONG scrollX = 0;          // pixels of the columns scrolled off to the left
  bool rescrolling = false;  // its scroll bars are being set (they resize it)
};

// The state of a live "SysListView32", else null.
ListViewState* ListViewOf(HWND window);

// The header's bottom (0 without a header shown), the columns, the whole rows the
// client area holds below the header.
LONG HeaderBottom(const ListViewState& s);
int ColumnCount(const ListViewState& s);
int ColumnWidth(const ListViewState& s, int column);
LONG ColumnsWidth(const ListViewState& s);
int PerPage(HWND window, const ListViewState& s);

// Scrolling (list_view_scroll.cpp). Rescroll sets the bars from the rows and columns
// and places the header; the others move the view and repaint it when it moved.
void Rescroll(HWND window);
void ScrollListTo(HWND window, int top, LONG x);
// WM_VSCROLL or WM_HSCROLL; a line across is a character's width.
void ScrollListBar(HWND window, int bar, WPARAM request);
void EnsureRowVisible(HWND window, int row);
// LVM_SCROLL: pixels across, whole rows down (dy / the row height).
BOOL ScrollListBy(HWND window, int dx, int dy);

}  // namespace winplat::comctl
