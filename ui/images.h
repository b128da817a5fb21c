// Icons, and bitmaps from whole BMP files held in memory.
#pragma once

#include <cstdint>

#include "win/win.h"

// A shared icon (LoadImageA with LR_SHARED); sizes 0 give the system's default size.
// The caller never destroys it. NULL when it cannot be loaded.
HICON LoadSharedIcon(HINSTANCE instance, LPCSTR name, int cx, int cy);
// Twice the icon's hot spot; (0, 0) for a null icon or when GetIconInfo fails.
SIZE GetIconSize(HICON icon);

// The BMP file layout: BITMAPFILEHEADER (14 bytes, little-endian):
//   0  bfType     "BM" (0x4D42)
//   2  bfSize     file size
//   6  reserved   2 x 16 bits
//  10  bfOffBits  offset of the pixel bits from the start
// then BITMAPINFOHEADER (40 bytes) and the colour table.
inline constexpr uint16_t kBmpFileType = 0x4D42;
inline constexpr size_t kBmpFileHeaderSize = 14;

// bfSize and bfOffBits of the file header at the start of the data; 0 when the data is
// null or does not start with "BM".
uint32_t BmpFileSize(const void* bmp);
uint32_t BmpPixelOffset(const void* bmp);

// A bitmap of the screen's depth from a whole BMP file in memory: the file header, a
// BITMAPINFOHEADER, its colour table (1, 4 and 8 bits a pixel: 2, 16, 256 entries or
// biClrUsed), the pixel bits at bfOffBits; 24 bits have no table. The table is also
// realised as a background palette on the screen DC. The caller owns the bitmap. NULL
// for data that does not start with "BM", other bit counts, or when it cannot be made.
HBITMAP CreateBitmapFromBmpData(const void* bmp);
