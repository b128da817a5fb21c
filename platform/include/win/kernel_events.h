// kernel32: events and waits.
#pragma once

#include "win/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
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
// A mutex; a named one is one object for every process of the machine, and a name
// this process already uses gives that mutex (last error 183; 183 too when another
// process owns it and `initialOwner` asked for it, which is then not taken). The thread that owns it may wait
// for it again (each wait needs a release). A process that ends or is killed while it
// owns one frees it; the next wait takes it (told as WAIT_OBJECT_0). Fails (NULL) with
// the file code when the machine's object cannot be made.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Fails (FALSE) with 288 when the calling thread does not own the mutex.
BOOL WINAPI ReleaseMutex(HANDLE mutex);
// WAIT_OBJECT_0 once signalled (an auto-reset event is reset again, a mutex owned by the
// caller), WAIT_TIMEOUT
// after `milliseconds`, WAIT_FAILED with 6 for a handle that cannot be waited on.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
