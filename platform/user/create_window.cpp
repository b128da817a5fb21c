// CreateWindowExA and DestroyWindow.
#include <algorithm>
#include <exception>
#include <functional>

#include "platform/user/window_manager.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat::user {

namespace {

// Takes a window out of every table; its handle is never given out again.
void Remove(const std::shared_ptr<Window>& w) {
  // Only the table erase, the top-level list and the class count change under the manager lock;
  // the parent's child list is edited after the lock is released.
  Manager& m = Mgr();
  {
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    m.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
    auto top = std::find(m.topLevel.begin(), m.topLevel.end(), w->handle);
    if (top != m.topLevel.end()) m.topLevel.erase(top);
    if (w->cls) --w->cls->windows;
  }
  // The parent is still in the table here during a teardown, because SendNcDestroy removes
  // children before their parent.
  if (std::shared_ptr<Window> parent = Find(w->parent)) {
    auto it = std::find(parent->children.begin(), parent->children.end(), w->handle);
    if (it != parent->children.end()) parent->children.erase(it);
  }
  ForgetWindow(w->handle);
}

// The whole subtree is marked before any message, so a DestroyWindow that a procedure calls during
// the teardown returns at once instead of starting a second one.
void MarkDestroying(const std::shared_ptr<Window>& w) {
  w->destroying = true;
  for (HWND child : w->children)
    if (std::shared_ptr<Window> c = Find(child)) MarkDestroying(c);
}

// Runs a step of a teardown that must go on when a procedure throws: the first
// exception is kept for the caller, later ones are dropped.
template <class Step>
void Continue(std::exception_ptr& first, Step step) {
  try {
    step();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
}

// WM_DESTROY: the window first, then its children.
void SendDestroy(const std::shared_ptr<Window>& w, std::exception_ptr& first) {
  Continue(first, [&] { Deliver(w, WM_DESTROY, 0, 0); });
  // A copy, because a procedure may add or remove children while the loop runs.
  std::vector<HWND> children = w->children;
  for (HWND child : children)
    if (std::shared_ptr<Window> c = Find(child)) SendDestroy(c, first);
}

// WM_NCDESTROY: the children first, the window last; each leaves the tables after
// its message, even when its procedure throws.
void SendNcDestroy(const std::shared_ptr<Window>& w, std::exception_ptr& first) {
  std::vector<HWND> children = w->children;
  for (HWND child : children)
    if (std::shared_ptr<Window> c = Find(child)) SendNcDestroy(c, first);
  // Comes after every child has left the tables. Remove still runs when Deliver throws, because
  // Continue catches the exception.
  Continue(first, [&] { Deliver(w, WM_NCDESTROY, 0, 0); });
  Remove(w);
}

// A window whose creation an exception cut short: destroyed (only WM_NCDESTROY when
// WM_NCCREATE never succeeded) and out of the tables whatever its procedure does.
void Discard(const std::shared_ptr<Window>& w, bool ncCreated) {
  std::exception_ptr ignored;
  // A procedure may already have destroyed the window before throwing.
  if (!Find(w->handle)) return;
  if (ncCreated) {
    // After a successful WM_NCCREATE the full destroy sequence runs; its rethrown exception is
    // caught here and dropped.
    Continue(ignored, [&] { DestroyWindow(w->handle); });
  } else {
    w->destroying = true;
    SendNcDestroy(w, ignored);
  }
  // Whatever the teardown did, the window ends out of the tables.
  if (Find(w->handle)) Remove(w);
}

// The messages of creation, from WM_GETMINMAXINFO to the showing.
HWND FinishCreation(const std::shared_ptr<Window>& w, CREATESTRUCTA& cs, DWORD style,
                    const std::function<void(const std::shared_ptr<Window>&)>& prepare, bool* ncCreated) {
  // The handle is kept so that Find can tell, after each message, whether a procedure destroyed
  // the window.
  const HWND handle = w->handle;
  const bool child = (style & WS_CHILD) != 0;
  // Runs before any message, so what it sets is seen by every message of creation.
  if (prepare) prepare(w);
  // Only top-level windows get WM_GETMINMAXINFO at creation, and its answer is not used.
  if (!child) {
    MINMAXINFO info{};
    Deliver(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  }
  // A zero answer to WM_NCCREATE refuses the window.
  if (!Deliver(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // Refused: only WM_NCDESTROY follows.
    if (Find(handle)) {
      w->destroying = true;
      // Remove runs in the destructor, so the window leaves the tables even when the WM_NCDESTROY
      // procedure throws; the exception still reaches the caller.
      struct Remover {
        std::shared_ptr<Window> w;
        ~Remover() { Remove(w); }
      } remover{w};
      Deliver(w, WM_NCDESTROY, 0, 0);
    }
    return nullptr;
  }
  *ncCreated = true;
  // The client area is computed before WM_CREATE, so that handler sees its final size.
  RecalcClient(w);
  // An answer of -1 to WM_CREATE runs the full destroy sequence and the call returns null.
  if (Deliver(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // Each Find recheck covers a procedure that destroyed the window from within the message just
  // sent.
  if (!Find(handle)) return nullptr;
  w->created = true;
  const RECT client = ClientRectOf(*w);
  Deliver(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  // Carries the client origin: the window's left plus the client's left offset. For example, 22
  // plus 4 gives x 26.
  Deliver(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if (!Find(handle)) return nullptr;
  // WS_VISIBLE was left out of the stored style, so the window becomes visible only here, after
  // the creation messages.
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return Find(handle) ? handle : nullptr;
}

// Children default to 0,0; top-level windows to the profile values, 22 when these are not set.
POINT DefaultPosition(bool child) {
  if (child) return {0, 0};
  return {static_cast<LONG>(ProfileNumber("metrics", "defaultx", 22)),
          static_cast<LONG>(ProfileNumber("metrics", "defaulty", 22))};
}

}  // namespace

}  // namespace winplat::user

using namespace winplat::user;

HWND winplat::user::CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                                     const std::function<void(const std::shared_ptr<Window>&)>& prepare) {
  // Every early failure sets the last error and returns null before anything is allocated or any
  // message is sent.
  std::shared_ptr<WindowClass> cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  std::shared_ptr<Window> parentWindow;
  if (parent) {
    parentWindow = Require(parent);
    if (!parentWindow) return nullptr;
  } else if (child) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  // The check by name can fail the call with its own error code. An atom class name has no string,
  // so it is passed as empty.
  if (auto code = winplat::Faults().Check("CreateWindowExA", IS_INTRESOURCE(className) ? "" : className)) {
    SetLastError(*code);
    return nullptr;
  }
  // Overlapped means neither WS_CHILD nor WS_POPUP.
  if (!child && !(style & WS_POPUP)) {
    // Overlapped: a caption and a border.
    style |= WS_CLIPSIBLINGS | WS_CAPTION;
    exStyle |= WS_EX_WINDOWEDGE;
  }
  const POINT position = DefaultPosition(child);
  // For a top-level window, y follows x to the default: x = CW_USEDEFAULT with y = 100 gives
  // (22,22). A child keeps y = 100 and gets (0,100).
  if (x == CW_USEDEFAULT) {
    x = position.x;
    if (y == CW_USEDEFAULT || !child) y = position.y;
  }
  // height is replaced whenever width is CW_USEDEFAULT, whatever its own value. A child gets 0 by
  // 0; a top-level window gets the profile size, 640 by 480 when this is not set.
  if (width == CW_USEDEFAULT) {
    width = child ? 0 : static_cast<int>(winplat::ProfileNumber("metrics", "defaultwidth", 640));
    height = child ? 0 : static_cast<int>(winplat::ProfileNumber("metrics", "defaultheight", 480));
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;

  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->instance = instance;
  w->thread = std::this_thread::get_id();
  w->rect = {x, y, x + width, y + height};
  w->normalRect = w->rect;
  w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
  // Only a child gets a parent. A top-level window given a parent handle is owned by that handle's
  // top-level window instead.
  if (child)
    w->parent = parent;
  else if (parent)
    w->owner = TopLevelOf(parent);
  // For a child, the menu argument carries its control id.
  if (child) w->id = reinterpret_cast<LONG_PTR>(menu);
  {
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // Handles come from a counter that steps by 2. New top-level windows go to the front of the
    // list.
    w->handle = reinterpret_cast<HWND>(m.nextHandle);
    m.nextHandle += 2;
    m.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
    ++cls->windows;
    if (!child) m.topLevel.insert(m.topLevel.begin(), w->handle);
  }
  if (child) parentWindow->children.push_back(w->handle);

  // cs carries the adjusted style with WS_VISIBLE still in it.
  CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   windowName, className, exStyle};
  // Tells Discard whether WM_NCCREATE succeeded, which picks between the full destroy and a bare
  // WM_NCDESTROY.
  bool ncCreated = false;
  try {
    return FinishCreation(w, cs, style, prepare, &ncCreated);
  } catch (...) {
    Discard(w, ncCreated);
    throw;
  }
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowWith(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param,
                          nullptr);
}

BOOL WINAPI DestroyWindow(HWND window) {
  // Only the thread that created the window may destroy it.
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  if (w->thread != std::this_thread::get_id()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A nested or repeated call during a teardown succeeds without doing anything.
  if (w->destroying) return TRUE;
  MarkDestroying(w);
  // A procedure that throws does not stop the teardown: every window of the tree
  // leaves the tables, then the first exception goes on to the caller.
  std::exception_ptr first;
  // Owned windows go first.
  for (HWND other : AllWindows()) {
    // Each owned top-level window not already being destroyed goes first, with its own owned
    // windows. Find is checked again because an earlier destroy may have removed it.
    std::shared_ptr<Window> o = Find(other);
    if (o && !o->IsChild() && o->owner == window && !o->destroying) Continue(first, [&] { DestroyWindow(other); });
  }
  // Read before the teardown can change activation.
  const bool wasActive = Thread().active == window;
  Uncover(*w, w->rect, nullptr);
  w->style &= ~WS_VISIBLE;
  ThreadState& t = Thread();
  // Focus and capture held by the window or any of its descendants are cleared.
  if (t.focus && (t.focus == window || IsDescendant(window, t.focus))) t.focus = nullptr;
  if (t.capture && (t.capture == window || IsDescendant(window, t.capture))) t.capture = nullptr;
  // Activation passes to the owner only when the owner is visible and its enabled chain holds.
  if (wasActive) {
    t.active = nullptr;
    std::shared_ptr<Window> owner = Find(w->owner);
    if (owner && EnabledChain(*owner) && (owner->style & WS_VISIBLE))
      Continue(first, [&] { Activate(owner->handle, WA_ACTIVE); });
  }
  // All WM_DESTROY go out top-down before any WM_NCDESTROY goes out bottom-up.
  SendDestroy(w, first);
  SendNcDestroy(w, first);
  // The first exception reaches the caller only after every window of the tree has left the
  // tables.
  if (first) std::rethrow_exception(first);
  return TRUE;
}
