// ExtTextOutA: an optional opaque rectangle, then one box per character (its advance,
// or the caller's), logged as one text entry.
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/raster.h"
#include "win/win.h"

// Checks the DC and options, fills the opaque rectangle in the background colour, logs one text
// entry, then paints one solid box for each character that is not a space.
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  winplat::gdi::Raster raster;
  if (!raster.Open(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only ETO_OPAQUE and ETO_CLIPPED may be set; any other bit, or a null text with a non-zero
  // count, fails before anything is logged or painted.
  if ((options & ~static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED)) || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const winplat::FontCell cell = winplat::CellOfFontHandle(raster.state.font);
  const COLORREF text_color = raster.state.textColor, back = raster.state.backColor;
  winplat::gdi::Ink ink;
  ink.kind = winplat::gdi::Ink::Kind::Solid;
  RECT box{};
  // Without a rectangle both flags are ignored.
  const bool boxed = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
  if (boxed) box = winplat::gdi::Normalized(*rect);
  if (boxed && (options & ETO_OPAQUE)) {
    winplat::DrawEntry e;
    e.kind = winplat::DrawKind::Fill;
    e.rect = box;
    e.color = back;
    raster.Log(e);
    ink.color = back;
    raster.Paint(raster.ToDevice(box), ink, false);
  }
  if (count == 0) return TRUE;
  // Each character from its advance; the text's extent spans them all.
  std::vector<LONG> advances = cell.Advances(std::string_view(text, count));
  // The caller's widths replace the font advances one for one, so dx must hold count entries.
  if (dx)
    for (UINT i = 0; i < count; ++i) advances[i] = dx[i];
  std::vector<LONG> starts;
  LONG at = x;
  // For example, advances 8, 8 and 6 from x=10 give starts 10, 18 and 26, and at=32, the extent's
  // right edge.
  for (UINT i = 0; i < count; ++i) {
    starts.push_back(at);
    at += advances[i];
  }
  const RECT extent{x, y, at, y + cell.height};
  winplat::DrawEntry e = winplat::TextEntry(cell, std::string(text, count), std::move(advances), {x, y},
                                            (boxed && (options & ETO_CLIPPED)) ? &box : nullptr);
  e.color = text_color;
  e.background = back;
  e.opaque = raster.state.backMode == OPAQUE;
  raster.Log(e);
  // The text's pixels stay inside the clip rectangle too.
  if (options & ETO_CLIPPED && boxed) {
    std::vector<RECT> kept;
    const RECT device = raster.ToDevice(box);
    for (const RECT& a : raster.area) {
      const RECT r = winplat::gdi::Intersect(a, device);
      if (!winplat::gdi::IsEmpty(r)) kept.push_back(r);
    }
    raster.area.swap(kept);
  }
  // The background behind the whole extent is painted only in OPAQUE background mode.
  if (e.opaque) {
    ink.color = back;
    raster.Paint(raster.ToDevice(extent), ink, false);
  }
  ink.color = text_color;
  for (UINT i = 0; i < count; ++i) {
    if (text[i] == ' ') continue;
    // Each box's right edge is the next start minus one: with start 26 and at=32, the last box
    // ends at 31.
    const LONG end = i + 1 < count ? starts[i + 1] : at;
    raster.Paint(raster.ToDevice(RECT{starts[i], y, end - 1, y + cell.height}), ink, false);
  }
  return TRUE;
}
