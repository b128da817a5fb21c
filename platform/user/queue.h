// The thread's message queue: taking messages in Windows' order (posted messages,
// then input, then WM_QUIT, WM_PAINT and WM_TIMER), and the idle step of loops that
// have nothing left to do.
#pragma once

#include "platform/user/window_manager.h"

namespace winplat::user {

// The next message for the filter (a window and its descendants; all for NULL) and
// range (0, 0: all); removed with `remove`. False when there is none. WH_GETMESSAGE
// hooks see it unless `hooks` is false (the layer's own look ahead).
bool TakeMessage(MSG* message, HWND filter, UINT first, UINT last, bool remove, bool hooks = true);
// Input from the simulated keyboard and mouse, queued for the calling thread.
void PostInput(const QueuedMessage& input);
// Milliseconds of the layer's clock.
uint64_t NowMs();
// The earliest time a timer of the thread is due, 0 when none is set.
uint64_t NextTimerDue();

// The idle step of a loop whose queue is empty: runs the test's idle driver (or a
// script line) for the innermost modal dialog or, outside any, for the thread;
// true when that did something.
bool DriveIdle(ModalRun* run);

// The screen point's window for mouse input, and the hit-test code it gave.
HWND MouseTarget(POINT screen, LRESULT* hit);

}  // namespace winplat::user

namespace winplat::user {

// The thread's hooks: WH_GETMESSAGE with the removed (or peeked) message, which it may
// change; WH_MSGFILTER with a code, true when one answered non-zero.
void CallGetMessageHooks(MSG* message, WPARAM remove);
bool CallFilterHooks(MSG* message, int code);

}  // namespace winplat::user
