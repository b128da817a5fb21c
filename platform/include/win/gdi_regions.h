// gdi32: rectangle regions and the clip region of a DC, in device coordinates.
#pragma once

#include "win/gdi.h"

WINPLAT_DECLARE_HANDLE(HRGN);

#define OBJ_REGION 8
#define COMPLEXREGION 3

// ExtSelectClipRgn modes.
#define RGN_DIFF 4
#define RGN_COPY 5

// A rectangle region (its corners in any order).
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
// RGN_DIFF takes the region out of the DC's clip region (at first its whole surface);
// RGN_COPY makes the region the clip region, a null region the whole surface again.
// The kind of the new clip region (NULLREGION, SIMPLEREGION, COMPLEXREGION), or
// RGN_ERROR with ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER (other modes).
int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
