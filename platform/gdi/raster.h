// What drawing calls paint through: a DC's state taken at once, the area where drawing
// lands (its surface within the clip region) and brushes as paint.
#pragma once

#include <vector>

#include "platform/gdi/dc_table.h"

namespace winplat::gdi {

// A brush or pen as paint: nothing, one colour, or a tile repeated from the surface's
// (0, 0). A one-bit tile's white pixels take the background colour, its black ones the
// text colour.
struct Ink {
  enum class Kind { None, Solid, Pattern };
  Kind kind = Kind::None;
  COLORREF color = 0;
  std::vector<COLORREF> tile;  // rows top first
  LONG width = 0;
  LONG height = 0;
  bool mono = false;

  COLORREF At(LONG x, LONG y, COLORREF text, COLORREF back) const;
};

// The paint of a brush (a handle or a system colour index + 1); false when it is none.
bool InkOfBrush(HBRUSH brush, Ink* ink);
// The paint of a pen (NULL: the DC's default black pen); false when it is none.
bool InkOfPen(HPEN pen, Ink* ink);

RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);
// The rectangle with its corners in order.
RECT Normalized(const RECT& r);

struct Raster {
  DcState state;
  std::vector<RECT> area;  // disjoint device rectangles

  // False (nothing taken) for a dead DC.
  bool Open(HDC dc);
  RECT ToDevice(const RECT& logical) const;
  POINT ToDevice(POINT logical) const;
  // Paints the device rectangle's part inside the area; `mix` applies the DC's mix mode.
  void Paint(const RECT& device, const Ink& ink, bool mix) const;
  // The DC's clip region in logical coordinates; false when it has none. Entries of the
  // log show within it (and, as drawn, also past the surface: pictures cut them there).
  bool LogicalClip(std::vector<RECT>* clip) const;
  // Adds an entry to the DC's draw log (when it has one).
  void Log(DrawEntry entry) const;
};

}  // namespace winplat::gdi
