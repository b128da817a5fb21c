// Which window the pointer is over: top-level windows in z-order, then their children
// in z-order; a disabled child or one answering HTTRANSPARENT lets the point through
// to what lies under it.
#include <optional>

#include "platform/user/frame.h"
#include "platform/user/queue.h"

namespace winplat::user {

namespace {

bool Contains(const Window& w, POINT screen) {
  const POINT origin = WindowOrigin(w);
  return screen.x >= origin.x && screen.x < origin.x + w.Width() && screen.y >= origin.y &&
         screen.y < origin.y + w.Height();
}

bool InClient(const Window& w, POINT screen) {
  const POINT origin = ClientOrigin(w);
  const RECT client = ClientRectOf(w);
  return screen.x >= origin.x && screen.x < origin.x + client.right && screen.y >= origin.y &&
         screen.y < origin.y + client.bottom;
}

// The window under the point within `w`, or nothing when `w` lets it through.
std::optional<HWND> Descend(const std::shared_ptr<Window>& w, POINT screen, LRESULT* hit) {
  if (InClient(*w, screen)) {
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
      std::shared_ptr<Window> c = Find(child);
      if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED) || !Contains(*c, screen)) continue;
      if (std::optional<HWND> found = Descend(c, screen, hit)) return found;
    }
  }
  const LRESULT code = Deliver(w, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (code == HTTRANSPARENT) return std::nullopt;
  *hit = code;
  return w->handle;
}

}  // namespace

HWND MouseTarget(POINT screen, LRESULT* hit) {
  std::vector<HWND> top;
  {
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    top = m.topLevel;
  }
  for (HWND window : top) {
    std::shared_ptr<Window> w = Find(window);
    if (!w || !(w->style & WS_VISIBLE) || !Contains(*w, screen)) continue;
    if (w->thread != std::this_thread::get_id()) continue;
    if (w->style & WS_DISABLED) return nullptr;
    *hit = HTCLIENT;
    std::optional<HWND> found = Descend(w, screen, hit);
    return found ? *found : nullptr;
  }
  return nullptr;
}

}  // namespace winplat::user

HWND WINAPI WindowFromPoint(POINT point) {
  LRESULT hit = HTNOWHERE;
  return winplat::user::MouseTarget(point, &hit);
}
