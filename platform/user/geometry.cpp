// Geometry: window and client rectangles, moving, sizing, z-order, showing, point
// mapping and placement.
#include <algorithm>
#include <map>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/machine.h"

using namespace winplat::user;

namespace {

// The window's rectangle on screen, built from its origin and size; an origin of (100,50) and a
// size of 200x80 give {100,50,300,130}.
RECT ScreenRect(const Window& w) {
  POINT origin = WindowOrigin(w);
  return {origin.x, origin.y, origin.x + w.Width(), origin.y + w.Height()};
}

// Moves a window in its siblings' z-order: to the top, the bottom or after `after`.
void Reorder(const std::shared_ptr<Window>& w, HWND after) {
  // A child is reordered in its parent's children list and a top-level window in the manager's
  // topLevel list, with the manager lock held throughout. A child whose parent is gone stays where
  // it is.
  std::vector<HWND>* list = nullptr;
  std::shared_ptr<Window> parent;
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  if (w->IsChild()) {
    parent = Find(w->parent);
    if (!parent) return;
    list = &parent->children;
  } else {
    list = &m.topLevel;
  }
  if (after == w->handle) return;
  auto self = std::find(list->begin(), list->end(), w->handle);
  if (self == list->end()) return;
  // Erasing first means the search for `after` cannot match the window itself, and positions are
  // counted in the list without it.
  list->erase(self);
  if (after == HWND_BOTTOM) {
    list->push_back(w->handle);
    return;
  }
  auto at = std::find(list->begin(), list->end(), after);
  // HWND_TOP, both topmost markers and an `after` that is not a sibling all put the window at the
  // front.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || at == list->end()) {
    list->insert(list->begin(), w->handle);
    return;
  }
  // Otherwise the window goes just behind `after`: moving A after B in [A,B,C] gives [B,A,C].
  list->insert(at + 1, w->handle);
}

// WM_SHOWWINDOW goes out before WS_VISIBLE is set, and nothing more happens if its handler
// destroyed the window. Activation is asked for even when the window was already visible, but only
// for an enabled top-level window.
void Show(const std::shared_ptr<Window>& w, bool activate) {
  if (!(w->style & WS_VISIBLE)) {
    Deliver(w, WM_SHOWWINDOW, TRUE, 0);
    if (!Find(w->handle)) return;
    w->style |= WS_VISIBLE;
    w->frameDirty = true;
    Invalidate(w, nullptr, true, true);
  }
  if (activate && !w->IsChild() && !(w->style & WS_DISABLED)) Activate(w->handle, WA_ACTIVE);
}

void Hide(const std::shared_ptr<Window>& w) {
  if (!(w->style & WS_VISIBLE)) return;
  Deliver(w, WM_SHOWWINDOW, FALSE, 0);
  if (!Find(w->handle)) return;
  // Uncover is given the rectangle while the window still counts as visible; focus inside the
  // hidden subtree is dropped after that.
  Uncover(*w, w->rect, nullptr);
  w->style &= ~WS_VISIBLE;
  ThreadState& t = Thread();
  if (t.focus && (t.focus == w->handle || IsDescendant(w->handle, t.focus))) ChangeFocus(nullptr);
  // A hidden active window hands activation to its owner when the owner is visible and
  // EnabledChain holds for it. Otherwise nothing is left active.
  if (!w->IsChild() && t.active == w->handle) {
    std::shared_ptr<Window> owner = Find(w->owner);
    if (owner && (owner->style & WS_VISIBLE) && EnabledChain(*owner))
      Activate(owner->handle, WA_ACTIVE);
    else
      Activate(nullptr, WA_INACTIVE);
  }
}

// The fixed rectangle is what remains if SystemParametersInfoA leaves area untouched.
RECT WorkArea() {
  RECT area{0, 0, 1024, 738};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

// The arguments of one SetWindowPos call, held until EndDeferWindowPos.
struct DeferredMove {
  HWND window;
  HWND after;
  int x, y, cx, cy;
  UINT flags;
};

// Pending lists are keyed by handle value. next steps by 4, so each BeginDeferWindowPos hands out
// a value not given before.
struct DeferTable {
  std::mutex lock;
  std::map<uintptr_t, std::vector<DeferredMove>> lists;
  uintptr_t next = 0x03000010;
};

// Created once and never freed; the reset hook empties the lists but lets next keep counting.
DeferTable& Deferred() {
  static DeferTable* const table = [] {
    auto* t = new DeferTable;
    winplat::RegisterReset("user-defer", [t] {
      std::lock_guard<std::mutex> guard(t->lock);
      t->lists.clear();
    });
    return t;
  }();
  return *table;
}

}  // namespace

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = ScreenRect(*w);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = ClientRectOf(*w);
  return TRUE;
}

// pos starts from the arguments, with the current position or size put in for SWP_NOMOVE or
// SWP_NOSIZE, so the WM_WINDOWPOSCHANGING handler sees and may alter a full rectangle. What it
// leaves is applied, and negative sizes become 0.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  WINDOWPOS pos{window, insertAfter, x, y, width, height, flags};
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->Width();
    pos.cy = w->Height();
  }
  if (!(flags & SWP_NOSENDCHANGING)) Deliver(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!Find(window)) return FALSE;
  if (pos.cx < 0) pos.cx = 0;
  if (pos.cy < 0) pos.cy = 0;
  const RECT oldRect = w->rect;
  const RECT oldClient = w->client;
  w->rect = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  // normalRect follows the rectangle only in the normal state, so a restore can return to it.
  if (!w->minimized && !w->maximized) w->normalRect = w->rect;
  const bool sized = oldRect.right - oldRect.left != pos.cx || oldRect.bottom - oldRect.top != pos.cy;
  // The client area is recomputed only on a size change or SWP_FRAMECHANGED.
  if (sized || (flags & SWP_FRAMECHANGED)) RecalcClient(w);
  const bool clientSized = oldClient.right - oldClient.left != w->client.right - w->client.left ||
                           oldClient.bottom - oldClient.top != w->client.bottom - w->client.top;
  const bool moved = oldRect.left != pos.x || oldRect.top != pos.y || oldClient.left != w->client.left ||
                     oldClient.top != w->client.top;
  // The flags in WM_WINDOWPOSCHANGED describe what really changed: a call without SWP_NOMOVE to
  // the current position still reports SWP_NOMOVE.
  pos.flags = flags & ~(SWP_NOSIZE | SWP_NOMOVE);
  if (!sized && !clientSized) pos.flags |= SWP_NOSIZE;
  if (!moved) pos.flags |= SWP_NOMOVE;
  if ((sized || moved) && !(flags & SWP_NOREDRAW)) Uncover(*w, oldRect, &w->rect);
  if (!(flags & SWP_NOZORDER)) Reorder(w, insertAfter);
  // Unlike ShowWindow, SWP_SHOWWINDOW sets WS_VISIBLE without sending WM_SHOWWINDOW.
  if (flags & SWP_SHOWWINDOW) {
    if (!(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      Invalidate(w, nullptr, true, true);
    }
    if (!(flags & SWP_NOACTIVATE) && !w->IsChild()) Activate(window, WA_ACTIVE);
  }
  if (flags & SWP_HIDEWINDOW) Hide(w);
  if ((sized || moved || (flags & SWP_FRAMECHANGED)) && !(flags & SWP_NOREDRAW)) {
    w->frameDirty = true;
    Invalidate(w, nullptr, true, true);
  }
  // Handlers above may have destroyed the window; the call returns TRUE either way.
  if (Find(window)) Deliver(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return TRUE;
}

// Keeps z-order and activation; a repaint of FALSE becomes SWP_NOREDRAW.
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

// count is only checked for sign and reserves nothing.
HDWP WINAPI BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeferTable& t = Deferred();
  std::lock_guard<std::mutex> guard(t.lock);
  const uintptr_t value = t.next;
  t.next += 4;
  t.lists[value] = {};
  return reinterpret_cast<HDWP>(value);
}

// The window is checked now but may be gone by EndDeferWindowPos, where its move then fails.
HDWP WINAPI DeferWindowPos(HDWP positions, HWND window, HWND insertAfter, int x, int y, int width, int height,
                           UINT flags) {
  if (!Require(window)) return nullptr;
  DeferTable& t = Deferred();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.lists.find(reinterpret_cast<uintptr_t>(positions));
  if (it == t.lists.end()) {
    SetLastError(ERROR_INVALID_DWP_HANDLE);
    return nullptr;
  }
  it->second.push_back({window, insertAfter, x, y, width, height, flags});
  return positions;
}

// The list is taken out under the lock and applied without it, since SetWindowPos sends messages
// whose handlers may call back in. The handle is spent even when moves fail.
BOOL WINAPI EndDeferWindowPos(HDWP positions) {
  std::vector<DeferredMove> moves;
  {
    DeferTable& t = Deferred();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.lists.find(reinterpret_cast<uintptr_t>(positions));
    if (it == t.lists.end()) {
      SetLastError(ERROR_INVALID_DWP_HANDLE);
      return FALSE;
    }
    moves = std::move(it->second);
    t.lists.erase(it);
  }
  BOOL all = TRUE;
  for (const DeferredMove& m : moves)
    if (!SetWindowPos(m.window, m.after, m.x, m.y, m.cx, m.cy, m.flags)) all = FALSE;
  return all;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  std::shared_ptr<Window> w = Require(window);
  if (!w || !point) return FALSE;
  POINT origin = ClientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  std::shared_ptr<Window> w = Require(window);
  if (!w || !point) return FALSE;
  POINT origin = ClientOrigin(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

// A null window stands for the screen, with origin (0,0). The return packs dx in the low word and
// dy in the high word, each cut to 16 bits: dx -5 and dy 10 give 0x000AFFFB. ERROR_SUCCESS lets a
// caller tell a zero offset from failure.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT fromOrigin{0, 0}, toOrigin{0, 0};
  if (from) {
    std::shared_ptr<Window> f = Require(from);
    if (!f) return 0;
    fromOrigin = ClientOrigin(*f);
  }
  if (to) {
    std::shared_ptr<Window> t = Require(to);
    if (!t) return 0;
    toOrigin = ClientOrigin(*t);
  }
  const LONG dx = fromOrigin.x - toOrigin.x;
  const LONG dy = fromOrigin.y - toOrigin.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The client rectangle grows by the frame insets for the style, and a menu adds SM_CYMENU at the
  // top.
  const RECT insets = FrameInsets(style, exStyle, false, false);
  rect->left -= insets.left;
  rect->top -= insets.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  placement->flags = 0;
  if (!(w->style & WS_VISIBLE))
    placement->showCmd = SW_HIDE;
  else if (w->minimized)
    placement->showCmd = SW_SHOWMINIMIZED;
  else if (w->maximized)
    placement->showCmd = SW_SHOWMAXIMIZED;
  else
    placement->showCmd = SW_SHOWNORMAL;
  // Minimized and maximized positions are always reported as (-1,-1).
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = (w->minimized || w->maximized) ? w->normalRect : w->rect;
  return TRUE;
}

// Returns whether the window was visible before; an unknown command fails with
// ERROR_INVALID_PARAMETER and changes nothing.
BOOL WINAPI ShowWindow(HWND window, int command) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  switch (command) {
    case SW_HIDE:
      Hide(w);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // Minimizing keeps the rectangle and sends WM_SIZE with an lParam of 0; of the three
      // commands, only SW_SHOWMINIMIZED activates.
      if (!w->minimized) {
        if (!w->maximized) w->normalRect = w->rect;
        w->minimized = true;
        w->maximized = false;
        Deliver(w, WM_SIZE, SIZE_MINIMIZED, 0);
      }
      Show(w, command == SW_SHOWMINIMIZED);
      break;
    case SW_SHOWMAXIMIZED: {
      // normalRect is saved only from the normal state, so maximizing a minimized window keeps the
      // earlier normal rectangle. A child fills its parent's client area, or an empty rectangle if
      // the parent is gone.
      if (!w->maximized && !w->minimized) w->normalRect = w->rect;
      w->maximized = true;
      w->minimized = false;
      RECT area = w->IsChild() ? RECT{0, 0, 0, 0} : WorkArea();
      if (w->IsChild()) {
        if (std::shared_ptr<Window> parent = Find(w->parent)) area = ClientRectOf(*parent);
      }
      SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      Show(w, true);
      break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      if (w->minimized || w->maximized) {
        // The flags are cleared before SetWindowPos so its normalRect update records the restored
        // rectangle.
        w->minimized = false;
        w->maximized = false;
        const RECT n = w->normalRect;
        const RECT before = w->rect;
        SetWindowPos(window, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // A minimised window kept its rectangle: its size is back all the same.
        const bool resized =
            before.right - before.left != n.right - n.left || before.bottom - before.top != n.bottom - n.top;
        // When the rectangle kept its size, WM_SIZE with SIZE_RESTORED and the client's right and
        // bottom is sent here.
        if (!resized && Find(window)) {
          const RECT client = ClientRectOf(*w);
          Deliver(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        }
      }
      Show(w, true);
      break;
    case SW_SHOW:
      Show(w, true);
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      Show(w, false);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  // Visible means the whole chain holds under VisibleChain, not only this window's WS_VISIBLE bit.
  return w && VisibleChain(*w) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  return w && w->maximized ? TRUE : FALSE;
}
