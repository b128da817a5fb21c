// Bitmaps and pixels: bitmap objects with surfaces of their own, pixel reads and
// writes, copies between DCs, the window origin and the nearest colour a DC shows.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/gdi/dc_table.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"
#include "win/win.h"
#include "winplat/faults.h"

namespace winplat::gdi {

namespace {}  // namespace

HBITMAP NewBitmap(LONG width, LONG height, WORD bitsPixel) {
  GdiObject o;
  o.kind = ObjectKind::Bitmap;
  o.bitmap.bmWidth = width;
  o.bitmap.bmHeight = height;
  // The row stride is rounded up to whole 16-bit words, e.g. width 3 at 24 bits is 72 bits, (72 +
  // 15) / 16 = 5 words, so 10 bytes. The surface starts filled with 0 (black), and each bitmap
  // gets a draw log of its own.
  o.bitmap.bmWidthBytes = ((width * bitsPixel + 15) / 16) * 2;
  o.bitmap.bmPlanes = 1;
  o.bitmap.bmBitsPixel = bitsPixel;
  o.pixels = std::make_shared<PixelSurface>(width, height);
  o.pixels->Fill({0, 0, width, height}, 0);
  o.log = std::make_shared<DrawLog>();
  return static_cast<HBITMAP>(AddObject(o));
}

namespace {

// A copy of a DC's state taken inside WithDc; the shared pointers keep the surface and log usable
// after that call returns. bitsPixel is overwritten by ViewOf.
struct DcView {
  std::shared_ptr<PixelSurface> pixels;
  std::shared_ptr<DrawLog> log;
  POINT origin{0, 0};
  RECT bounds{};
  WORD bitsPixel = 32;
};

// The surface, origin and bounds of a live DC; false for a dead one.
bool ViewOf(HDC dc, DcView* view) {
  HBITMAP bitmap = nullptr;
  bool memory = false;
  if (!WithDc(dc, [&](DcState& s) {
        view->pixels = s.pixels;
        view->log = s.log;
        view->origin = s.origin;
        view->bounds = s.bounds;
        bitmap = s.bitmap;
        memory = s.memory;
      }))
    return false;
  // The depth comes from the device caps, except for a memory DC whose selected bitmap can still
  // be looked up: that bitmap's own depth wins.
  view->bitsPixel = static_cast<WORD>(GetDeviceCaps(dc, BITSPIXEL));
  if (memory) {
    std::optional<GdiObject> selected = LookupObject(bitmap);
    if (selected) view->bitsPixel = selected->bitmap.bmBitsPixel;
  }
  return true;
}

// The colour of a one-bit pixel's bit; of a 24- or 32-bit pixel's blue, green, red.
COLORREF SourcePixel(const BYTE* row, LONG x, WORD bitsPixel) {
  // Bit 7 of each byte is the leftmost pixel: x = 10 reads byte 1, shifted right by 7 - 2 = 5. A
  // set bit is white, a clear one black.
  if (bitsPixel == 1) return (row[x / 8] >> (7 - x % 8)) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
  // The step is 3 bytes at 24 bits and 4 at 32; bytes are stored blue, green, red, and the fourth
  // byte of a 32-bit pixel is not read.
  const BYTE* p = row + x * (bitsPixel / 8);
  return RGB(p[2], p[1], p[0]);
}

// The fixed palettes: the 16 VGA colours, and at 8 bits a 6 x 6 x 6 cube, 24 greys
// between its steps and the VGA colours.
const std::vector<COLORREF>& Palette(bool eightBits) {
  static const std::vector<COLORREF> vga = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                            RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                                            RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                            RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  static const std::vector<COLORREF> full = [] {
    std::vector<COLORREF> colours;
    // Steps of 51 reach 0..255 in six levels, giving 216 colours; with 24 greys (10 to 240) and
    // the 16 VGA colours, the 8-bit palette has 256 entries.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) colours.push_back(RGB(r * 51, g * 51, b * 51));
    for (int i = 1; i <= 24; ++i) colours.push_back(RGB(i * 10, i * 10, i * 10));
    colours.insert(colours.end(), vga.begin(), vga.end());
    return colours;
  }();
  return eightBits ? full : vga;
}

// Picks the entry with the least squared RGB distance; the strict < keeps the earliest entry on a
// tie. For RGB(100,100,100) against VGA, grey 128 scores 3·28² = 2352 and beats black's 30000. The
// palette must not be empty.
COLORREF Nearest(COLORREF color, const std::vector<COLORREF>& palette) {
  COLORREF best = palette.front();
  long bestDistance = std::numeric_limits<long>::max();
  for (COLORREF c : palette) {
    const long dr = GetRValue(c) - GetRValue(color), dg = GetGValue(c) - GetGValue(color),
               db = GetBValue(c) - GetBValue(color);
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = c;
    }
  }
  return best;
}

// sign -1 subtracts the window origin (logical to device), +1 adds it. A dead DC fails before the
// arguments are checked; a count of 0 succeeds even with null points.
bool MovePoints(HDC dc, LPPOINT points, int count, int sign) {
  DcView view;
  if (!ViewOf(dc, &view)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (count < 0 || (count > 0 && !points)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    points[i].x += sign * view.origin.x;
    points[i].y += sign * view.origin.y;
  }
  return true;
}

}  // namespace

}  // namespace winplat::gdi

using winplat::gdi::DcView;
using winplat::gdi::ViewOf;

// Checks run in order: dead DC, then size (reported as out of memory), then the injected fault. A
// zero width or height gives a 1 x 1 one-bit bitmap whatever the DC's depth.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  DcView view;
  if (!ViewOf(dc, &view)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width > winplat::gdi::kMaxSide || height > winplat::gdi::kMaxSide || width < 0 || height < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("CreateCompatibleBitmap")) {
    SetLastError(*code);
    return nullptr;
  }
  if (width == 0 || height == 0) return winplat::gdi::NewBitmap(1, 1, 1);
  return winplat::gdi::NewBitmap(width, height, view.bitsPixel);
}

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* bitmap) {
  // Only 1, 24 and 32 bits are taken. Given bits must have a stride of at least
  // ceil(width·bits/8): width 10 at 1 bit needs 2 bytes.
  if (!bitmap || bitmap->bmWidth <= 0 || bitmap->bmHeight <= 0 || bitmap->bmWidth > winplat::gdi::kMaxSide ||
      bitmap->bmHeight > winplat::gdi::kMaxSide || bitmap->bmPlanes != 1 ||
      (bitmap->bmBitsPixel != 1 && bitmap->bmBitsPixel != 24 && bitmap->bmBitsPixel != 32) ||
      (bitmap->bmBits && bitmap->bmWidthBytes < (bitmap->bmWidth * bitmap->bmBitsPixel + 7) / 8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("CreateBitmapIndirect")) {
    SetLastError(*code);
    return nullptr;
  }
  HBITMAP made = winplat::gdi::NewBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmBitsPixel);
  if (!bitmap->bmBits) return made;
  // Rows are read with the caller's bmWidthBytes, not the stride NewBitmap computed.
  std::shared_ptr<winplat::PixelSurface> pixels = winplat::gdi::LookupObject(made)->pixels;
  const BYTE* bits = static_cast<const BYTE*>(bitmap->bmBits);
  for (LONG y = 0; y < bitmap->bmHeight; ++y)
    for (LONG x = 0; x < bitmap->bmWidth; ++x)
      pixels->Set(x, y, winplat::gdi::SourcePixel(bits + y * bitmap->bmWidthBytes, x, bitmap->bmBitsPixel));
  return made;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  winplat::gdi::Raster raster;
  // Raster supplies the clip area and the logical-to-device mapping that GetPixel does by hand.
  if (!raster.Open(dc) || !raster.state.pixels) return CLR_INVALID;
  const POINT p = raster.ToDevice(POINT{x, y});
  const RECT pixel{p.x, p.y, p.x + 1, p.y + 1};
  bool visible = false;
  // The pixel is visible when it overlaps any rectangle of the clip area.
  for (const RECT& a : raster.area) visible = visible || !winplat::gdi::IsEmpty(winplat::gdi::Intersect(pixel, a));
  COLORREF previous = 0;
  if (!visible || !raster.state.pixels->Get(p.x, p.y, &previous)) return CLR_INVALID;
  raster.state.pixels->Set(p.x, p.y, color);
  return previous;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  DcView view;
  if (!ViewOf(dc, &view) || !view.pixels) return CLR_INVALID;
  // Only the DC's bounds are checked, not the clip area, so pixels SetPixel would refuse can still
  // be read.
  const LONG dx = x - view.origin.x, dy = y - view.origin.y;
  if (dx < view.bounds.left || dy < view.bounds.top || dx >= view.bounds.right || dy >= view.bounds.bottom)
    return CLR_INVALID;
  COLORREF color = 0;
  return view.pixels->Get(dx, dy, &color) ? color : CLR_INVALID;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  winplat::gdi::Raster to;
  DcView from;
  if (!to.Open(dest) || !ViewOf(source, &from)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  winplat::PixelSurface::Combine combine = nullptr;
  // SRCAND and SRCPAINT combine channel bits; SRCCOPY leaves combine null; every other raster
  // operation is refused.
  if (rop == SRCAND)
    combine = [](COLORREF d, COLORREF s) -> COLORREF { return d & s; };
  else if (rop == SRCPAINT)
    combine = [](COLORREF d, COLORREF s) -> COLORREF { return d | s; };
  else if (rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reached only after the raster operation passed, so a bad one still fails even when nothing
  // would be drawn.
  if (width <= 0 || height <= 0) return TRUE;
  // A copy hides what it lands on; what was drawn in the copied part of the source
  // reaches the target's log, moved from the source's coordinates to the target's.
  if (rop == SRCCOPY && to.state.log) {
    // The copied entries are snapshotted before Cover and Add change the target's log, which
    // matters when source and target share a log.
    const std::vector<winplat::DrawEntry> copied = from.log ? from.log->Entries() : std::vector<winplat::DrawEntry>();
    std::vector<RECT> landed{RECT{x, y, x + width, y + height}};
    std::vector<RECT> clip;
    // Without a logical clip, the whole destination rectangle counts as covered.
    if (to.LogicalClip(&clip)) {
      std::vector<RECT> inside;
      for (const RECT& c : clip)
        for (const RECT& part : winplat::ClipRects(landed, c)) inside.push_back(part);
      landed.swap(inside);
    }
    to.state.log->Cover(landed);
    const RECT source{sx, sy, sx + width, sy + height};
    // Entries shift by the blit's offset: x = 10 with sx = 2 moves them 8 to the right. Only
    // entries with some shown part inside the source rectangle are carried over, and they take the
    // target's non-client flag.
    const LONG dx = x - sx, dy = y - sy;
    auto move = [&](RECT& r) { r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
    for (winplat::DrawEntry e : copied) {
      e.shown = winplat::ClipRects(e.shown, source);
      if (e.shown.empty()) continue;
      for (RECT& r : e.shown) move(r);
      move(e.rect);
      move(e.clip);
      e.nonClient = to.state.nonClient;
      to.state.log->Add(e, &landed);
    }
  }
  // A DC without a surface still succeeds once its log is updated.
  if (!to.state.pixels || !from.pixels) return TRUE;
  const POINT at = to.ToDevice(POINT{x, y});
  const LONG fx = sx - from.origin.x, fy = sy - from.origin.y;
  // A copy within one surface in several pieces reads the surface as it was before.
  std::shared_ptr<winplat::PixelSurface> pixels = from.pixels;
  // With several clip rectangles on one surface, a later piece could read pixels an earlier piece
  // already wrote, so the source is copied whole first.
  if (pixels == to.state.pixels && to.area.size() > 1) {
    pixels = std::make_shared<winplat::PixelSurface>(from.pixels->Width(), from.pixels->Height());
    pixels->CopyFrom(*from.pixels, 0, 0, 0, 0, from.pixels->Width(), from.pixels->Height());
  }
  const RECT target{at.x, at.y, at.x + width, at.y + height};
  for (const RECT& a : to.area) {
    const RECT r = winplat::gdi::Intersect(target, a);
    if (winplat::gdi::IsEmpty(r)) continue;
    // The source offset moves by as much as the clipped piece's corner lies from the target's
    // corner.
    to.state.pixels->CopyFrom(*pixels, fx + (r.left - at.x), fy + (r.top - at.y), r.left, r.top, r.right - r.left,
                              r.bottom - r.top, combine);
  }
  return TRUE;
}

COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color) {
  DcView view;
  if (!ViewOf(dc, &view)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  // The top byte is dropped. At 16 bits and up the colour comes back unchanged; at 8 bits the
  // 256-entry palette is used; any other smaller depth, 1 bit included, maps to the 16 VGA
  // colours.
  color &= 0xFFFFFF;
  if (view.bitsPixel >= 16) return color;
  return winplat::gdi::Nearest(color, winplat::gdi::Palette(view.bitsPixel == 8));
}

// Device = logical - origin, so the origin is subtracted.
BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count) { return winplat::gdi::MovePoints(dc, points, count, -1); }

BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count) { return winplat::gdi::MovePoints(dc, points, count, 1); }

// previous is written only when the DC is live.
BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  POINT old{};
  if (!winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) {
        old = s.origin;
        s.origin = {x, y};
      })) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (previous) *previous = old;
  return TRUE;
}

int WINAPI GetClipBox(HDC dc, LPRECT rect) {
  winplat::gdi::Raster raster;
  // A null rect fails before the handle is checked.
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  if (!raster.Open(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  std::vector<RECT> area = raster.area;
  // A DC with no surface and no clip set reports its bounds as the clip area.
  if (!raster.state.pixels && !raster.state.clipped && !winplat::gdi::IsEmpty(raster.state.bounds))
    area.push_back(raster.state.bounds);
  RECT box{0, 0, 0, 0};
  for (const RECT& a : area) {
    // The first rectangle seeds the box; later ones widen it to their common bounding box.
    box = winplat::gdi::IsEmpty(box) ? a
                                     : RECT{std::min(box.left, a.left), std::min(box.top, a.top),
                                            std::max(box.right, a.right), std::max(box.bottom, a.bottom)};
  }
  const POINT o = raster.state.origin;
  *rect = {box.left + o.x, box.top + o.y, box.right + o.x, box.bottom + o.y};
  if (area.empty()) return NULLREGION;
  // One rectangle is a simple region; several make a complex one.
  return area.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
