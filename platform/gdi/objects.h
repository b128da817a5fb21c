// The object table of gdi: fonts, brushes and pens, and the stock objects.
#pragma once

#include <memory>
#include <optional>

#include "win/gdi.h"
#include "win/gdi_pixels.h"
#include "winplat/draw.h"

namespace winplat::gdi {

enum class ObjectKind { Font, Brush, Pen, Bitmap, Region, Palette };

struct GdiObject {
  ObjectKind kind = ObjectKind::Brush;
  bool stock = false;
  LOGFONTA font{};
  LOGBRUSH brush{};
  LOGPEN pen{};
  BITMAP bitmap{};                       // bmBits always null; a pattern brush's bitmap
  std::shared_ptr<PixelSurface> pixels;  // a bitmap's, or a pattern brush's copy of one
  // What was drawn on a bitmap (not the default one); a copy of the bitmap with SRCCOPY
  // carries the entries it covers to the target's log.
  std::shared_ptr<DrawLog> log;
  RECT region{};  // a rectangle region, device coordinates
  WORD paletteEntries = 0;
};

// A new object in the table.
HGDIOBJ AddObject(const GdiObject& object);

// The object behind a handle (a table entry, a stock object or a system colour
// brush); nothing for a handle that is none of them.
std::optional<GdiObject> LookupObject(HGDIOBJ object);

// Bitmaps are at most this many pixels a side.
constexpr LONG kMaxSide = 16384;
// A new black bitmap of that size and depth.
HBITMAP NewBitmap(LONG width, LONG height, WORD bitsPixel);

}  // namespace winplat::gdi
