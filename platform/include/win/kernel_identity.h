// kernel32: the calling process and the computer's name.
#pragma once

#include "win/types.h"

// The pseudo handle of the calling process (the value -1).
HANDLE WINAPI GetCurrentProcess();

#define MAX_COMPUTERNAME_LENGTH 15
// The profile's computer name. `size` is in characters: on entry the buffer's room,
// on success the name's length; a short buffer fails with 111 and the room needed.
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);
