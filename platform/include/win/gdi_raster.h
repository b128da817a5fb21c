// gdi32: raster drawing with pens and brushes. Pens are solid and one pixel wide;
// brushes are solid or patterns tiled from the surface's top-left corner (a one-bit
// pattern takes the DC's text colour for clear bits and its background colour for set
// bits). The mix mode (SetROP2) applies to what pens and brushes draw through
// MoveToEx/LineTo, Rectangle and RoundRect; FillRect, FrameRect and text always copy.
// All drawing keeps inside the DC's clip region (win/gdi_regions.h).
#pragma once

#include "win/gdi_pixels.h"

#define BS_PATTERN 3

// Mix modes.
#define R2_XORPEN 7
#define R2_COPYPEN 13

// BitBlt: the destination AND or OR the source.
#define SRCAND 0x008800C6
#define SRCPAINT 0x00EE0086

// ExtTextOutA.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// PS_SOLID with width 0 or 1, or PS_NULL; other styles and widths fail with
// ERROR_INVALID_PARAMETER.
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
// A bitmap from rows of whole 16-bit words (see CreateBitmapIndirect); one plane.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits);
// A brush tiled with a copy of the bitmap (the bitmap may be deleted afterwards).
// CreateBrushIndirect takes BS_PATTERN with the bitmap in lbHatch.
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);

// R2_COPYPEN or R2_XORPEN: the previous mode; 0 for other modes (ERROR_INVALID_PARAMETER)
// or a dead DC.
int WINAPI SetROP2(HDC dc, int mode);
int WINAPI GetROP2(HDC dc);

// The current position; LineTo draws from it to the point, the point itself excluded,
// and moves it there.
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);
// The outline with the pen, the inside with the brush; right and bottom edges excluded.
// A null pen leaves no outline and the shape one pixel narrower and lower.
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
// The same with corners cut along ellipses `width` x `height` (approximated).
BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);

// Text at (x, y) in the DC's font: each character a box of its cell in the text colour,
// a one-pixel gap at each cell's right, blanks left empty; in OPAQUE mode the cells are
// first filled with the background colour. `dx` (optional) gives each character's
// advance. ETO_OPAQUE fills `rect` (its corners in any order) with the background
// colour; ETO_CLIPPED keeps the text inside it. The text goes to the draw log.
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);
