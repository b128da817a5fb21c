// kernel32: text comparison in the ANSI code page.
#pragma once

#include "win/types.h"

// Compares without regard to case (ASCII letters, and the Latin-1 letters under
// code page 1252); negative, 0 or positive.
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
