// kernel32: events and waits.
#pragma once

#include "win/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu

// A manual- or auto-reset event; a name already in use gives that event (last
// error 183). Fails (NULL) with 8 when no event can be made.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
#ifndef EVENT_MODIFY_STATE
#define EVENT_MODIFY_STATE 0x0002u
#endif
// Opens an existing named event. Fails (NULL) with 2 when no event bears the name,
// 87 for a null name, or the code a fault rule gives (5 for a denied event).
HANDLE WINAPI OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Fail (FALSE) with 6 for a handle that is not an event.
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
// WAIT_OBJECT_0 once signalled (an auto-reset event is reset again), WAIT_TIMEOUT
// after `milliseconds`, WAIT_FAILED with 6 for a handle that cannot be waited on.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
