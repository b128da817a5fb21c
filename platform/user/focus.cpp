// Focus, activation, enabling, capture, the keyboard state, the pointer and cursor.
#include <algorithm>

#include "platform/user/queue.h"
#include "win/kernel.h"

namespace winplat::user {

// Moves the thread's keyboard focus to window, or clears it when window is null, and returns the
// focus held on entry. A non-null target first activates its top-level window. WM_ACTIVATE
// handlers may move focus or destroy the target, so the function checks again before going on.
HWND ChangeFocus(HWND window) {
  ThreadState& t = Thread();
  const HWND old = t.focus;
  if (window == old) return old;
  if (window) {
    const HWND top = TopLevelOf(window);
    if (top && t.active != top) Activate(top, WA_ACTIVE);
    // After activation the target may be gone, or a handler may already have focused it; either
    // way no focus messages go out.
    if (!Find(window) || t.focus == window) return old;
  }
  // Read again rather than reusing old, since activation may have changed t.focus.
  const HWND previous = t.focus;
  // Focus is recorded before WM_KILLFOCUS goes out, so the losing window already sees the new
  // holder.
  t.focus = window;
  if (std::shared_ptr<Window> p = Find(previous)) Deliver(p, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // If a WM_KILLFOCUS handler moved focus elsewhere, that move stands and this window gets no
  // WM_SETFOCUS.
  if (t.focus != window) return old;
  if (std::shared_ptr<Window> w = Find(window)) {
    Deliver(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    // FocusMovedInDialog runs only when the WM_SETFOCUS handler left the focus where it was set.
    if (t.focus == window) FocusMovedInDialog(window);
  }
  return old;
}

// Makes window the thread's active window and the manager's foreground window, and moves it to the
// front of the top-level list. It then sends WM_NCACTIVATE and WM_ACTIVATE to the old window
// (WA_INACTIVE, lParam the new one) and to the new window (how, lParam the old one). The high word
// of wParam is 1 for a minimized window, and a null window only deactivates.
void Activate(HWND window, WORD how) {
  ThreadState& t = Thread();
  const HWND old = t.active;
  if (window == old) return;
  // Set before any message, so a re-entrant call from a handler sees the change and the equality
  // check above stops it repeating.
  t.active = window;
  {
    // The manager lock covers only its own state and is released before any message is delivered.
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    m.foreground = window;
    if (window) {
      auto it = std::find(m.topLevel.begin(), m.topLevel.end(), window);
      if (it != m.topLevel.end()) {
        m.topLevel.erase(it);
        m.topLevel.insert(m.topLevel.begin(), window);
      }
    }
  }
  if (std::shared_ptr<Window> o = Find(old)) {
    Deliver(o, WM_NCACTIVATE, FALSE, 0);
    // The WM_NCACTIVATE handler may destroy the old window, so it is looked up again before
    // WM_ACTIVATE.
    if (Find(old))
      Deliver(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, o->minimized ? 1 : 0), reinterpret_cast<LPARAM>(window));
  }
  // If a handler activated another window meanwhile, this window gets no activation messages.
  if (t.active != window) return;
  if (std::shared_ptr<Window> w = Find(window)) {
    Deliver(w, WM_NCACTIVATE, TRUE, 0);
    if (Find(window) && t.active == window)
      Deliver(w, WM_ACTIVATE, MAKEWPARAM(how, w->minimized ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
}

}  // namespace winplat::user

using namespace winplat::user;

// Only a window of the calling thread may take focus; another thread's window fails with
// ERROR_ACCESS_DENIED.
HWND WINAPI SetFocus(HWND window) {
  if (window) {
    std::shared_ptr<Window> w = Require(window);
    if (!w) return nullptr;
    if (w->thread != std::this_thread::get_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  }
  return ChangeFocus(window);
}

HWND WINAPI GetFocus() { return Thread().focus; }

HWND WINAPI SetActiveWindow(HWND window) {
  if (window && !Require(window)) return nullptr;
  const HWND old = Thread().active;
  // Activation always goes to the top-level ancestor, and the return is the window that was active
  // before the call.
  Activate(window ? TopLevelOf(window) : nullptr, WA_ACTIVE);
  return old;
}

HWND WINAPI GetActiveWindow() { return Thread().active; }

BOOL WINAPI SetForegroundWindow(HWND window) {
  if (!Require(window)) return FALSE;
  Activate(TopLevelOf(window), WA_ACTIVE);
  return TRUE;
}

HWND WINAPI GetForegroundWindow() {
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  return m.foreground;
}

// Returns the previous disabled state, TRUE when the window was disabled; a call that changes
// nothing sends nothing. Disabling drops focus and capture held by the window or a descendant
// before WM_ENABLE goes out.
BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return FALSE;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    Deliver(w, WM_ENABLE, TRUE, 0);
    Invalidate(w, nullptr, true, false);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    ThreadState& t = Thread();
    // Losing focus sends WM_KILLFOCUS, whose handler may destroy the window; this is why WM_ENABLE
    // below is sent only after Find.
    if (t.focus && (t.focus == window || IsDescendant(window, t.focus))) ChangeFocus(nullptr);
    // Capture is cleared directly, without WM_CAPTURECHANGED.
    if (t.capture && (t.capture == window || IsDescendant(window, t.capture))) t.capture = nullptr;
    if (Find(window)) Deliver(w, WM_ENABLE, FALSE, 0);
    Invalidate(w, nullptr, true, false);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND WINAPI SetCapture(HWND window) {
  if (window && !Require(window)) return nullptr;
  ThreadState& t = Thread();
  const HWND old = t.capture;
  // Stored before WM_CAPTURECHANGED so the old holder's handler sees the new one; setting the same
  // window again sends nothing.
  t.capture = window;
  if (old && old != window)
    if (std::shared_ptr<Window> o = Find(old)) Deliver(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return old;
}

BOOL WINAPI ReleaseCapture() {
  ThreadState& t = Thread();
  const HWND old = t.capture;
  t.capture = nullptr;
  if (std::shared_ptr<Window> o = Find(old)) Deliver(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() { return Thread().capture; }

// Each key byte keeps the down state in bit 7 and the toggle in bit 0. The down bit becomes a
// negative SHORT and the toggle stays the low bit, so a byte of 0x81 gives 0xFF81.
SHORT WINAPI GetKeyState(int key) {
  const BYTE state = Thread().keys[key & 0xFF];
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 0x01));
}

// Reports only the down bit, as 0x8000, read from the same per-thread table.
SHORT WINAPI GetAsyncKeyState(int key) {
  const BYTE state = Thread().keys[key & 0xFF];
  return static_cast<SHORT>((state & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *point = Thread().cursorPos;
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  ThreadState& t = Thread();
  HCURSOR old = t.cursor;
  t.cursor = cursor;
  return old;
}

HCURSOR WINAPI GetCursor() { return Thread().cursor; }

// TME_CANCEL with TME_LEAVE clears the window's leave tracking. TME_LEAVE alone arms it when the
// thread's hover window is this one, and otherwise posts WM_MOUSELEAVE at once.
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Window> w = Require(track->hwndTrack);
  if (!w) return FALSE;
  if (track->dwFlags & TME_CANCEL) {
    if (track->dwFlags & TME_LEAVE) w->trackLeave = false;
    return TRUE;
  }
  if (track->dwFlags & TME_LEAVE) {
    ThreadState& t = Thread();
    if (t.hover == track->hwndTrack) {
      w->trackLeave = true;
    } else {
      // The pointer is elsewhere already: the leave comes at once.
      PostMessageA(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    }
  }
  return TRUE;
}
