// The object table of gdi: fonts, brushes and pens, and the stock objects.
#pragma once

#include <optional>

#include "win/gdi.h"

namespace winplat::gdi {

enum class ObjectKind { Font, Brush, Pen };

struct GdiObject {
  ObjectKind kind = ObjectKind::Brush;
  bool stock = false;
  LOGFONTA font{};
  LOGBRUSH brush{};
  LOGPEN pen{};
};

// The object behind a handle (a table entry, a stock object or a system colour
// brush); nothing for a handle that is none of them.
std::optional<GdiObject> LookupObject(HGDIOBJ object);

}  // namespace winplat::gdi
