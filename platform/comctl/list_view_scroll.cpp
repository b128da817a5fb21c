// The list view's scrolling: rows vertically and pixels horizontally, as its scroll
// bars show them; the header moves with its columns. By the bars (WM_VSCROLL,
// WM_HSCROLL), by keys, by LVM_SCROLL and by LVM_ENSUREVISIBLE.
#include <algorithm>

#include "platform/comctl/list_view.h"

namespace winplat::comctl {

namespace {

// The header over the columns: moved left by the horizontal position, as wide as the
// client area shows of them.
void PlaceHeader(HWND window, const ListViewState& s) {
  if (!s.header) return;
  RECT client{};
  GetClientRect(window, &client);
  SetWindowPos(s.header, nullptr, -s.scrollX, 0, client.right + s.scrollX, HeaderHeight(s.font),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

LONG ColumnsWidth(const ListViewState& s) {
  LONG width = 0;
  for (int c = 0, n = ColumnCount(s); c < n; ++c) width += ColumnWidth(s, c);
  return width;
}

void Rescroll(HWND window) {
  ListViewState* s = ListViewOf(window);
  if (!s || s->rescrolling) return;
  s->rescrolling = true;
  const ViewExtent extent{static_cast<int>(s->rows.size()), ListRowHeight(s->font), HeaderBottom(*s), ColumnsWidth(*s)};
  ViewPosition at{s->top, s->scrollX};
  SetViewBars(window, extent, &at);
  s = ListViewOf(window);
  if (!s) return;
  s->top = at.top;
  s->scrollX = at.x;
  PlaceHeader(window, *s);
  s->rescrolling = false;
}

void ScrollListTo(HWND window, int top, LONG x) {
  ListViewState* s = ListViewOf(window);
  if (!s) return;
  const int oldTop = s->top;
  const LONG oldX = s->scrollX;
  s->top = top;
  s->scrollX = x;
  Rescroll(window);
  s = ListViewOf(window);
  if (s && (s->top != oldTop || s->scrollX != oldX)) InvalidateRect(window, nullptr, TRUE);
}

void ScrollListBar(HWND window, int bar, WPARAM request) {
  ListViewState* s = ListViewOf(window);
  if (!s) return;
  if (bar == SB_VERT)
    ScrollListTo(window, ScrollRequest(window, SB_VERT, request, 1), s->scrollX);
  else
    ScrollListTo(window, s->top, ScrollRequest(window, SB_HORZ, request, CharWidth(s->font)));
}

void EnsureRowVisible(HWND window, int row) {
  ListViewState* s = ListViewOf(window);
  if (!s) return;
  const int page = std::max(1, PerPage(window, *s));
  int top = s->top;
  if (row < top) top = row;
  if (row >= top + page) top = row - page + 1;
  ScrollListTo(window, top, s->scrollX);
}

BOOL ScrollListBy(HWND window, int dx, int dy) {
  ListViewState* s = ListViewOf(window);
  if (!s) return FALSE;
  ScrollListTo(window, s->top + dy / ListRowHeight(s->font), s->scrollX + dx);
  return TRUE;
}

}  // namespace winplat::comctl
