// Rectangle regions and a DC's clip region, kept as disjoint device rectangles.
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"
#include "win/win.h"
#include "winplat/faults.h"

using winplat::gdi::GdiObject;
using winplat::gdi::ObjectKind;

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  if (auto code = winplat::Faults().Check("CreateRectRgn")) {
    SetLastError(*code);
    return nullptr;
  }
  GdiObject o;
  o.kind = ObjectKind::Region;
  // Corners are put in order, so (10, 10, 0, 0) is stored as (0, 0, 10, 10).
  o.region = winplat::gdi::Normalized(RECT{left, top, right, bottom});
  return static_cast<HRGN>(winplat::gdi::AddObject(o));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  std::optional<GdiObject> found;
  // A null region is allowed only with RGN_COPY, where it removes the clip.
  if (region) {
    found = winplat::gdi::LookupObject(region);
    if (!found || found->kind != ObjectKind::Region) {
      SetLastError(ERROR_INVALID_HANDLE);
      return RGN_ERROR;
    }
  }
  if ((mode != RGN_DIFF && mode != RGN_COPY) || (mode == RGN_DIFF && !region)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  size_t pieces = 0;
  if (!winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) {
        if (mode == RGN_COPY) {
          s.clipped = region != nullptr;
          s.clip.clear();
          // An empty region still turns clipping on, but with no rectangles. The result is
          // NULLREGION, and Open then gives an empty area.
          if (region && !winplat::gdi::IsEmpty(found->region)) s.clip.push_back(found->region);
        } else {
          // With no clip set, the subtraction starts from the whole surface.
          const std::vector<RECT> before = s.clipped ? s.clip : std::vector<RECT>{s.bounds};
          s.clip = winplat::SubtractRect(before, found->region);
          s.clipped = true;
        }
        if (!s.clipped) {
          pieces = winplat::gdi::IsEmpty(s.bounds) ? 0 : 1;
          return;
        }
        // Counts clip rectangles that reach into the surface: none gives NULLREGION, one gives
        // SIMPLEREGION and more give COMPLEXREGION.
        for (const RECT& r : s.clip)
          if (!winplat::gdi::IsEmpty(winplat::gdi::Intersect(r, s.bounds))) ++pieces;
      })) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  if (pieces == 0) return NULLREGION;
  return pieces == 1 ? SIMPLEREGION : COMPLEXREGION;
}
