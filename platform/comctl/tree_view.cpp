// "SysTreeView32": items with text, lParam and a children count (asked of the parent
// through TVN_GETDISPINFOA for I_CHILDRENCALLBACK), insertion, deletion, expansion,
// the caret selection with TVN_SELCHANGINGA (refusable) and TVN_SELCHANGEDA carrying
// how it happened, keyboard and mouse, and custom drawing of the visible items.
#include "platform/comctl/tree_view.h"

#include <algorithm>

namespace winplat::comctl {

namespace {

constexpr LONG kIndent = 19;  // pixels a level, and the width of a button's place

// Item handles are the counter values from Insert cast to pointers, so this cast back gives the
// number the nodes map is keyed by.
ULONG_PTR Key(HTREEITEM item) { return reinterpret_cast<ULONG_PTR>(item); }

// Returns null for any handle not in the map, such as a deleted item, null or TVI_ROOT, so every
// caller must check before using the node.
TreeNode* Node(TreeViewState& s, HTREEITEM item) {
  auto it = s.nodes.find(Key(item));
  return it == s.nodes.end() ? nullptr : &it->second;
}

// Null and TVI_ROOT both name the top level, whose items live in s.roots rather than in a node's
// kids.
bool IsRootHandle(HTREEITEM item) { return item == nullptr || item == TVI_ROOT; }

// Gives the list that holds the children of the given parent. It returns null when the parent
// handle is unknown, so Insert under a deleted parent fails.
std::vector<HTREEITEM>* Siblings(TreeViewState& s, HTREEITEM parent) {
  if (IsRootHandle(parent)) return &s.roots;
  TreeNode* p = Node(s, parent);
  return p ? &p->kids : nullptr;
}

// Depth-first walk that lists each item before its children and descends only into expanded items,
// so collapsed subtrees add no rows. For example, roots A (expanded, kids B and C) and D give
// (A,0), (B,1), (C,1), (D,0).
void Walk(const TreeViewState& s, const std::vector<HTREEITEM>& items, int depth,
          std::vector<std::pair<HTREEITEM, int>>* out) {
  for (HTREEITEM item : items) {
    out->push_back({item, depth});
    auto it = s.nodes.find(Key(item));
    if (it != s.nodes.end() && it->second.expanded) Walk(s, it->second.kids, depth + 1, out);
  }
}

// Whether the item has children to show: its count or its own children, or for
// I_CHILDRENCALLBACK the parent's answer to TVN_GETDISPINFOA.
bool HasChildren(HWND window, HTREEITEM item) {
  // The window is passed rather than the state because the callback case notifies the parent,
  // which may change or destroy the control; callers look the state up again afterwards.
  TreeViewState* s = TreeViewOf(window);
  TreeNode* n = s ? Node(*s, item) : nullptr;
  if (!n) return false;
  // An explicit count of 0 still reports children when the item really has kids.
  if (n->children != I_CHILDRENCALLBACK) return n->children != 0 || !n->kids.empty();
  NMTVDISPINFOA info{};
  info.item.mask = TVIF_CHILDREN;
  info.item.hItem = item;
  info.item.lParam = n->lParam;
  info.item.state = n->expanded ? TVIS_EXPANDED : 0;
  // The parent answers by filling cChildren. The structure starts zeroed, so a parent that ignores
  // the notification leaves the answer at no children.
  Notify(window, TVN_GETDISPINFOA, &info.hdr);
  return info.item.cChildren != 0;
}

// Builds the item half of an NMTREEVIEWA. For a null or unknown item only the mask and handle are
// set, which is what itemOld carries when nothing was selected.
void FillItem(TreeViewState& s, HTREEITEM item, TVITEMA& to) {
  to = TVITEMA{};
  to.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  to.hItem = item;
  TreeNode* n = Node(s, item);
  if (!n) return;
  to.state = (item == s.selected ? TVIS_SELECTED : 0) | (n->expanded ? TVIS_EXPANDED : 0);
  to.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
  to.lParam = n->lParam;
}

// Where the item's button and text begin: its depth times the indent, one more level
// with TVS_LINESATROOT (before the scrolling moves it).
LONG TextLeft(HWND window, int depth) {
  // For example, depth 1 with TVS_LINESATROOT gives 2 levels, so 2 + 38 = 40. Without that style
  // it gives 2 + 19 = 21. The button's place is the kIndent pixels just left of this.
  const DWORD style = StyleOf(window);
  const int levels = depth + (((style & TVS_LINESATROOT)) ? 1 : 0);
  return 2 + levels * kIndent;
}

// Only whole rows count. A client 100 pixels tall with 16-pixel rows gives 6.
int PerPage(HWND window, const TreeViewState& s) {
  RECT client{};
  GetClientRect(window, &client);
  return static_cast<int>(std::max<LONG>(0, client.bottom / TreeRowHeight(s.font)));
}

// Sets the scroll bars: the items shown vertically, the widest of them across.
void Rescroll(HWND window) {
  TreeViewState* s = TreeViewOf(window);
  // Setting the bars can change the client size and send WM_SIZE, which calls back in here; the
  // flag makes that inner call return at once.
  if (!s || s->rescrolling) return;
  s->rescrolling = true;
  const std::vector<std::pair<HTREEITEM, int>> shown = VisibleItems(*s);
  const FontCell cell = CellOf(s->font);
  LONG width = 0;
  for (const auto& [item, depth] : shown)
    width = std::max(width, TextLeft(window, depth) + cell.Width(Node(*s, item)->text) + 4);
  // Passed in and out: SetViewBars clamps the position to the new ranges and hands back what the
  // bars accepted.
  ViewPosition at{s->top, s->scrollX};
  SetViewBars(window, ViewExtent{static_cast<int>(shown.size()), TreeRowHeight(s->font), 0, width}, &at);
  // Looked up again because setting the bars sends messages to the window; if its state is gone,
  // nothing is stored.
  s = TreeViewOf(window);
  if (!s) return;
  s->top = at.top;
  s->scrollX = at.x;
  s->rescrolling = false;
}

// Stores the wanted position and lets Rescroll clamp it to the bars' ranges. The window is
// repainted only if the clamped result differs from the old position, so a request past the end
// that changes nothing draws nothing.
void ScrollTo(HWND window, int top, LONG x) {
  TreeViewState* s = TreeViewOf(window);
  if (!s) return;
  const int oldTop = s->top;
  const LONG oldX = s->scrollX;
  s->top = top;
  s->scrollX = x;
  Rescroll(window);
  s = TreeViewOf(window);
  if (s && (s->top != oldTop || s->scrollX != oldX)) InvalidateRect(window, nullptr, TRUE);
}

void EnsureVisible(HWND window, TreeViewState& s, HTREEITEM item) {
  // Every ancestor is expanded first so the item appears among the visible rows at all.
  for (TreeNode* n = Node(s, item); n && n->parent; n = Node(s, n->parent))
    if (TreeNode* p = Node(s, n->parent)) p->expanded = true;
  // At least one row counts as the page, even when the client is too short for a whole row.
  const int page = std::max(1, PerPage(window, s));
  std::vector<std::pair<HTREEITEM, int>> shown = VisibleItems(s);
  int top = s.top;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i].first != item) continue;
    const int row = static_cast<int>(i);
    // The view scrolls as little as needed: a row above the top becomes the top, and a row below
    // the page becomes the last full row. With a page of 5, top 0 and the item at row 7, top
    // becomes 3.
    if (row < top) top = row;
    if (row >= top + page) top = row - page + 1;
  }
  ScrollTo(window, top, s.scrollX);
}

// TVN_SELCHANGINGA (a non-zero answer refuses), the new caret, TVN_SELCHANGEDA.
bool Select(HWND window, HTREEITEM item, UINT action) {
  TreeViewState* s = TreeViewOf(window);
  if (!s || (item && !Node(*s, item))) return false;
  if (item == s->selected) return true;
  // Captures s by reference, so a call made after the state is fetched again reads the new state.
  auto record = [&](HTREEITEM from) {
    NMTREEVIEWA change{};
    change.action = action;
    FillItem(*s, from, change.itemOld);
    FillItem(*s, item, change.itemNew);
    return change;
  };
  NMTREEVIEWA changing = record(s->selected);
  // The caret is unchanged and false is returned when the parent answers non-zero.
  if (Notify(window, TVN_SELCHANGINGA, &changing.hdr)) return false;
  // The parent may have deleted items or destroyed the control while handling the notification, so
  // both are checked again.
  s = TreeViewOf(window);
  if (!s || (item && !Node(*s, item))) return false;
  const HTREEITEM old = s->selected;
  s->selected = item;
  if (item) EnsureVisible(window, *s, item);
  InvalidateRect(window, nullptr, TRUE);
  // Filled after the change, so itemNew now carries TVIS_SELECTED and itemOld does not.
  NMTREEVIEWA changed = record(old);
  Notify(window, TVN_SELCHANGEDA, &changed.hdr);
  return true;
}

// Removes the subtree children first. If the caret lies in the subtree it is cleared without a
// notification. The parent's kids list is left for Delete to update.
void Erase(TreeViewState& s, HTREEITEM item) {
  TreeNode* n = Node(s, item);
  if (!n) return;
  std::vector<HTREEITEM> kids = n->kids;
  for (HTREEITEM kid : kids) Erase(s, kid);
  if (s.selected == item) s.selected = nullptr;
  s.nodes.erase(Key(item));
}

BOOL Delete(HWND window, TreeViewState& s, HTREEITEM item) {
  // Deleting the root empties the whole tree. The handle counter is not reset, so old handles stay
  // unknown rather than naming new items.
  if (IsRootHandle(item)) {
    s.nodes.clear();
    s.roots.clear();
    s.selected = nullptr;
  } else {
    TreeNode* n = Node(s, item);
    if (!n) return FALSE;
    std::vector<HTREEITEM>* siblings = Siblings(s, n->parent);
    // The item leaves its parent's list before Erase, since its node, and with it the parent link,
    // is gone afterwards.
    if (siblings) siblings->erase(std::remove(siblings->begin(), siblings->end(), item), siblings->end());
    Erase(s, item);
  }
  Rescroll(window);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

HTREEITEM Insert(HWND window, TreeViewState& s, const TVINSERTSTRUCTA& from) {
  std::vector<HTREEITEM>* siblings = Siblings(s, from.hParent);
  if (!siblings) return nullptr;
  // TVI_LAST, null, TVI_ROOT or a handle that is not a sibling all append. A known sibling inserts
  // after it: in [A, B, C], inserting after B puts the new item at index 2.
  size_t at = siblings->size();
  if (from.hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (from.hInsertAfter && from.hInsertAfter != TVI_LAST && from.hInsertAfter != TVI_ROOT) {
    auto it = std::find(siblings->begin(), siblings->end(), from.hInsertAfter);
    if (it != siblings->end()) at = static_cast<size_t>(it - siblings->begin()) + 1;
  }
  // Handles come from an ever-growing counter, so a deleted item's handle is never handed out
  // again.
  const HTREEITEM item = reinterpret_cast<HTREEITEM>(s.next++);
  TreeNode node;
  // Top-level items store a null parent, so TVGN_PARENT returns null for them.
  node.parent = IsRootHandle(from.hParent) ? nullptr : from.hParent;
  if (from.item.mask & TVIF_TEXT) node.text = TextOf(from.item.pszText);
  if (from.item.mask & TVIF_PARAM) node.lParam = from.item.lParam;
  if (from.item.mask & TVIF_CHILDREN) node.children = from.item.cChildren;
  // The expanded state is taken only when the caller's stateMask names TVIS_EXPANDED.
  if ((from.item.mask & TVIF_STATE) && (from.item.stateMask & TVIS_EXPANDED))
    node.expanded = (from.item.state & TVIS_EXPANDED) != 0;
  siblings->insert(siblings->begin() + static_cast<std::ptrdiff_t>(at), item);
  s.nodes[Key(item)] = node;
  Rescroll(window);
  InvalidateRect(window, nullptr, TRUE);
  return item;
}

BOOL GetItem(TreeViewState& s, TVITEMA& to) {
  TreeNode* n = Node(s, to.hItem);
  if (!n) return FALSE;
  // Text is copied through CopyText with the caller's cchTextMax.
  if (to.mask & TVIF_TEXT) CopyText(n->text, to.pszText, to.cchTextMax);
  if (to.mask & TVIF_PARAM) to.lParam = n->lParam;
  // The stored count is returned as is, even I_CHILDRENCALLBACK, with no question to the parent.
  if (to.mask & TVIF_CHILDREN) to.cChildren = n->children;
  if (to.mask & TVIF_STATE)
    to.state = ((to.hItem == s.selected ? TVIS_SELECTED : 0) | (n->expanded ? TVIS_EXPANDED : 0)) & to.stateMask;
  return TRUE;
}

BOOL SetItem(HWND window, TreeViewState& s, const TVITEMA& from) {
  TreeNode* n = Node(s, from.hItem);
  if (!n) return FALSE;
  if (from.mask & TVIF_TEXT) n->text = TextOf(from.pszText);
  if (from.mask & TVIF_PARAM) n->lParam = from.lParam;
  if (from.mask & TVIF_CHILDREN) n->children = from.cChildren;
  // Only TVIS_EXPANDED is honoured from the state; the selection cannot be changed this way.
  if ((from.mask & TVIF_STATE) && (from.stateMask & TVIS_EXPANDED)) n->expanded = (from.state & TVIS_EXPANDED) != 0;
  Rescroll(window);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

HTREEITEM NextItem(TreeViewState& s, HTREEITEM item, WPARAM how) {
  // TVGN_ROOT and TVGN_CARET ignore the item argument.
  if (how == TVGN_ROOT) return s.roots.empty() ? nullptr : s.roots.front();
  if (how == TVGN_CARET) return s.selected;
  if (how == TVGN_CHILD && IsRootHandle(item)) return s.roots.empty() ? nullptr : s.roots.front();
  TreeNode* n = Node(s, item);
  if (!n) return nullptr;
  switch (how) {
    case TVGN_CHILD:
      return n->kids.empty() ? nullptr : n->kids.front();
    case TVGN_PARENT:
      return n->parent;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      std::vector<HTREEITEM>* siblings = Siblings(s, n->parent);
      auto it = std::find(siblings->begin(), siblings->end(), item);
      // In [A, B, C], the next item after C and the previous item before A are both null.
      if (how == TVGN_NEXT) return it + 1 < siblings->end() ? *(it + 1) : nullptr;
      return it != siblings->begin() ? *(it - 1) : nullptr;
    }
    default:
      return nullptr;
  }
}

BOOL Expand(HWND window, TreeViewState& s, HTREEITEM item, WPARAM how) {
  TreeNode* n = Node(s, item);
  if (!n) return FALSE;
  // Only the low two bits choose the action, with TVE_EXPAND, TVE_COLLAPSE and TVE_TOGGLE; any
  // other flag bits are dropped, and a zero action fails.
  switch (how & 3) {
    case TVE_EXPAND:
      n->expanded = true;
      break;
    case TVE_COLLAPSE:
      n->expanded = false;
      break;
    case TVE_TOGGLE:
      n->expanded = !n->expanded;
      break;
    default:
      return FALSE;
  }
  Rescroll(window);
  InvalidateRect(window, nullptr, TRUE);
  return TRUE;
}

void KeyPressed(HWND window, WPARAM key) {
  TreeViewState* s = TreeViewOf(window);
  if (!s) return;
  std::vector<std::pair<HTREEITEM, int>> shown = VisibleItems(*s);
  if (shown.empty()) return;
  // Stays -1 when there is no caret or when the caret is hidden under a collapsed item. In that
  // case Up, Down and the page keys start from the first row.
  int at = -1;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].first == s->selected) at = static_cast<int>(i);
  HTREEITEM target = nullptr;
  switch (key) {
    case VK_UP:
      target = shown[at <= 0 ? 0 : at - 1].first;
      break;
    case VK_DOWN:
      target = shown[at < 0 ? 0 : std::min(at + 1, static_cast<int>(shown.size()) - 1)].first;
      break;
    case VK_HOME:
      target = shown.front().first;
      break;
    case VK_END:
      target = shown.back().first;
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // A page step is one row less than the page, so one row stays in view. With 6 rows per page
      // and the caret at row 10, Page Down goes to row 15 and Page Up to row 5, both clamped to
      // the list.
      const int page = std::max(1, PerPage(window, *s) - 1);
      const int to = at < 0 ? 0 : key == VK_PRIOR ? at - page : at + page;
      target = shown[std::max(0, std::min(to, static_cast<int>(shown.size()) - 1))].first;
      break;
    }
    case VK_RIGHT: {
      if (at < 0) return;
      TreeNode* n = Node(*s, s->selected);
      // When at is at least 0 the caret is a visible row, so its node exists.
      if (!n->expanded) {
        // A collapsed item is expanded only if it has children (possibly asking the parent), and
        // the caret stays put. The state is looked up again since HasChildren may have notified.
        if (HasChildren(window, s->selected)) Expand(window, *TreeViewOf(window), s->selected, TVE_EXPAND);
        return;
      }
      if (n->kids.empty()) return;
      target = n->kids.front();
      break;
    }
    case VK_LEFT: {
      if (at < 0) return;
      TreeNode* n = Node(*s, s->selected);
      // An expanded item with children collapses. Otherwise the caret moves to the parent, and a
      // top-level item's null parent moves nothing.
      if (n->expanded && !n->kids.empty()) {
        Expand(window, *s, s->selected, TVE_COLLAPSE);
        return;
      }
      target = n->parent;
      break;
    }
    default:
      return;
  }
  if (target) Select(window, target, TVC_BYKEYBOARD);
}

void Click(HWND window, LONG x, LONG y) {
  TreeViewState* s = TreeViewOf(window);
  if (!s) return;
  std::vector<std::pair<HTREEITEM, int>> shown = VisibleItems(*s);
  // For example, with 16-pixel rows, top 3 and y 40, this gives row 5.
  const int row = s->top + static_cast<int>(y / TreeRowHeight(s->font));
  if (y < 0 || row >= static_cast<int>(shown.size())) return;
  const HTREEITEM item = shown[row].first;
  const LONG left = TextLeft(window, shown[row].second) - s->scrollX;
  const DWORD style = StyleOf(window);
  // A hit in the kIndent pixels before the text toggles the item without moving the caret. With
  // left 40, x from 21 to 39 hits. Any other place in the row selects it.
  if (x < left && x >= left - kIndent && (style & TVS_HASBUTTONS) && HasChildren(window, item)) {
    Expand(window, *TreeViewOf(window), item, TVE_TOGGLE);
    return;
  }
  Select(window, item, TVC_BYMOUSE);
}

void PaintItems(HWND window) {
  // Clamps top and scrollX to the current sizes before any row positions are computed.
  Rescroll(window);
  TreeViewState* s = TreeViewOf(window);
  const DWORD style = StyleOf(window);
  if (!s) return;
  PaintPass paint(window);
  HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  // The background is filled before custom drawing, so even CDRF_SKIPDEFAULT leaves a cleared
  // client.
  FillSolid(dc, client, ColorOr(s->back, COLOR_WINDOW));
  NMTVCUSTOMDRAW draw{};
  draw.nmcd.hdc = dc;
  draw.nmcd.rc = client;
  // The prepaint answer is kept: per-item notifications are sent only if it asked for
  // CDRF_NOTIFYITEMDRAW.
  const LRESULT pre = CustomDraw(window, &draw.nmcd, CDDS_PREPAINT);
  if (pre & CDRF_SKIPDEFAULT) return;
  s = TreeViewOf(window);
  if (!s) return;
  const std::vector<std::pair<HTREEITEM, int>> shown = VisibleItems(*s);
  const LONG height = TreeRowHeight(s->font);
  const bool focused = GetFocus() == window;
  for (size_t row = static_cast<size_t>(s->top); row < shown.size(); ++row) {
    const LONG top = static_cast<LONG>(row - s->top) * height;
    // Drawing starts at the top row and stops at the first row that would begin below the client.
    if (top >= client.bottom) break;
    const HTREEITEM item = shown[row].first;
    const int depth = shown[row].second;
    // HasChildren may notify the parent, so the state and node are fetched again and drawing stops
    // if either is gone.
    const bool buttons = (style & TVS_HASBUTTONS) && HasChildren(window, item);
    s = TreeViewOf(window);
    TreeNode* n = s ? Node(*s, item) : nullptr;
    if (!n) break;
    // The highlight shows only while focused or with TVS_SHOWSELALWAYS, and the focus frame only
    // while focused.
    const bool selected = item == s->selected && (focused || (style & TVS_SHOWSELALWAYS));
    const LONG left = TextLeft(window, depth) - s->scrollX;
    const FontCell cell = CellOf(s->font);
    const RECT box{left, top, left + cell.Width(n->text) + 4, top + height};
    draw = NMTVCUSTOMDRAW{};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = {0, top, client.right, top + height};
    draw.nmcd.dwItemSpec = Key(item);
    draw.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (item == s->selected && focused ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = n->lParam;
    // The parent may change these colours in its item prepaint answer, and the drawing below uses
    // whatever it leaves. The background colour is painted only for the selected item.
    draw.clrText = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorOr(s->text, COLOR_WINDOWTEXT);
    draw.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW);
    draw.iLevel = depth;
    if (pre & CDRF_NOTIFYITEMDRAW) {
      const LRESULT answer = CustomDraw(window, &draw.nmcd, CDDS_ITEMPREPAINT);
      // A skipped item draws nothing of its own, and the loop goes on with the next row.
      if (answer & CDRF_SKIPDEFAULT) continue;
      s = TreeViewOf(window);
      n = s ? Node(*s, item) : nullptr;
      if (!n) break;
    }
    if (buttons) {
      // A boxed plus or minus in the place before the text.
      const LONG cx = left - kIndent / 2 - 1;
      const LONG cy = top + height / 2;
      const RECT button{cx - 4, cy - 4, cx + 5, cy + 5};
      FrameRect(dc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
      const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
      DrawLine(dc, {cx - 2, cy}, {cx + 3, cy}, ink);
      // The vertical stroke is drawn only when collapsed, so collapsed shows a plus and expanded a
      // minus.
      if (!n->expanded) DrawLine(dc, {cx, cy - 2}, {cx, cy + 3}, ink);
    }
    if (selected) {
      FillSolid(dc, box, draw.clrTextBk);
    }
    FontScope font(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, draw.clrText);
    RECT text{box.left + 2, box.top, box.right, box.bottom};
    DrawTextA(dc, n->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item == s->selected && focused) DrawFocusFrame(dc, box);
  }
}

}  // namespace

TreeViewState* TreeViewOf(HWND window) { return StateIf<TreeViewState>(window, WC_TREEVIEWA); }

std::vector<std::pair<HTREEITEM, int>> VisibleItems(const TreeViewState& s) {
  std::vector<std::pair<HTREEITEM, int>> out;
  Walk(s, s.roots, 0, &out);
  return out;
}

LRESULT CALLBACK TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeViewState* s = StateOf<TreeViewState>(window);
  if (!s) return 0;
  switch (message) {
    case TVM_INSERTITEMA: {
      const auto* from = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
      return from ? reinterpret_cast<LRESULT>(Insert(window, *s, *from)) : 0;
    }
    case TVM_DELETEITEM:
      return Delete(window, *s, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
      return Expand(window, *s, reinterpret_cast<HTREEITEM>(lParam), wParam);
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s->nodes.size());
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(NextItem(*s, reinterpret_cast<HTREEITEM>(lParam), wParam));
    case TVM_SELECTITEM:
      if (wParam != TVGN_CARET) return FALSE;
      return Select(window, reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN) ? TRUE : FALSE;
    case TVM_GETITEMA: {
      auto* to = reinterpret_cast<TVITEMA*>(lParam);
      return to ? GetItem(*s, *to) : FALSE;
    }
    case TVM_SETITEMA: {
      const auto* from = reinterpret_cast<const TVITEMA*>(lParam);
      return from ? SetItem(window, *s, *from) : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return FALSE;
      // On entry the rectangle's first bytes hold the item handle, which this reads before
      // overwriting the rectangle with the answer.
      const HTREEITEM item = *reinterpret_cast<HTREEITEM*>(rect);
      const std::vector<std::pair<HTREEITEM, int>> shown = VisibleItems(*s);
      for (size_t i = 0; i < shown.size(); ++i) {
        // Rows scrolled above the top return FALSE; rows below the client bottom still get a
        // rectangle.
        if (shown[i].first != item || static_cast<int>(i) < s->top) continue;
        RECT client{};
        GetClientRect(window, &client);
        const LONG height = TreeRowHeight(s->font);
        const LONG top = static_cast<LONG>(i - s->top) * height;
        // A non-zero wParam asks for the text box only; zero asks for the whole row across the
        // client.
        const LONG left = wParam ? TextLeft(window, shown[i].second) - s->scrollX : 0;
        const LONG right = wParam ? left + CellOf(s->font).Width(Node(*s, item)->text) + 4 : client.right;
        *rect = {left, top, right, top + height};
        return TRUE;
      }
      return FALSE;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      Rescroll(window);
      if (lParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
      Rescroll(window);
      return 0;
    case WM_VSCROLL:
      // A vertical line step is one row; a horizontal line step is one character width in pixels.
      ScrollTo(window, ScrollRequest(window, SB_VERT, wParam, 1), s->scrollX);
      return 0;
    case WM_HSCROLL:
      ScrollTo(window, s->top, ScrollRequest(window, SB_HORZ, wParam, CharWidth(s->font)));
      return 0;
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
      // Focus is taken before the click is handled, so the new selection paints as focused.
      SetFocus(window);
      Click(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      // The preceding button-down message has already done the selecting; this only tells the
      // parent.
      Notify(window, NM_DBLCLK);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase was done, since PaintItems fills the whole client itself.
      return 1;
    case WM_PAINT:
      PaintItems(window);
      return 0;
    default:
      return DefControlProc(window, message, wParam, lParam);
  }
}

}  // namespace winplat::comctl
