// user32 text helpers.
#pragma once

#include "win/types.h"

// Lowers `length` units in place by the Unicode simple lower-case mapping (not the C
// locale's); returns the number of units processed (0 for a null text).
DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);
