// Sending, posting, the message queue and its loop functions.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/user/frame.h"
#include "platform/user/keyboard.h"
#include "platform/user/queue.h"
#include "win/kernel.h"
#include "win/user_broadcast.h"
#include "winplat/clock.h"
#include "winplat/transcript.h"

namespace winplat::user {

namespace {

bool InRange(UINT message, UINT first, UINT last) {
  // A range of 0 to 0 takes every message.
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool MatchesWindow(HWND window, HWND filter) {
  if (!filter) return true;
  // -1 matches only messages with no window, that is thread messages; any other filter matches
  // itself and the windows IsDescendant(filter, window) accepts.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return window == nullptr;
  return window == filter || IsDescendant(filter, window);
}

// The window a keyboard message goes to: the focus, else the active window.
HWND KeyboardTarget() {
  ThreadState& t = Thread();
  return t.focus ? t.focus : t.active;
}

void ApplyKey(const QueuedMessage& q) {
  ThreadState& t = Thread();
  const UINT key = static_cast<UINT>(q.msg.wParam) & 0xFF;
  if (q.keyDown == 1) {
    // A press sets the down bit 0x80 and flips the toggle bit 0x01; a release clears only the down
    // bit. Example from 0x00: press 0x81, release 0x01, press 0x80, release 0x00.
    t.keys[key] = static_cast<BYTE>((t.keys[key] | 0x80) ^ 0x01);
  } else if (q.keyDown == 2) {
    t.keys[key] = static_cast<BYTE>(t.keys[key] & ~0x80);
  }
}

WPARAM MouseKeys() {
  ThreadState& t = Thread();
  // Built from the thread's key state when the message is taken, so a button pressed by this very
  // message is already included.
  WPARAM keys = 0;
  if (t.keys[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
  if (t.keys[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
  if (t.keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
  if (t.keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
  return keys;
}

// Turns a queued mouse message into the message its target gets (client or frame),
// sending WM_SETCURSOR and WM_MOUSEACTIVATE on the way when `remove`; false when it
// goes nowhere or activation ate it.
bool ResolveMouse(QueuedMessage& q, bool remove) {
  ThreadState& t = Thread();
  const POINT screen = q.msg.pt;
  LRESULT hit = HTCLIENT;
  // With capture the captured window gets everything and hit stays HTCLIENT, so coordinates come
  // out client-relative.
  HWND target = t.capture;
  if (!target) target = MouseTarget(screen, &hit);
  if (!target) return false;
  std::shared_ptr<Window> w = Find(target);
  if (!w) return false;
  // A second press is a double click only for classes that ask for one.
  if (q.msg.message == WM_LBUTTONDBLCLK && (hit == HTCLIENT || t.capture) && !(w->cls && (w->cls->style & CS_DBLCLKS)))
    q.msg.message = WM_LBUTTONDOWN;
  const UINT message = q.msg.message;
  if (remove) {
    // Button bits are set before any sending, so WM_MOUSEACTIVATE handlers and this message's
    // MouseKeys already see the button down.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
      t.keys[message == WM_RBUTTONDOWN ? VK_RBUTTON : VK_LBUTTON] |= 0x80;
      HWND top = TopLevelOf(target);
      if (top && t.active != top) {
        LRESULT answer = Deliver(w, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, message));
        // Find(top) is checked again because WM_MOUSEACTIVATE may have destroyed the window;
        // MA_NOACTIVATE skips activation but still lets the click through.
        if (answer != MA_NOACTIVATE && Find(top)) Activate(top, WA_CLICKACTIVE);
        if (answer == MA_ACTIVATEANDEAT) return false;
      }
    }
    if (message == WM_LBUTTONUP) t.keys[VK_LBUTTON] &= static_cast<BYTE>(~0x80);
    if (message == WM_RBUTTONUP) t.keys[VK_RBUTTON] &= static_cast<BYTE>(~0x80);
    // The sends above can destroy the target; a vanished target drops the message.
    if (!Find(target)) return false;
    // WM_SETCURSOR is sent only when no window holds capture.
    if (!t.capture) Deliver(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
    t.cursorPos = screen;
    // On entering a new window, the old hover window gets one queued WM_MOUSELEAVE if it asked for
    // one, and its request is cleared, so it must ask again for the next leave.
    if (message == WM_MOUSEMOVE && t.hover != target) {
      if (std::shared_ptr<Window> old = Find(t.hover)) {
        if (old->trackLeave) {
          old->trackLeave = false;
          QueuedMessage leave;
          leave.msg = {old->handle, WM_MOUSELEAVE, 0, 0, 0, screen};
          t.queue.push_back(leave);
        }
      }
      t.hover = target;
    }
    if (!Find(target)) return false;
  }
  q.msg.hwnd = target;
  if (hit == HTCLIENT || t.capture) {
    POINT client = screen;
    ScreenToClient(target, &client);
    q.msg.lParam = MAKELPARAM(client.x, client.y);
    q.msg.wParam = MouseKeys();
  } else {
    // Non-client messages keep their offset from the move message: WM_LBUTTONDOWN (0x201) becomes
    // WM_NCLBUTTONDOWN (0xA1); wParam carries the hit code and lParam stays in screen coordinates.
    q.msg.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    q.msg.wParam = static_cast<WPARAM>(hit);
    q.msg.lParam = MAKELPARAM(screen.x, screen.y);
  }
  return true;
}

bool TakeQueued(MSG* message, HWND filter, UINT first, UINT last, bool remove, bool input) {
  ThreadState& t = Thread();
  for (size_t i = 0; i < t.queue.size(); ++i) {
    // q is a copy, so targets and mouse resolution worked out while peeking never change the
    // stored message.
    QueuedMessage q = t.queue[i];
    // input selects the input routes (keyboard, mouse, wheel) or the posted one; TakeMessage asks
    // for posted messages first.
    if ((q.route != QueuedMessage::Posted) != input) continue;
    if (q.route == QueuedMessage::Wheel) {
      // Wheel messages go to the keyboard target, like keys, with the current mouse keys in the
      // low word; without a target they are dropped on removal.
      q.msg.hwnd = KeyboardTarget();
      q.msg.wParam = MAKEWPARAM(MouseKeys(), HIWORD(q.msg.wParam));
      if (!q.msg.hwnd) {
        // i-- keeps the index on the element that moved into slot i; from 0 the unsigned wrap and
        // the loop's ++i bring it back to 0.
        if (remove) t.queue.erase(t.queue.begin() + static_cast<long>(i--));
        continue;
      }
    } else if (q.route == QueuedMessage::Keyboard) {
      q.msg.hwnd = KeyboardTarget();
      if (!q.msg.hwnd) {
        // No window takes keys: the key still changes the keyboard's state.
        if (remove) {
          t.queue.erase(t.queue.begin() + static_cast<long>(i--));
          ApplyKey(q);
        }
        continue;
      }
    } else if (q.route == QueuedMessage::Mouse) {
      // Peeking resolves without side effects; a message that goes nowhere is dropped on removal.
      if (!ResolveMouse(q, false)) {
        if (remove) t.queue.erase(t.queue.begin() + static_cast<long>(i--));
        continue;
      }
    }
    // The filter applies to the resolved message and window, so a key is matched against the focus
    // window it will reach.
    if (!InRange(q.msg.message, first, last) || !MatchesWindow(q.msg.hwnd, filter)) continue;
    if (remove) {
      QueuedMessage taken = t.queue[i];
      t.queue.erase(t.queue.begin() + static_cast<long>(i));
      if (q.route == QueuedMessage::Keyboard) ApplyKey(q);
      if (q.route == QueuedMessage::Mouse) {
        // Resolution is redone from the stored message with remove set, so activation, cursor and
        // button state change only when the message is really taken.
        q = taken;
        // When resolution drops it or ContinueScrollTrack consumes it, the message is already
        // erased; --i lets the search go on at the element now in that slot.
        if (!ResolveMouse(q, true) || ContinueScrollTrack(q.msg)) {
          --i;
          continue;
        }
      }
    }
    // The time is stamped when the message is taken, not when it was posted.
    q.msg.time = static_cast<DWORD>(NowMs());
    *message = q.msg;
    return true;
  }
  return false;
}

bool TakePaint(MSG* message, HWND filter) {
  for (HWND window : AllWindows()) {
    std::shared_ptr<Window> w = Find(window);
    // Paint messages are made, not queued: the first window in AllWindows order that belongs to
    // this thread, needs painting, passes VisibleChain and matches the filter; nothing is cleared
    // here, so it comes again until validated.
    if (!w || !w->needsPaint || w->thread != std::this_thread::get_id()) continue;
    if (!VisibleChain(*w)) continue;
    if (!MatchesWindow(window, filter)) continue;
    *message = MSG{window, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), Thread().cursorPos};
    return true;
  }
  return false;
}

bool TakeTimer(MSG* message, HWND filter, bool remove) {
  ThreadState& t = Thread();
  const uint64_t now = NowMs();
  for (Timer& timer : t.timers) {
    // The first due timer in list order wins; removal schedules it elapse after now, while peeking
    // leaves it due.
    if (timer.due > now) continue;
    if (!MatchesWindow(timer.window, filter)) continue;
    *message = MSG{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), static_cast<DWORD>(now),
                   t.cursorPos};
    if (remove) timer.due = now + timer.elapse;
    return true;
  }
  return false;
}

}  // namespace

// File time counts 100 ns units, so dividing by 10000 gives milliseconds.
uint64_t NowMs() { return Clock().NowFileTime() / 10000; }

uint64_t NextTimerDue() {
  // 0 stands for no timer at all.
  uint64_t next = 0;
  for (const Timer& timer : Thread().timers)
    if (next == 0 || timer.due < next) next = timer.due;
  return next;
}

void PostInput(const QueuedMessage& input) {
  CountActivity();
  // Input goes to the end of the calling thread's queue, after anything posted before it.
  Thread().queue.push_back(input);
}

bool TakeMessage(MSG* message, HWND filter, UINT first, UINT last, bool remove, bool hooks) {
  ThreadState& t = Thread();
  // Sources in order: posted messages, then input, then quit, then paint, then timers; WM_QUIT
  // comes only when nothing queued matches and no window filter is set.
  bool found =
      TakeQueued(message, filter, first, last, remove, false) || TakeQueued(message, filter, first, last, remove, true);
  if (!found && t.quit && !filter) {
    *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(t.quitCode), 0, static_cast<DWORD>(NowMs()), t.cursorPos};
    // Peeking leaves the quit pending.
    if (remove) t.quit = false;
    return true;
  }
  if (!found && InRange(WM_PAINT, first, last)) found = TakePaint(message, filter);
  if (!found && InRange(WM_TIMER, first, last)) found = TakeTimer(message, filter, remove);
  if (!found) return false;
  if (remove) {
    // Only removal updates what GetMessageTime and GetMessagePos report.
    t.messageTime = message->time;
    t.messagePos = message->pt;
  }
  if (hooks) CallGetMessageHooks(message, remove ? PM_REMOVE : PM_NOREMOVE);
  return true;
}

}  // namespace winplat::user

using namespace winplat::user;

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> w = Require(window);
  if (!w) return 0;
  LRESULT result = Deliver(w, message, wParam, lParam);
  // A length of 0 would otherwise leave any earlier error set; clearing it lets callers tell empty
  // text from failure.
  if (message == WM_GETTEXTLENGTH && result == 0) SetLastError(ERROR_SUCCESS);
  return result;
}

LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  // Only SMTO_NORMAL is accepted; the timeout does not limit delivery to a single window.
  if (flags != SMTO_NORMAL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (window != HWND_BROADCAST) {
    std::shared_ptr<Window> w = Require(window);
    if (!w) return 0;
    LRESULT answer = Deliver(w, message, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return 1;
  }
  // Outside the program: the other programs' windows would get it; only the record
  // shows it. Windows of this thread get it at once.
  char head[64];
  // Example: WM_WININICHANGE (0x001A) with wParam 0, lParam "intl" and timeout 5000 records 0x001A
  // 0 "intl" 5000; other messages record lParam as a number.
  std::snprintf(head, sizeof head, "0x%04X %llu ", message, static_cast<unsigned long long>(wParam));
  std::string text = head;
  if (message == WM_WININICHANGE && lParam)
    text += "\"" + std::string(reinterpret_cast<const char*>(lParam)) + "\"";
  else
    text += std::to_string(static_cast<long long>(lParam));
  text += " " + std::to_string(timeout);
  winplat::Transcript().Append("Broadcast", text);
  // The top-level list is copied under the lock so delivery runs without holding it.
  std::vector<HWND> top;
  {
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    top = m.topLevel;
  }
  for (HWND t : top) {
    std::shared_ptr<Window> w = Find(t);
    if (w && w->thread == std::this_thread::get_id()) Deliver(w, message, wParam, lParam);
  }
  // Broadcasts always report 0 as the answer.
  if (result) *result = 0;
  return 1;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The broadcast handle posts a copy to each top-level window, whatever thread owns it.
  if (window == reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFFFF))) {
    Manager& m = Mgr();
    std::vector<HWND> top;
    {
      std::lock_guard<std::recursive_mutex> guard(m.lock);
      top = m.topLevel;
    }
    for (HWND t : top) PostMessageA(t, message, wParam, lParam);
    return TRUE;
  }
  std::shared_ptr<ThreadState> target;
  if (window) {
    std::shared_ptr<Window> w = Require(window);
    if (!w) return FALSE;
    Manager& m = Mgr();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    // The message goes to the queue of the thread owning the window; that thread's state is
    // created if it has none yet.
    std::shared_ptr<ThreadState>& state = m.threads[w->thread];
    if (!state) state = std::make_shared<ThreadState>();
    target = state;
  }
  CountActivity();
  QueuedMessage q;
  // A null window makes a thread message on the caller's queue; the time stays 0 until TakeQueued
  // stamps it.
  q.msg = {window, message, wParam, lParam, 0, Thread().cursorPos};
  Manager& m = Mgr();
  // The lock is held for the push because the target may be another thread's queue.
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  (target ? *target : Thread()).queue.push_back(q);
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  ThreadState& t = Thread();
  // Quit is a flag, not a queued message; a second call before it is taken replaces the code.
  t.quit = true;
  t.quitCode = exitCode;
  CountActivity();
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the PM_REMOVE bit of the flags is looked at.
  return TakeMessage(message, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // A null message returns -1, the loop's error value, not FALSE.
    return -1;
  }
  for (unsigned idle = 0;; ++idle) {
    if (TakeMessage(message, window, first, last, true)) return message->message == WM_QUIT ? FALSE : TRUE;
    const uint64_t due = NextTimerDue();
    // With the host clock and a pending timer the loop sleeps until it is due, at most 1 second at
    // a time, and never stalls.
    if (due && !winplat::Clock().IsVirtual()) {
      // A timer will come due on the host's clock: wait for it.
      const uint64_t now = NowMs();
      if (due > now) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(due - now, 1000)));
      continue;
    }
    // Otherwise DriveIdle is asked to make progress; idle counts every pass, so after 10000
    // passes, or as soon as it reports nothing, the loop stalls.
    if (idle < 10000 && DriveIdle(nullptr)) continue;
    // A stall is recorded and ends the loop with a made-up WM_QUIT of code 0.
    winplat::Transcript().Append("Stalled", "message loop stalled");
    *message = MSG{nullptr, WM_QUIT, 0, 0, static_cast<DWORD>(NowMs()), Thread().cursorPos};
    return FALSE;
  }
}

BOOL WINAPI TranslateMessage(const MSG* message) {
  // Only key presses make characters; releases and character messages give FALSE.
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  ThreadState& t = Thread();
  const bool shift = (t.keys[VK_SHIFT] & 0x80) != 0;
  // Ctrl counts only for WM_KEYDOWN. Example: Shift held and '1' pressed gives WM_CHAR '!'; Ctrl
  // held and 'C' pressed gives WM_CHAR 3.
  const bool control = (t.keys[VK_CONTROL] & 0x80) != 0 && message->message == WM_KEYDOWN;
  const char c = CharOfKey(static_cast<UINT>(message->wParam), shift, control);
  if (!c) return FALSE;
  QueuedMessage q;
  q.msg = *message;
  q.msg.message = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  q.msg.wParam = static_cast<WPARAM>(static_cast<unsigned char>(c));
  // Before any later input, as the system's posted characters are.
  auto at = t.queue.begin();
  while (at != t.queue.end() && at->route == QueuedMessage::Posted) ++at;
  t.queue.insert(at, q);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
  if (!message) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A timer with a procedure has it called directly with the current time; the window procedure
  // never sees it.
  if (message->message == WM_TIMER && message->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(message->lParam);
    proc(message->hwnd, WM_TIMER, message->wParam, static_cast<DWORD>(NowMs()));
    return 0;
  }
  // Thread messages with no window are not delivered anywhere.
  if (!message->hwnd) return 0;
  std::shared_ptr<Window> w = Require(message->hwnd);
  if (!w) return 0;
  // A procedure that did not validate its window, or threw while painting, would be
  // asked again forever.
  struct Validate {
    const MSG* message;
    Window* w;
    // The destructor runs both on return and when Deliver throws.
    ~Validate() {
      if (message->message == WM_PAINT && w->needsPaint) {
        w->needsPaint = false;
        w->erase = false;
      }
    }
  } validate{message, w.get()};
  return Deliver(w, message->message, message->wParam, message->lParam);
}

LONG WINAPI GetMessageTime() { return static_cast<LONG>(Thread().messageTime); }

DWORD WINAPI GetMessagePos() {
  const POINT p = Thread().messagePos;
  // Each coordinate is cut to 16 bits: (-5, 10) packs as 0x000AFFFB.
  return static_cast<DWORD>(MAKELONG(p.x, p.y));
}
