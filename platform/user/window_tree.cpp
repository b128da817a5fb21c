// The window tree: parents, owners, siblings in z-order, look-ups by id, class, text.
#include <algorithm>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/ini.h"

using namespace winplat::user;

namespace {

// The siblings of a window in z-order: its parent's children, or the top-level windows.
std::vector<HWND> Siblings(const Window& w) {
  if (w.IsChild()) {
    std::shared_ptr<Window> parent = Find(w.parent);
    // A child whose parent is gone has no siblings. The list returned is a copy, so callers can
    // search it without the lock.
    return parent ? parent->children : std::vector<HWND>();
  }
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  return m.topLevel;
}

void Walk(HWND parent, WNDENUMPROC callback, LPARAM lParam, bool* go) {
  std::shared_ptr<Window> p = Find(parent);
  if (!p) return;
  // A copy is walked, and windows no longer found are skipped, because the callback may destroy
  // windows. Descendants come depth-first, each right after its parent.
  std::vector<HWND> children = p->children;
  for (HWND child : children) {
    if (!*go) return;
    if (!Find(child)) continue;
    // A callback answering FALSE clears the shared flag, which stops every level of the recursion,
    // not just this one.
    if (!callback(child, lParam)) {
      *go = false;
      return;
    }
    Walk(child, callback, lParam, go);
  }
}

}  // namespace

HWND WINAPI GetParent(HWND window) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return nullptr;
  if (w->IsChild()) return w->parent;
  if ((w->style & WS_POPUP) && w->owner) return w->owner;
  // The last error is cleared, so a caller can tell a window with no parent from a bad handle,
  // which Require reports.
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

HWND WINAPI GetWindow(HWND window, UINT command) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return nullptr;
  switch (command) {
    case GW_CHILD:
      return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
      return w->IsChild() ? nullptr : w->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      std::vector<HWND> siblings = Siblings(*w);
      if (siblings.empty()) return nullptr;
      if (command == GW_HWNDFIRST) return siblings.front();
      if (command == GW_HWNDLAST) return siblings.back();
      // The front of the list is the top of the z-order, so with siblings {A, B, C} the next
      // window of B is C, and the previous window of A is null. A window missing from its own
      // sibling list also gives null.
      auto it = std::find(siblings.begin(), siblings.end(), window);
      if (it == siblings.end()) return nullptr;
      if (command == GW_HWNDNEXT) return ++it == siblings.end() ? nullptr : *it;
      return it == siblings.begin() ? nullptr : *--it;
    }
    case GW_ENABLEDPOPUP:
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      // A top-level window's parent is the fixed desktop handle.
      return w->IsChild() ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      return TopLevelOf(window);
    case GA_ROOTOWNER: {
      HWND root = TopLevelOf(window);
      std::shared_ptr<Window> r = Find(root);
      // The climb follows owners from the root until an owner is no longer found.
      while (r && r->owner) {
        std::shared_ptr<Window> owner = Find(r->owner);
        if (!owner) break;
        r = owner;
      }
      return r ? r->handle : nullptr;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetTopWindow(HWND window) {
  if (!window) {
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // A null window asks for the topmost top-level window.
    return m.topLevel.empty() ? nullptr : m.topLevel.front();
  }
  return GetWindow(window, GW_CHILD);
}

// The desktop is no window of the layer: a fixed handle that no window call accepts.
HWND WINAPI GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10008)); }

BOOL WINAPI IsChild(HWND parent, HWND window) { return IsDescendant(parent, window) ? TRUE : FALSE; }

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  std::shared_ptr<Window> d = Require(dialog);
  if (!d) return nullptr;
  // Only direct children are searched, in z-order; the first whose id, truncated to int, matches
  // wins.
  for (HWND child : d->children) {
    std::shared_ptr<Window> c = Find(child);
    if (c && static_cast<int>(c->id) == id) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

HWND WINAPI FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR windowName) {
  std::vector<HWND> candidates;
  if (parent) {
    std::shared_ptr<Window> p = Require(parent);
    if (!p) return nullptr;
    candidates = p->children;
  } else {
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    candidates = m.topLevel;
  }
  auto it = candidates.begin();
  if (after) {
    // The search starts just after `after`, which must be among the candidates; otherwise the call
    // fails with ERROR_INVALID_WINDOW_HANDLE.
    it = std::find(candidates.begin(), candidates.end(), after);
    if (it == candidates.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    ++it;
  }
  std::shared_ptr<WindowClass> wanted;
  if (className) {
    // The class is looked up once, and windows are then compared by class name without regard to
    // case; an unknown class fails before any window is examined.
    wanted = FindClass(className);
    if (!wanted) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
  }
  for (; it != candidates.end(); ++it) {
    std::shared_ptr<Window> c = Find(*it);
    if (!c) continue;
    if (wanted && !winplat::EqualNoCase(c->cls->name, wanted->name)) continue;
    // Window names must match exactly, case included, against the ANSI text.
    if (windowName && c->text != windowName) continue;
    return *it;
  }
  // The last error is cleared when nothing matches, so a caller can tell no match from a failure.
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool go = true;
  if (parent) {
    if (!Require(parent)) return FALSE;
    Walk(parent, callback, lParam, &go);
  } else {
    // With no parent, every window from AllWindows is offered in turn; windows destroyed meanwhile
    // are skipped. TRUE is returned even when the callback stops the walk.
    for (HWND window : AllWindows()) {
      if (!Find(window)) continue;
      if (!callback(window, lParam)) break;
    }
  }
  return TRUE;
}
