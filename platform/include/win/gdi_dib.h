// gdi32: device-independent bitmaps and palettes. CreateDIBitmap builds a bitmap of the
// DC's depth from BMP-style rows; palettes are accepted and change no colour.
#pragma once

#include "win/gdi_pixels.h"

WINPLAT_DECLARE_HANDLE(HPALETTE);

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

#define BI_RGB 0
#define CBM_INIT 0x04
#define DIB_RGB_COLORS 0
#define OBJ_PAL 5
#define DEFAULT_PALETTE 15
#define GDI_ERROR 0xFFFFFFFF

// A bitmap of the DC's depth (NULL: the screen's), `header`'s size. With CBM_INIT its
// pixels come from `bits`, laid out as `info` says: BI_RGB rows padded to 32 bits,
// bottom-up (a negative height: top-down), 1, 4 or 8 bits indexing the colour table
// after the header (biClrUsed entries, 0: all), or 24 bits blue, green, red; without it
// the bitmap is black. NULL with ERROR_INVALID_PARAMETER for other bit counts, other
// compressions or usages than DIB_RGB_COLORS, a missing header, or CBM_INIT without
// bits or info; ERROR_INVALID_HANDLE for a dead DC.
HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage);

// Palettes of 1 to 256 entries (palVersion 0x300); selecting and realising them is
// accepted and changes nothing drawn. SelectPalette gives the previous palette (at
// first the stock DEFAULT_PALETTE); RealizePalette gives 0 entries changed.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT WINAPI RealizePalette(HDC dc);
