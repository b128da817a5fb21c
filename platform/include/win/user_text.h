// user32 text helpers, window-free (winplat_user_base): case mapping and wsprintf.
#pragma once

#include "win/types.h"

// Lowers `length` units in place by the Unicode simple lower-case mapping (not the C
// locale's); returns the number of units processed (0 for a null text).
DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);

// The wsprintf subset: %s %u %i %d %lu %hx %02hx %08lx %08X; 1024 characters at most.
int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...);
