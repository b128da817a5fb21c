// gdi32: bitmaps and pixels. Every window has two 32-bit surfaces (its client area and
// its whole window), every bitmap one; a memory DC draws on the bitmap selected into it
// (at first a 1 x 1 one-bit bitmap). Logical coordinates are device coordinates moved
// by the window origin (SetWindowOrgEx); no other mapping.
#pragma once

#include "win/gdi.h"

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

#define OBJ_BITMAP 7
#define SRCCOPY 0x00CC0020

// GetClipBox.
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2

// A bitmap of the DC's colour depth (a one-bit DC's: one bit); a width or height of 0
// gives a 1 x 1 one-bit bitmap. NULL with ERROR_INVALID_HANDLE for a dead DC,
// ERROR_NOT_ENOUGH_MEMORY beyond 16,384 pixels a side.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// From rows of bmWidthBytes (even) bytes: 1 bit a pixel (set: white), 24 (blue, green,
// red) or 32; without bits the bitmap is black. Other depths: ERROR_INVALID_PARAMETER.
HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap);
// BS_SOLID, BS_NULL and BS_PATTERN; other styles ERROR_INVALID_PARAMETER.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);

// The previous colour, or CLR_INVALID (-1) outside the surface or on a dead DC.
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
// SRCCOPY, SRCAND and SRCPAINT (else ERROR_INVALID_PARAMETER); both sides clipped to
// their surfaces, the destination also to its clip region.
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// The colour the DC shows for `color`: itself from 16 bits a pixel, the nearest of a
// fixed 256-colour palette at 8, of the 16 VGA colours below.
COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color);

BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count);
BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count);
BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
// The DC's surface in logical coordinates: SIMPLEREGION, NULLREGION when empty, RGN_ERROR.
int WINAPI GetClipBox(HDC dc, LPRECT rect);
