// kernel32: events and waits.
#pragma once

#include "win/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu

// A manual- or auto-reset event; a name already in use gives that event (last
// error 183). Fails (NULL) with 8 when no event can be made.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                           LPCSTR name);
// Fail (FALSE) with 6 for a handle that is not an event.
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
// WAIT_OBJECT_0 once signalled (an auto-reset event is reset again), WAIT_TIMEOUT
// after `milliseconds`, WAIT_FAILED with 6 for a handle that cannot be waited on.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
