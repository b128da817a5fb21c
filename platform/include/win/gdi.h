// gdi32: device contexts and text measurement.
#pragma once

#include "win/types.h"

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// A memory DC compatible with `dc` (NULL: the screen). NULL with ERROR_INVALID_HANDLE
// when `dc` is not a live DC.
HDC WINAPI CreateCompatibleDC(HDC dc);
// FALSE with ERROR_INVALID_HANDLE when `dc` is not a live DC.
BOOL WINAPI DeleteDC(HDC dc);
// Width and height of `count` units in the DC's font: every unit is the default font's
// fixed width (the profile's [fonts] default_width), the height is its cell height.
// FALSE with ERROR_INVALID_HANDLE for a DC that is not live, ERROR_INVALID_PARAMETER
// for a negative count or a null pointer; `size` is then untouched.
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
