// Hooks of a thread (WH_GETMESSAGE, WH_MSGFILTER), newest first.
#include <atomic>

#include "platform/user/queue.h"
#include "win/kernel.h"
#include "winplat/faults.h"

using namespace winplat::user;

namespace {

// Each new hook handle is the counter's value before an atomic step of 4, so handles stay distinct
// even when several threads hook at once.
std::atomic<uintptr_t> g_nextHook{0x04000010};

// The first hook of `kind` after `after` in the thread's chain (from the start for NULL).
const Hook* NextHook(int kind, HHOOK after) {
  ThreadState& t = Thread();
  // With `after` NULL the search starts at the first hook; otherwise it skips up to and including
  // `after`, and an `after` not in the chain gives nullptr.
  bool passed = after == nullptr;
  for (const Hook& hook : t.hooks) {
    if (!passed) {
      if (hook.handle == after) passed = true;
      continue;
    }
    if (hook.kind == kind) return &hook;
  }
  return nullptr;
}

}  // namespace

namespace winplat::user {

void CallGetMessageHooks(MSG* message, WPARAM remove) {
  // Only the newest hook of the kind is called; older ones run only if it passes the message on
  // through CallNextHookEx.
  const Hook* hook = NextHook(WH_GETMESSAGE, nullptr);
  if (!hook) return;
  HOOKPROC proc = hook->proc;
  proc(HC_ACTION, remove, reinterpret_cast<LPARAM>(message));
}

bool CallFilterHooks(MSG* message, int code) {
  const Hook* hook = NextHook(WH_MSGFILTER, nullptr);
  if (!hook) return false;
  HOOKPROC proc = hook->proc;
  // A nonzero answer from the filter hook tells the caller the message was handled.
  return proc(code, 0, reinterpret_cast<LPARAM>(message)) != 0;
}

}  // namespace winplat::user

HHOOK WINAPI SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
  if (!procedure) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the two kinds this layer runs, and only the calling thread, can be hooked; a thread id of
  // 0 is refused too.
  if ((kind != WH_GETMESSAGE && kind != WH_MSGFILTER) || threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  // When the fault table yields an error code for this function, that code becomes the last error
  // and no hook is made.
  if (auto code = winplat::Faults().Check("SetWindowsHookExA")) {
    SetLastError(*code);
    return nullptr;
  }
  Hook hook;
  hook.handle = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(4));
  hook.kind = kind;
  hook.proc = procedure;
  ThreadState& t = Thread();
  // Insertion at the front keeps the chain newest first, which NextHook relies on.
  t.hooks.insert(t.hooks.begin(), hook);
  return hook.handle;
}

LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  // The kind comes from the handle's own entry: with a chain C (get-message), B (filter), A
  // (get-message), CallNextHookEx(C) reaches A and skips B; an unknown handle returns 0.
  int kind = 0;
  for (const Hook& h : Thread().hooks)
    if (h.handle == hook) kind = h.kind;
  if (!kind) return 0;
  const Hook* next = NextHook(kind, hook);
  if (!next) return 0;
  HOOKPROC proc = next->proc;
  return proc(code, wParam, lParam);
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
  ThreadState& t = Thread();
  for (auto it = t.hooks.begin(); it != t.hooks.end(); ++it) {
    if (it->handle == hook) {
      // Only the first match is erased; handles are distinct, so there is at most one.
      t.hooks.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HOOK_HANDLE);
  return FALSE;
}

BOOL WINAPI CallMsgFilterA(LPMSG message, int code) {
  // A null message returns FALSE without setting the last error.
  if (!message) return FALSE;
  return CallFilterHooks(message, code) ? TRUE : FALSE;
}
