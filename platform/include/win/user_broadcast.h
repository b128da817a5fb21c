// user32: a message sent with a time limit, to one window or to every top-level window
// (the settings-change broadcast after an environment edit).
#pragma once

#include "win/types.h"

typedef DWORD_PTR* PDWORD_PTR;
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<UINT_PTR>(0xFFFF)))
#define WM_WININICHANGE 0x001A
#define SMTO_NORMAL 0x0000

// SendMessageA with a time limit that never runs out here: TRUE and the answer in
// `result`. HWND_BROADCAST records "Broadcast" in the transcript (message, wParam,
// the text of a WM_WININICHANGE lParam in double quotes, the time limit) and sends to
// the calling thread's top-level windows; `result` becomes 0. Flags other than
// SMTO_NORMAL fail with 87.
LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result);
