// Painting within a DC's area: solid fills copy, patterns and mixes go pixel by pixel.
#include "platform/gdi/raster.h"

#include <algorithm>

#include "platform/gdi/objects.h"
#include "win/win.h"

namespace winplat::gdi {

namespace {

// The result is always in [0, size): Wrap(-1, 8) gives 7, and Wrap(9, 8) gives 1.
LONG Wrap(LONG value, LONG size) {
  const LONG r = value % size;
  return r < 0 ? r + size : r;
}

}  // namespace

COLORREF Ink::At(LONG x, LONG y, COLORREF text, COLORREF back) const {
  if (kind != Kind::Pattern) return color;
  // Tiles are placed from device (0, 0), so two fills next to each other line up.
  const COLORREF c = tile[static_cast<size_t>(Wrap(y, height)) * static_cast<size_t>(width) + Wrap(x, width)];
  if (!mono) return c;
  return c == RGB(255, 255, 255) ? back : text;
}

// Solid and system colour brushes are tried first through BrushColor. A null brush returns true
// with kind None, so Paint draws nothing for it.
bool InkOfBrush(HBRUSH brush, Ink* ink) {
  *ink = Ink{};
  if (BrushColor(brush, &ink->color)) {
    ink->kind = Ink::Kind::Solid;
    return true;
  }
  std::optional<GdiObject> object = LookupObject(brush);
  if (!object || object->kind != ObjectKind::Brush) return false;
  if (object->brush.lbStyle == BS_NULL) return true;
  if (object->brush.lbStyle != BS_PATTERN || !object->pixels) return false;
  ink->kind = Ink::Kind::Pattern;
  LONG width = 0, height = 0;
  // The tile is copied, so later drawing on the brush's surface does not reach an ink that has
  // already been made.
  const std::vector<uint32_t> pixels = object->pixels->Snapshot(&width, &height);
  if (width <= 0 || height <= 0) return false;
  ink->tile.reserve(pixels.size());
  for (uint32_t p : pixels) ink->tile.push_back(p & 0xFFFFFF);
  ink->width = width;
  ink->height = height;
  ink->mono = object->bitmap.bmBitsPixel == 1;
  return true;
}

bool InkOfPen(HPEN pen, Ink* ink) {
  *ink = Ink{};
  // A DC with no pen paints solid colour 0, which is black.
  if (!pen) {
    ink->kind = Ink::Kind::Solid;
    return true;
  }
  std::optional<GdiObject> object = LookupObject(pen);
  if (!object || object->kind != ObjectKind::Pen) return false;
  if (object->pen.lopnStyle == PS_NULL) return true;
  ink->kind = Ink::Kind::Solid;
  ink->color = object->pen.lopnColor;
  return true;
}

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Normalized(const RECT& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

bool Raster::Open(HDC dc) {
  // Copies the DC's state once, so later changes to the DC do not affect this raster. A DC with no
  // pixels leaves the area empty and so paints nothing.
  if (!WithDc(dc, [&](DcState& s) { state = s; })) return false;
  area.clear();
  if (!state.pixels) return true;
  if (!state.clipped) {
    if (!IsEmpty(state.bounds)) area.push_back(state.bounds);
    return true;
  }
  // Clip rectangles are in device coordinates and are cut to the surface bounds. An empty clip
  // list leaves no area, so nothing is drawn.
  for (const RECT& r : state.clip) {
    const RECT inside = Intersect(r, state.bounds);
    if (!IsEmpty(inside)) area.push_back(inside);
  }
  return true;
}

RECT Raster::ToDevice(const RECT& logical) const {
  return {logical.left - state.origin.x, logical.top - state.origin.y, logical.right - state.origin.x,
          logical.bottom - state.origin.y};
}

POINT Raster::ToDevice(POINT logical) const { return {logical.x - state.origin.x, logical.y - state.origin.y}; }

void Raster::Paint(const RECT& device, const Ink& ink, bool mix) const {
  if (ink.kind == Ink::Kind::None || !state.pixels) return;
  // Only XOR mixing changes the result, and only when the caller asked for the DC's mix mode.
  const bool xorMix = mix && state.rop2 == R2_XORPEN;
  for (const RECT& a : area) {
    const RECT r = Intersect(device, a);
    if (IsEmpty(r)) continue;
    // A plain fill avoids calling the per-pixel callback.
    if (ink.kind == Ink::Kind::Solid && !xorMix) {
      state.pixels->Fill(r, ink.color);
      continue;
    }
    const COLORREF text = state.textColor, back = state.backColor;
    state.pixels->Apply(r, [&](LONG x, LONG y, COLORREF old) {
      const COLORREF c = ink.At(x, y, text, back);
      return xorMix ? old ^ c : c;
    });
  }
}

bool Raster::LogicalClip(std::vector<RECT>* clip) const {
  clip->clear();
  if (!state.clipped) return false;
  const POINT o = state.origin;
  // Adds the origin back, undoing ToDevice.
  for (const RECT& c : state.clip) clip->push_back({c.left + o.x, c.top + o.y, c.right + o.x, c.bottom + o.y});
  return true;
}

void Raster::Log(DrawEntry entry) const {
  if (!state.log) return;
  // The entry is marked with the DC's non-client flag and carries the clip only when the DC has
  // one.
  entry.nonClient = state.nonClient;
  std::vector<RECT> clip;
  const bool clipped = LogicalClip(&clip);
  state.log->Add(std::move(entry), clipped ? &clip : nullptr);
}

}  // namespace winplat::gdi
