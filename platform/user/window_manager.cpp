// The window manager's tables, per-thread state and geometry helpers.
#include "platform/user/window_manager.h"

#include <cstdio>
#include <cstdlib>

#include "win/kernel.h"
#include "winplat/machine.h"

namespace winplat::user {

// The manager is created on first use, and its reset is registered then, once.
Manager& Mgr() {
  // Never destroyed: product statics may destroy windows after main returns.
  static Manager* const manager = [] {
    auto* m = new Manager;
    // The reset empties every table and restores the same starting handle and atom values as the
    // Manager initializers, so keep the two in step.
    RegisterReset("user-windows", [m] {
      std::lock_guard<std::recursive_mutex> guard(m->lock);
      m->windows.clear();
      m->topLevel.clear();
      m->nextHandle = 0x10010;
      m->classes.clear();
      m->nextAtom = 0xC000;
      m->threads.clear();
      m->foreground = nullptr;
      m->activity = 0;
    });
    return m;
  }();
  return *manager;
}

ThreadState& Thread() {
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  // A thread's state is created at its first request, under the manager lock, and kept in the map
  // by thread id.
  std::shared_ptr<ThreadState>& state = m.threads[std::this_thread::get_id()];
  if (!state) state = std::make_shared<ThreadState>();
  return *state;
}

std::shared_ptr<Window> Find(HWND window) {
  // A null handle returns at once without taking the lock; otherwise the handle's integer value is
  // the key in the windows map.
  if (!window) return nullptr;
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  auto it = m.windows.find(reinterpret_cast<uintptr_t>(window));
  return it == m.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> Require(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

namespace {

void AddTree(HWND window, std::vector<HWND>* out) {
  std::shared_ptr<Window> w = Find(window);
  if (!w) return;
  out->push_back(window);
  // The children are copied before the recursion, so the loop walks a fixed list; a child that is
  // no longer found is skipped together with its subtree.
  std::vector<HWND> children = w->children;
  for (HWND child : children) AddTree(child, out);
}

}  // namespace

std::vector<HWND> AllWindows() {
  std::vector<HWND> top;
  {
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // The top-level list is copied under the lock, and the tree is walked after the guard is
    // released. The result is depth-first, each window directly before its descendants.
    top = m.topLevel;
  }
  std::vector<HWND> out;
  for (HWND window : top) AddTree(window, &out);
  return out;
}

void CountActivity() {
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  // Reads made while the testing API observes do not count, so they cannot make the program look
  // busy to the idle test.
  if (!m.observing) ++m.activity;
}

LRESULT Deliver(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window->thread != std::this_thread::get_id()) {
    std::fprintf(stderr, "winplat: a message to window %p of another thread; cross-thread sends are not supported\n",
                 static_cast<void*>(window->handle));
    std::abort();
  }
  // Activity is counted before the null-procedure check, so a send to a window with no procedure
  // still counts and returns 0.
  CountActivity();
  WNDPROC proc = window->proc;
  if (!proc) return 0;
  return proc(window->handle, message, wParam, lParam);
}

RECT FrameInsets(DWORD style, DWORD exStyle, bool vscroll, bool hscroll) {
  RECT insets{};
  int border = 0;
  // One border width is chosen, WS_THICKFRAME first; WS_CAPTION includes WS_DLGFRAME, so a
  // captioned window without a thick frame gets the dialog-frame width. The horizontal metrics are
  // used on all four sides.
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) border += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) border += GetSystemMetrics(SM_CXBORDER);
  insets = {border, border, border, border};
  // Both WS_CAPTION bits are needed; a style with only WS_BORDER or only WS_DLGFRAME gets no
  // caption. For example, if SM_CXFRAME gave 4 and SM_CYCAPTION gave 23, an overlapped window with
  // a thick frame would get insets {4, 27, 4, 4}.
  if ((style & WS_CAPTION) == WS_CAPTION)
    insets.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (vscroll) insets.right += GetSystemMetrics(SM_CXVSCROLL);
  if (hscroll) insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return insets;
}

POINT WindowOrigin(const Window& window) {
  POINT origin{window.rect.left, window.rect.top};
  // A child's rect is in its parent's client coordinates, so the parent's client origin is added,
  // recursing through ClientOrigin up to the top level. A parent at (100, 50) with client offset
  // (4, 27) puts a child at (10, 5) at (114, 82). A missing parent leaves the rect as it is.
  if (window.IsChild()) {
    if (std::shared_ptr<Window> parent = Find(window.parent)) {
      POINT base = ClientOrigin(*parent);
      origin.x += base.x;
      origin.y += base.y;
    }
  }
  return origin;
}

POINT ClientOrigin(const Window& window) {
  POINT origin = WindowOrigin(window);
  origin.x += window.client.left;
  origin.y += window.client.top;
  return origin;
}

RECT ClientRectOf(const Window& window) {
  RECT r{0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top};
  // A client area narrower than nothing is clamped to zero width or height.
  if (r.right < 0) r.right = 0;
  if (r.bottom < 0) r.bottom = 0;
  return r;
}

void RecalcClient(const std::shared_ptr<Window>& window) {
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = {0, 0, window->Width(), window->Height()};
  // The rectangle starts as the whole window at (0, 0), and the procedure shrinks it in place. A
  // window without a procedure keeps its whole rectangle as the client area.
  Deliver(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
  RECT client = params.rgrc[0];
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  window->client = client;
}

HWND TopLevelOf(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  // The climb follows parents only; if a parent is gone, the last child found is returned, and an
  // unknown handle gives null.
  while (w && w->IsChild()) {
    std::shared_ptr<Window> parent = Find(w->parent);
    if (!parent) break;
    w = parent;
  }
  return w ? w->handle : nullptr;
}

bool IsDescendant(HWND ancestor, HWND window) {
  std::shared_ptr<Window> w = Find(window);
  while (w && w->IsChild()) {
    // Only parents are followed, never owners. A window is not its own descendant, because the
    // comparison is against each parent.
    if (w->parent == ancestor) return true;
    w = Find(w->parent);
  }
  return false;
}

bool VisibleChain(const Window& window) {
  if (!(window.style & WS_VISIBLE)) return false;
  if (!window.IsChild()) return true;
  std::shared_ptr<Window> parent = Find(window.parent);
  // A missing parent makes the window count as hidden.
  return parent && VisibleChain(*parent);
}

bool EnabledChain(const Window& window) {
  if (window.style & WS_DISABLED) return false;
  if (!window.IsChild()) return true;
  std::shared_ptr<Window> parent = Find(window.parent);
  // A missing parent, unlike in VisibleChain, counts as enabled.
  return !parent || EnabledChain(*parent);
}

void ForgetWindow(HWND window) {
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  if (m.foreground == window) m.foreground = nullptr;
  // Every thread's state is cleared, not just the window's own thread's, along with the foreground
  // window. The timers are rebuilt without this window's entries.
  for (auto& entry : m.threads) {
    ThreadState& t = *entry.second;
    if (t.focus == window) t.focus = nullptr;
    if (t.active == window) t.active = nullptr;
    if (t.capture == window) t.capture = nullptr;
    if (t.hover == window) t.hover = nullptr;
    if (t.scrollTrack.window == window) t.scrollTrack = {};
    std::vector<Timer> kept;
    for (const Timer& timer : t.timers)
      if (timer.window != window) kept.push_back(timer);
    t.timers.swap(kept);
  }
}

std::string ToAnsi(const WString& text) {
  if (text.empty()) return "";
  // The first call asks only for the size; a size of 0 means failure and gives an empty string.
  // The explicit lengths mean no terminator is written or counted.
  int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

WString FromAnsi(const std::string& text) {
  if (text.empty()) return WString();
  // This is the same two-call pattern as ToAnsi; a failed conversion yields an empty string.
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  WString out(static_cast<size_t>(size > 0 ? size : 0), u'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace winplat::user
