// "SysListView32" in report view: columns in its header child, rows of sub-item
// texts (UTF-16; the ANSI messages convert) with lParam and state (selection, focus, the check-box state image), the
// LVN_ITEMCHANGING/LVN_ITEMCHANGED pair for every state change, a stable sort by the
// caller's comparator, keyboard and mouse, and custom drawing of the visible rows.
#include "platform/comctl/list_view.h"

#include <algorithm>

#include "winplat/paths.h"

namespace winplat::comctl {

LONG HeaderBottom(const ListViewState& s) {
  if (!s.header || !IsWindowVisible(s.header)) return 0;
  RECT r{};
  GetClientRect(s.header, &r);
  return r.bottom;
}

int ColumnCount(const ListViewState& s) {
  return s.header ? static_cast<int>(SendMessageA(s.header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int ColumnWidth(const ListViewState& s, int column) {
  HDITEMA item{};
  item.mask = HDI_WIDTH;
  if (!SendMessageA(s.header, HDM_GETITEMA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item))) return 0;
  return item.cxy;
}

int PerPage(HWND window, const ListViewState& s) {
  RECT client{};
  GetClientRect(window, &client);
  const LONG rows = (client.bottom - HeaderBottom(s)) / ListRowHeight(s.font);
  return rows < 0 ? 0 : static_cast<int>(rows);
}

namespace {

constexpr LONG kCheckWidth = 16;  // the check box image at the left of a row
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);

// A row across the columns (at least across the client area), where the scrolling puts it.
RECT RowRect(HWND window, const ListViewState& s, int row) {
  RECT client{};
  GetClientRect(window, &client);
  const LONG height = ListRowHeight(s.font);
  const LONG top = HeaderBottom(s) + (row - s.top) * height;
  const LONG width = std::max(ColumnsWidth(s), client.right + s.scrollX);
  return {-s.scrollX, top, width - s.scrollX, top + height};
}

int RowAt(HWND window, const ListViewState& s, LONG y) {
  const LONG below = y - HeaderBottom(s);
  if (below < 0) return -1;
  const int row = s.top + static_cast<int>(below / ListRowHeight(s.font));
  (void)window;
  return row < static_cast<int>(s.rows.size()) ? row : -1;
}

// The column under a client x (0 when past the last one).
int ColumnAt(const ListViewState& s, LONG x) {
  LONG right = -s.scrollX;
  for (int c = 0, n = ColumnCount(s); c < n; ++c) {
    right += ColumnWidth(s, c);
    if (x < right) return c;
  }
  return 0;
}

bool Valid(const ListViewState& s, WPARAM index) { return static_cast<size_t>(index) < s.rows.size(); }

void RedrawRow(HWND window, const ListViewState& s, int row) {
  const RECT r = RowRect(window, s, row);
  InvalidateRect(window, &r, TRUE);
}

// LVN_ITEMCHANGING (a non-zero answer refuses), the change, LVN_ITEMCHANGED.
bool ChangeState(HWND window, int row, UINT state, UINT mask) {
  ListViewState* s = ListViewOf(window);
  if (!s || !Valid(*s, static_cast<WPARAM>(row))) return false;
  const UINT old = s->rows[row].state;
  const UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  // A record for each notification: the parent may write into what it gets.
  auto record = [&] {
    NMLISTVIEW change{};
    change.iItem = row;
    change.uNewState = now;
    change.uOldState = old;
    change.uChanged = LVIF_STATE;
    change.lParam = s->rows[row].lParam;
    return change;
  };
  NMLISTVIEW changing = record();
  if (Notify(window, LVN_ITEMCHANGING, &changing.hdr)) return false;
  s = ListViewOf(window);
  if (!s || !Valid(*s, static_cast<WPARAM>(row))) return false;
  s->rows[row].state = now;
  RedrawRow(window, *s, row);
  NMLISTVIEW changed = record();
  Notify(window, LVN_ITEMCHANGED, &changed.hdr);
  return true;
}

// Sets the state of one row (or all, -1); single selection clears the others first.
BOOL SetState(HWND window, int row, UINT state, UINT mask) {
  ListViewState* s = ListViewOf(window);
  if (!s) return FALSE;
  const DWORD style = StyleOf(window);
  if (row < 0) {
    bool all = true;
    for (size_t i = 0; i < ListViewOf(window)->rows.size(); ++i)
      all = ChangeState(window, static_cast<int>(i), state, mask) && all;
    return all ? TRUE : FALSE;
  }
  if (!Valid(*s, static_cast<WPARAM>(row))) return FALSE;
  const bool selecting = (mask & state & LVIS_SELECTED) != 0;
  const bool focusing = (mask & state & LVIS_FOCUSED) != 0;
  if (selecting && (style & LVS_SINGLESEL)) {
    for (size_t i = 0; s && i < s->rows.size(); ++i) {
      if (static_cast<int>(i) != row && (s->rows[i].state & LVIS_SELECTED))
        ChangeState(window, static_cast<int>(i), 0, LVIS_SELECTED);
      s = ListViewOf(window);
    }
  }
  if (focusing) {
    for (size_t i = 0; s && i < s->rows.size(); ++i) {
      if (static_cast<int>(i) != row && (s->rows[i].state & LVIS_FOCUSED))
        ChangeState(window, static_cast<int>(i), 0, LVIS_FOCUSED);
      s = ListViewOf(window);
    }
  }
  return ChangeState(window, row, state, mask) ? TRUE : FALSE;
}

// A click or a key moving to a row: that row alone selected and focused.
void SelectOnly(HWND window, int row) {
  ListViewState* s = ListViewOf(window);
  if (!s) return;
  for (size_t i = 0; s && i < s->rows.size(); ++i) {
    if (static_cast<int>(i) != row && (s->rows[i].state & LVIS_SELECTED))
      ChangeState(window, static_cast<int>(i), 0, LVIS_SELECTED);
    s = ListViewOf(window);
  }
  if (row >= 0) SetState(window, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  s = ListViewOf(window);
  if (!s || row < 0) return;
  EnsureRowVisible(window, row);
  InvalidateRect(window, nullptr, TRUE);
}

void ToggleCheck(HWND window, int row) {
  ListViewState* s = ListViewOf(window);
  if (!s || !(s->exStyle & LVS_EX_CHECKBOXES) || !Valid(*s, static_cast<WPARAM>(row))) return;
  const UINT image = s->rows[row].state & LVIS_STATEIMAGEMASK;
  ChangeState(window, row, image == kChecked ? kUnchecked : kChecked, LVIS_STATEIMAGEMASK);
}

// Ctrl+click without single selection: the row's selection flips and it takes the focus.
void ToggleSelection(HWND window, int row) {
  ListViewState* s = ListViewOf(window);
  if (!s || !Valid(*s, static_cast<WPARAM>(row))) return;
  const UINT selected = (s->rows[row].state & LVIS_SELECTED) ^ LVIS_SELECTED;
  SetState(window, row, selected | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// NM_CLICK or NM_DBLCLK with what was hit.
void NotifyActivate(HWND window, UINT code, LPARAM point) {
  ListViewState* s = ListViewOf(window);
  if (!s) return;
  NMITEMACTIVATE hit{};
  hit.ptAction = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  hit.iItem = RowAt(window, *s, hit.ptAction.y);
  hit.iSubItem = hit.iItem >= 0 ? ColumnAt(*s, hit.ptAction.x) : 0;
  if (hit.iItem >= 0) hit.lParam = s->rows[hit.iItem].lParam;
  if (KeyDown(VK_MENU)) hit.uKeyFlags |= LVKF_ALT;
  if (KeyDown(VK_CONTROL)) hit.uKeyFlags |= LVKF_CONTROL;
  if (KeyDown(VK_SHIFT)) hit.uKeyFlags |= LVKF_SHIFT;
  Notify(window, code, &hit.hdr);
}

// A press of the left button (the second of a double click too): the check image
// flips, Ctrl flips the row's selection where several rows may be selected, else the
// row alone is selected (none below the last row).
void Press(HWND window, WPARAM keys, LPARAM point) {
  SetFocus(window);
  ListViewState* s = ListViewOf(window);
  if (!s) return;
  const int row = RowAt(window, *s, GET_Y_LPARAM(point));
  if (row >= 0 && (s->exStyle & LVS_EX_CHECKBOXES) && GET_X_LPARAM(point) + s->scrollX < kCheckWidth)
    ToggleCheck(window, row);
  else if (row >= 0 && (keys & MK_CONTROL) && !(StyleOf(window) & LVS_SINGLESEL))
    ToggleSelection(window, row);
  else
    SelectOnly(window, row);
}

int FocusedRow(const ListViewState& s) {
  for (size_t i = 0; i < s.rows.size(); ++i)
    if (s.rows[i].state & LVIS_FOCUSED) return static_cast<int>(i);
  return -1;
}

// A caller's text as the rows keep it: UTF-16, ANSI converted through the code page
// (the callback marker and null give "").
WString RowText(LPCSTR text) { return WString(AnsiToWide(TextOf(text).c_str())); }
WString RowText(LPCWSTR text) {
  if (!text || text == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(text)) return WString();
  return WString(text);
}

// A row's text into a caller's buffer of `size` characters, cut to fit and terminated.
int CopyRowText(const WString& text, LPSTR buffer, int size) { return CopyText(WideToAnsi(text), buffer, size); }
int CopyRowText(const WString& text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

WString SubItemText(const ListRow& row, int sub) {
  return static_cast<size_t>(sub) < row.texts.size() ? row.texts[static_cast<size_t>(sub)] : WString();
}

// LVITEMA or LVITEMW.
template <typename Item>
int InsertItem(HWND window, ListViewState& s, const Item& from) {
  if (from.iSubItem != 0 || from.iItem < 0) return -1;
  const size_t at = std::min(static_cast<size_t>(from.iItem), s.rows.size());
  ListRow row;
  row.texts.resize(1);
  if (from.mask & LVIF_TEXT) row.texts[0] = RowText(from.pszText);
  if (from.mask & LVIF_PARAM) row.lParam = from.lParam;
  UINT state = (from.mask & LVIF_STATE) ? (from.state & from.stateMask) : 0;
  const bool checks = (s.exStyle & LVS_EX_CHECKBOXES) != 0;
  const UINT image = state & LVIS_STATEIMAGEMASK;
  row.state = state & ~LVIS_STATEIMAGEMASK;
  s.rows.insert(s.rows.begin() + static_cast<std::ptrdiff_t>(at), row);
  Rescroll(window);
  InvalidateRect(window, nullptr, TRUE);
  // With check boxes the new row gets its image as a change from state 0.
  if (checks) {
    ListViewState* now = ListViewOf(window);
    now->rows[at].state |= image ? image : kUnchecked;
    NMLISTVIEW change{};
    change.iItem = static_cast<int>(at);
    change.uNewState = now->rows[at].state;
    change.uOldState = 0;
    change.uChanged = LVIF_STATE;
    change.lParam = now->rows[at].lParam;
    Notify(window, LVN_ITEMCHANGED, &change.hdr);
  }
  return static_cast<int>(at);
}

template <typename Item>
BOOL GetItem(const ListViewState& s, Item& to) {
  if (!Valid(s, static_cast<WPARAM>(to.iItem)) || to.iSubItem < 0) return FALSE;
  const ListRow& row = s.rows[to.iItem];
  if (to.mask & LVIF_TEXT) CopyRowText(SubItemText(row, to.iSubItem), to.pszText, to.cchTextMax);
  if (to.mask & LVIF_PARAM) to.lParam = row.lParam;
  if (to.mask & LVIF_STATE) to.state = row.state & to.stateMask;
  return TRUE;
}

template <typename Item>
BOOL SetText(HWND window, ListViewState& s, WPARAM index, const Item& from) {
  if (!Valid(s, index) || from.iSubItem < 0) return FALSE;
  ListRow& row = s.rows[index];
  const size_t sub = static_cast<size_t>(from.iSubItem);
  if (row.texts.size() <= sub) row.texts.resize(sub + 1);
  row.texts[sub] = RowText(from.pszText);
  RedrawRow(window, s, static_cast<int>(index));
  return TRUE;
}

template <typename Item>
BOOL SetItem(HWND window, ListViewState& s, const Item& from) {
  if (!Valid(s, static_cast<WPARAM>(from.iItem))) return FALSE;
  if ((from.mask & LVIF_TEXT) && !SetText(window, s, static_cast<WPARAM>(from.iItem), from)) return FALSE;
  if (from.mask & LVIF_PARAM) ListViewOf(window)->rows[from.iItem].lParam = from.lParam;
  if (from.mask & LVIF_STATE) return SetState(window, from.iItem, from.state, from.stateMask);
  return TRUE;
}

template <typename Item>
int GetItemText(const ListViewState& s, WPARAM index, Item& to) {
  if (!Valid(s, index) || to.iSubItem < 0) return 0;
  return CopyRowText(SubItemText(s.rows[index], to.iSubItem), to.pszText, to.cchTextMax);
}

int NextItem(const ListViewState& s, int start, UINT flags) {
  for (int i = start < 0 ? 0 : start + 1; i < static_cast<int>(s.rows.size()); ++i) {
    const UINT state = s.rows[i].state;
    if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

// A merge sort that keeps equal rows in order and stays in bounds whatever the
// comparator answers; the comparator sees the rows' indexes before the sort.
void MergeSort(std::vector<int>& order, PFNLVCOMPARE compare, LPARAM param) {
  std::vector<int> buffer(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      const size_t mid = std::min(lo + width, order.size());
      const size_t hi = std::min(lo + 2 * width, order.size());
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) buffer[out++] = compare(order[b], order[a], param) < 0 ? order[b++] : order[a++];
      while (a < mid) buffer[out++] = order[a++];
      while (b < hi) buffer[out++] = order[b++];
    }
    order.swap(buffer);
  }
}

BOOL SortRows(HWND window, PFNLVCOMPARE compare, LPARAM param) {
  ListViewState* s = ListViewOf(window);
  if (!s || !compare) return FALSE;
  std::vector<int> order(s->rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  MergeSort(order, compare, param);
  s = ListViewOf(window);
  if (!s || s->rows.size() != order.size()) return FALSE;
  std::vector<ListRow> sorted;
  sorted.reserve(order.size());
  for (int i : order) sorted.push_back(s->rows[i]);
  s->rows.swap(sorted);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

void CreateHeader(HWND window, ListViewState& s) {
  const DWORD list = StyleOf(window);
  DWORD style = WS_CHILD | HDS_HORZ;
  if (!(list & LVS_NOCOLUMNHEADER)) style |= WS_VISIBLE;
  if (!(list & LVS_NOSORTHEADER)) style |= HDS_BUTTONS;
  s.header = CreateWindowExA(0, WC_HEADERA, "", style, 0, 0, 0, 0, window, nullptr, InstanceOf(window), nullptr);
  Rescroll(window);
}

void PaintRows(HWND window) {
  // Columns may have changed through the header itself.
  Rescroll(window);
  ListViewState* s = ListViewOf(window);
  const DWORD style = StyleOf(window);
  if (!s) return;
  PaintPass paint(window);
  HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  FillSolid(dc, client, ColorOr(s->back, COLOR_WINDOW));
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdc = dc;
  draw.nmcd.rc = client;
  const LRESULT pre = CustomDraw(window, &draw.nmcd, CDDS_PREPAINT);
  if (pre & CDRF_SKIPDEFAULT) return;
  s = ListViewOf(window);
  if (!s) return;
  const bool focused = GetFocus() == window;
  const int last = std::min(static_cast<int>(s->rows.size()), s->top + PerPage(window, *s) + 1);
  const int columns = ColumnCount(*s);
  for (int row = s->top; row < last; ++row) {
    s = ListViewOf(window);
    if (!s || row >= static_cast<int>(s->rows.size())) break;
    const RECT r = RowRect(window, *s, row);
    const bool selected = (s->rows[row].state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
    draw = NMLVCUSTOMDRAW{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = r;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    draw.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | ((s->rows[row].state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = s->rows[row].lParam;
    draw.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    draw.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : ColorOr(s->textBack, COLOR_WINDOW);
    if (pre & CDRF_NOTIFYITEMDRAW) {
      const LRESULT item = CustomDraw(window, &draw.nmcd, CDDS_ITEMPREPAINT);
      if (item & CDRF_SKIPDEFAULT) continue;
    }
    s = ListViewOf(window);
    if (!s || row >= static_cast<int>(s->rows.size())) break;
    FillSolid(dc, r, draw.clrTextBk);
    FontScope font(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, draw.clrText);
    LONG x = r.left;
    for (int c = 0; c < std::max(columns, 1); ++c) {
      const LONG width = columns ? ColumnWidth(*s, c) : r.right;
      RECT cell{x, r.top, x + width, r.bottom};
      if (c == 0 && (s->exStyle & LVS_EX_CHECKBOXES)) {
        const UINT image = s->rows[row].state & LVIS_STATEIMAGEMASK;
        const LONG top = r.top + (r.bottom - r.top - 13) / 2;
        DrawMark(dc, {x + 2, top, x + 15, top + 13}, kMarkCheckBox,
                 image == kChecked ? static_cast<UINT>(kMarkChecked) : 0U);
        cell.left += kCheckWidth;
      }
      const std::vector<WString>& texts = s->rows[row].texts;
      if (static_cast<size_t>(c) < texts.size() && !texts[c].empty()) {
        RECT text = {cell.left + 2, cell.top, cell.right - 2, cell.bottom};
        DrawTextA(dc, WideToAnsi(texts[c]).c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      x += width;
    }
    if (s->exStyle & LVS_EX_GRIDLINES) {
      const COLORREF grid = GetSysColor(COLOR_BTNFACE);
      DrawLine(dc, {r.left, r.bottom - 1}, {r.right, r.bottom - 1}, grid);
      LONG edge = r.left;
      for (int c = 0; c < columns; ++c) {
        edge += ColumnWidth(*s, c);
        DrawLine(dc, {edge - 1, r.top}, {edge - 1, r.bottom}, grid);
      }
    }
    if (focused && (s->rows[row].state & LVIS_FOCUSED)) DrawFocusFrame(dc, r);
  }
}

// LVN_KEYDOWN for every key, then the list's own keys.
void KeyPressed(HWND window, WPARAM key) {
  NMLVKEYDOWN down{};
  down.wVKey = static_cast<WORD>(key);
  Notify(window, LVN_KEYDOWN, &down.hdr);
  ListViewState* s = ListViewOf(window);
  if (!s || s->rows.empty()) return;
  const int count = static_cast<int>(s->rows.size());
  const int focus = FocusedRow(*s);
  const int page = std::max(1, PerPage(window, *s));
  int target = -1;
  switch (key) {
    case VK_UP:
      target = focus < 0 ? 0 : std::max(0, focus - 1);
      break;
    case VK_DOWN:
      target = focus < 0 ? 0 : std::min(count - 1, focus + 1);
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = count - 1;
      break;
    case VK_PRIOR:
      target = std::max(0, focus - page);
      break;
    case VK_NEXT:
      target = std::min(count - 1, focus + page);
      break;
    case VK_SPACE:
      if (focus >= 0) ToggleCheck(window, focus);
      return;
    case VK_LEFT:
    case VK_RIGHT:
      ScrollListBar(window, SB_HORZ, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
      return;
    default:
      return;
  }
  SelectOnly(window, target);
}

}  // namespace

ListViewState* ListViewOf(HWND window) { return StateIf<ListViewState>(window, WC_LISTVIEWA); }

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = StateOf<ListViewState>(window);
  if (!s) return 0;
  switch (message) {
    case WM_CREATE:
      CreateHeader(window, *s);
      return 0;
    case WM_SIZE:
      Rescroll(window);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->header) SendMessageA(s->header, WM_SETFONT, wParam, lParam);
      Rescroll(window);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      ScrollListBar(window, message == WM_VSCROLL ? SB_VERT : SB_HORZ, wParam);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_NOTIFY:
      // The header's notifications go on to the list's parent as they are.
      return PassNotification(window, s->header, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      NotifyFocus(window, message);
      return 0;
    case WM_KEYDOWN:
      KeyPressed(window, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Press(window, wParam, lParam);
      NotifyActivate(window, message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintRows(window);
      return 0;
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(s->rows.size());
    case LVM_INSERTITEMA: {
      const auto* from = reinterpret_cast<const LVITEMA*>(lParam);
      return from ? InsertItem(window, *s, *from) : -1;
    }
    case LVM_INSERTITEMW: {
      const auto* from = reinterpret_cast<const LVITEMW*>(lParam);
      return from ? InsertItem(window, *s, *from) : -1;
    }
    case LVM_DELETEITEM:
      if (!Valid(*s, wParam)) return FALSE;
      s->rows.erase(s->rows.begin() + static_cast<std::ptrdiff_t>(wParam));
      Rescroll(window);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->rows.clear();
      s->top = 0;
      Rescroll(window);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMA:
      return lParam ? GetItem(*s, *reinterpret_cast<LVITEMA*>(lParam)) : FALSE;
    case LVM_GETITEMW:
      return lParam ? GetItem(*s, *reinterpret_cast<LVITEMW*>(lParam)) : FALSE;
    case LVM_SETITEMA:
      return lParam ? SetItem(window, *s, *reinterpret_cast<const LVITEMA*>(lParam)) : FALSE;
    case LVM_SETITEMW:
      return lParam ? SetItem(window, *s, *reinterpret_cast<const LVITEMW*>(lParam)) : FALSE;
    case LVM_GETITEMTEXTA:
      return lParam ? GetItemText(*s, wParam, *reinterpret_cast<LVITEMA*>(lParam)) : 0;
    case LVM_GETITEMTEXTW:
      return lParam ? GetItemText(*s, wParam, *reinterpret_cast<LVITEMW*>(lParam)) : 0;
    case LVM_SETITEMTEXTA:
      return lParam ? SetText(window, *s, wParam, *reinterpret_cast<const LVITEMA*>(lParam)) : FALSE;
    case LVM_SETITEMTEXTW:
      return lParam ? SetText(window, *s, wParam, *reinterpret_cast<const LVITEMW*>(lParam)) : FALSE;
    case LVM_SETITEMSTATE: {
      const auto* from = reinterpret_cast<const LVITEMA*>(lParam);
      if (!from) return FALSE;
      return SetState(window, static_cast<int>(static_cast<INT_PTR>(wParam)), from->state, from->stateMask);
    }
    case LVM_GETITEMSTATE:
      return Valid(*s, wParam) ? static_cast<LRESULT>(s->rows[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETNEXTITEM:
      return NextItem(*s, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(lParam));
    case LVM_GETITEMRECT: {
      auto* to = reinterpret_cast<RECT*>(lParam);
      if (!to || !Valid(*s, wParam)) return FALSE;
      *to = RowRect(window, *s, static_cast<int>(wParam));
      return TRUE;
    }
    case LVM_INSERTCOLUMNA: {
      const auto* from = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!from || !s->header) return -1;
      HDITEMA item{};
      if (from->mask & LVCF_FMT) {
        item.mask |= HDI_FORMAT;
        item.fmt = HDF_STRING | (from->fmt & 3);
      }
      if (from->mask & LVCF_WIDTH) {
        item.mask |= HDI_WIDTH;
        item.cxy = from->cx;
      }
      if (from->mask & LVCF_TEXT) {
        item.mask |= HDI_TEXT;
        item.pszText = from->pszText;
      }
      const LRESULT at = SendMessageA(s->header, HDM_INSERTITEMA, wParam, reinterpret_cast<LPARAM>(&item));
      Rescroll(window);
      InvalidateRect(window, nullptr, TRUE);
      return at;
    }
    case LVM_GETCOLUMNA: {
      auto* to = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!to || !s->header) return FALSE;
      HDITEMA item{};
      item.mask = HDI_FORMAT | HDI_WIDTH | ((to->mask & LVCF_TEXT) ? HDI_TEXT : 0);
      item.pszText = to->pszText;
      item.cchTextMax = to->cchTextMax;
      if (!SendMessageA(s->header, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&item))) return FALSE;
      if (to->mask & LVCF_FMT) to->fmt = item.fmt & 3;
      if (to->mask & LVCF_WIDTH) to->cx = item.cxy;
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return static_cast<int>(wParam) < ColumnCount(*s) ? ColumnWidth(*s, static_cast<int>(wParam)) : 0;
    case LVM_SETCOLUMNWIDTH: {
      HDITEMA item{};
      item.mask = HDI_WIDTH;
      item.cxy = static_cast<int>(static_cast<short>(LOWORD(lParam)));
      const LRESULT done = SendMessageA(s->header, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&item));
      Rescroll(window);
      InvalidateRect(window, nullptr, TRUE);
      return done;
    }
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(s->header);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s->exStyle;
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      s->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (ListRow& row : s->rows)
          if (!(row.state & LVIS_STATEIMAGEMASK)) row.state |= kUnchecked;
      InvalidateRect(window, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_SETBKCOLOR:
      s->back = static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_SETTEXTBKCOLOR:
      s->textBack = static_cast<COLORREF>(lParam);
      InvalidateRect(window, nullptr, TRUE);
      return TRUE;
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_SCROLL:
      return ScrollListBy(window, static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_ENSUREVISIBLE:
      if (!Valid(*s, wParam)) return FALSE;
      EnsureRowVisible(window, static_cast<int>(wParam));
      return TRUE;
    case LVM_GETCOUNTPERPAGE:
      return PerPage(window, *s);
    case LVM_UPDATE:
      if (!Valid(*s, wParam)) return FALSE;
      RedrawRow(window, *s, static_cast<int>(wParam));
      return TRUE;
    case LVM_SORTITEMSEX:
      return SortRows(window, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
    default:
      return DefControlProc(window, message, wParam, lParam);
  }
}

}  // namespace winplat::comctl
