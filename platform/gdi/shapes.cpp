// Pens and the shapes they outline: lines from the current position, rectangles and
// rounded rectangles filled with the DC's brush, all mixed by the DC's mix mode.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"
#include "win/win.h"
#include "winplat/faults.h"

namespace winplat::gdi {

namespace {

// The pen and brush of a live DC as paint; false (with the error set) when the DC is dead
// or holds something that is no pen or brush.
bool OpenInks(HDC dc, Raster* raster, Ink* pen, Ink* brush) {
  if (!raster->Open(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!InkOfPen(raster->state.pen, pen) ||
      !InkOfBrush(raster->state.brush ? raster->state.brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                  brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// A shape of rows: row i of `box` (device) spans [left + inset[i], right - inset[i]).
// Pixels with a neighbour above, below, left or right outside the shape are its outline
// (the pen's); the rest is its inside (the brush's).
void DrawRows(const Raster& raster, const RECT& box, const std::vector<LONG>& inset, const Ink& pen, const Ink& brush) {
  const LONG height = box.bottom - box.top;
  for (LONG i = 0; i < height; ++i) {
    const LONG y = box.top + i;
    const LONG left = box.left + inset[i], right = box.right - inset[i];
    if (right <= left) continue;
    LONG innerLeft = left + 1, innerRight = right - 1;
    if (i == 0 || i == height - 1) {
      innerLeft = innerRight = left;
    } else {
      innerLeft = std::max({innerLeft, box.left + inset[i - 1], box.left + inset[i + 1]});
      innerRight = std::min({innerRight, box.right - inset[i - 1], box.right - inset[i + 1]});
    }
    if (pen.kind == Ink::Kind::None) {
      raster.Paint({left, y, right, y + 1}, brush, true);
      continue;
    }
    if (innerRight <= innerLeft) {
      raster.Paint({left, y, right, y + 1}, pen, true);
      continue;
    }
    raster.Paint({left, y, innerLeft, y + 1}, pen, true);
    raster.Paint({innerLeft, y, innerRight, y + 1}, brush, true);
    raster.Paint({innerRight, y, right, y + 1}, pen, true);
  }
}

// Rectangle and RoundRect: `ellipse` 0 x 0 for square corners.
BOOL Shape(HDC dc, const RECT& logical, SIZE ellipse) {
  Raster raster;
  Ink pen, brush;
  if (!OpenInks(dc, &raster, &pen, &brush)) return FALSE;
  RECT box = Normalized(logical);
  if (pen.kind == Ink::Kind::None) {
    // Without an outline the shape is one pixel narrower and lower.
    box.right -= 1;
    box.bottom -= 1;
  }
  if (IsEmpty(box)) return TRUE;
  if (raster.state.rop2 == R2_COPYPEN) {
    DrawEntry e;
    if (brush.kind != Ink::Kind::None) {
      e.kind = DrawKind::Fill;
      e.rect = box;
      e.color = brush.color;
      raster.Log(e);
    }
    if (pen.kind != Ink::Kind::None) {
      e.kind = DrawKind::Frame;
      e.rect = box;
      e.color = pen.color;
      raster.Log(e);
    }
  }
  const RECT device = raster.ToDevice(box);
  const LONG width = device.right - device.left, height = device.bottom - device.top;
  std::vector<LONG> inset(static_cast<size_t>(height), 0);
  const double rx = std::min<LONG>(std::abs(ellipse.cx), width) / 2.0;
  const double ry = std::min<LONG>(std::abs(ellipse.cy), height) / 2.0;
  if (rx > 0 && ry > 0) {
    for (LONG i = 0; i < height; ++i) {
      const double d = std::min(i, height - 1 - i) + 0.5;
      if (d >= ry) continue;
      const double t = (ry - d) / ry;
      inset[static_cast<size_t>(i)] = static_cast<LONG>(std::floor(rx - rx * std::sqrt(1 - t * t) + 0.75));
    }
  }
  DrawRows(raster, device, inset, pen, brush);
  return TRUE;
}

}  // namespace

}  // namespace winplat::gdi

using winplat::gdi::Ink;
using winplat::gdi::Raster;

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if ((style != PS_SOLID && style != PS_NULL) || (style == PS_SOLID && (width < 0 || width > 1))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto code = winplat::Faults().Check("CreatePen")) {
    SetLastError(*code);
    return nullptr;
  }
  winplat::gdi::GdiObject o;
  o.kind = winplat::gdi::ObjectKind::Pen;
  o.pen.lopnStyle = static_cast<UINT>(style);
  o.pen.lopnWidth.x = style == PS_NULL ? 0 : 1;
  o.pen.lopnColor = style == PS_NULL ? 0 : color;
  return static_cast<HPEN>(winplat::gdi::AddObject(o));
}

int WINAPI SetROP2(HDC dc, int mode) {
  if (mode != R2_COPYPEN && mode != R2_XORPEN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = 0;
  if (!winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) {
        previous = s.rop2;
        s.rop2 = mode;
      }))
    SetLastError(ERROR_INVALID_HANDLE);
  return previous;
}

int WINAPI GetROP2(HDC dc) {
  int mode = 0;
  if (!winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) { mode = s.rop2; })) SetLastError(ERROR_INVALID_HANDLE);
  return mode;
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  POINT old{};
  if (!winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) {
        old = s.position;
        s.position = {x, y};
      })) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (previous) *previous = old;
  return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  Raster raster;
  Ink pen, brush;
  if (!winplat::gdi::OpenInks(dc, &raster, &pen, &brush)) return FALSE;
  const POINT from = raster.state.position, to{x, y};
  winplat::gdi::WithDc(dc, [&](winplat::gdi::DcState& s) { s.position = to; });
  if (pen.kind == Ink::Kind::None) return TRUE;
  if (raster.state.rop2 == R2_COPYPEN) {
    winplat::DrawEntry e;
    e.kind = winplat::DrawKind::Line;
    e.rect = {from.x, from.y, to.x, to.y};
    e.color = pen.color;
    raster.Log(e);
  }
  // Bresenham's steps from the start, the end point left out.
  POINT p = raster.ToDevice(from);
  const POINT end = raster.ToDevice(to);
  const LONG dx = std::abs(end.x - p.x), dy = -std::abs(end.y - p.y);
  const LONG sx = p.x < end.x ? 1 : -1, sy = p.y < end.y ? 1 : -1;
  LONG error = dx + dy;
  while (p.x != end.x || p.y != end.y) {
    raster.Paint({p.x, p.y, p.x + 1, p.y + 1}, pen, true);
    const LONG twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.y += sy;
    }
  }
  return TRUE;
}

BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return winplat::gdi::Shape(dc, RECT{left, top, right, bottom}, SIZE{0, 0});
}

BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return winplat::gdi::Shape(dc, RECT{left, top, right, bottom}, SIZE{width, height});
}
