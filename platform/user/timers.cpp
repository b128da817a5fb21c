// Timers on the layer's clock; due timers become WM_TIMER in the queue.
#include "platform/user/queue.h"
#include "win/kernel.h"
#include "winplat/faults.h"

using namespace winplat::user;

namespace {

// An elapse below 10 ms is raised to 10, and that raised value is the one stored and used for the
// due time.
constexpr UINT kMinimumElapse = 10;
// Timers without a window take ids counting up from this value.
constexpr UINT_PTR kFirstThreadTimer = 0x7FF0;

// A window's timers live on the state of the window's thread, which is created on demand under the
// manager's lock. Without a window the calling thread's state is used.
ThreadState& TimerThread(const std::shared_ptr<Window>& w) {
  if (!w) return Thread();
  Manager& m = Mgr();
  std::lock_guard<std::recursive_mutex> guard(m.lock);
  std::shared_ptr<ThreadState>& state = m.threads[w->thread];
  if (!state) state = std::make_shared<ThreadState>();
  return *state;
}

}  // namespace

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  std::shared_ptr<Window> w;
  if (window) {
    w = Require(window);
    if (!w) return 0;
  }
  if (auto code = winplat::Faults().Check("SetTimer")) {
    SetLastError(*code);
    return 0;
  }
  if (elapse < kMinimumElapse) elapse = kMinimumElapse;
  ThreadState& t = TimerThread(w);
  // For a thread timer, an id already used by a thread timer is reset in place. Any other id is
  // replaced by the lowest free one from kFirstThreadTimer, e.g. 0x7FF1 when only 0x7FF0 is taken.
  // The loop breaks before ++id, so id is the free value.
  if (!window) {
    bool known = false;
    for (const Timer& timer : t.timers)
      if (!timer.window && timer.id == id) known = true;
    if (!known) {
      id = kFirstThreadTimer;
      for (bool taken = true; taken; ++id) {
        taken = false;
        for (const Timer& timer : t.timers)
          if (!timer.window && timer.id == id) taken = true;
        if (!taken) break;
      }
    }
  }
  // A timer with the same window and id is restarted with the new elapse and procedure rather than
  // added again.
  for (Timer& timer : t.timers) {
    if (timer.window == window && timer.id == id) {
      timer.elapse = elapse;
      timer.proc = procedure;
      timer.due = NowMs() + elapse;
      // A window timer with id 0 still reports 1, so success is never returned as 0.
      return window ? (id ? id : 1) : id;
    }
  }
  t.timers.push_back({window, id, elapse, procedure, NowMs() + elapse});
  return window ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  std::shared_ptr<Window> w = Find(window);
  // A null window means the calling thread's timers. A handle that is not found fails with
  // ERROR_INVALID_WINDOW_HANDLE.
  if (window && !w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ThreadState& t = TimerThread(w);
  for (auto it = t.timers.begin(); it != t.timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      t.timers.erase(it);
      // A WM_TIMER already taken out of the queue is not recalled; none is queued.
      return TRUE;
    }
  }
  // No matching timer gives ERROR_INVALID_PARAMETER.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
