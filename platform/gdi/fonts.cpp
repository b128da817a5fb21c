// The font model: every character of a font is one cell wide; the profile's [fonts]
// table gives the cell of a face at a LOGFONT height.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/objects.h"
#include "winplat/draw.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

// "6,13,11": width, cell height, ascent; false unless all three are there.
bool ParseCell(const std::string& text, FontCell* cell) {
  long width = 0, height = 0, ascent = 0;
  if (std::sscanf(text.c_str(), "%ld , %ld , %ld", &width, &height, &ascent) != 3) return false;
  if (width <= 0 || height <= 0 || ascent < 0 || ascent > height) return false;
  cell->width = width;
  cell->height = height;
  cell->ascent = ascent;
  return true;
}

FontCell DefaultCell() {
  FontCell cell;
  cell.width = static_cast<LONG>(ProfileNumber("fonts", "default_width", 6));
  cell.height = static_cast<LONG>(ProfileNumber("fonts", "default_height", 13));
  cell.ascent = static_cast<LONG>(ProfileNumber("fonts", "default_ascent", cell.height * 11 / 13));
  if (cell.ascent > cell.height) cell.ascent = cell.height;
  return cell;
}

LONG Scale(LONG value, LONG numerator, LONG denominator) {
  return static_cast<LONG>((static_cast<long long>(value) * numerator + denominator / 2) / denominator);
}

}  // namespace

FontCell CellOfFont(const LOGFONTA& font) {
  FontCell cell = DefaultCell();
  const std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  if (font.lfHeight != 0 && !ParseCell(ProfileValue("fonts", face + "|" + std::to_string(font.lfHeight)), &cell)) {
    // Scaled from the default entry: a negative height is the character height (the
    // cell less its internal leading), a positive one the cell height.
    const FontCell base = DefaultCell();
    const LONG baseEm = base.ascent > 0 ? base.ascent : base.height;
    const LONG cellHeight = font.lfHeight < 0 ? Scale(-font.lfHeight, base.height, baseEm) : font.lfHeight;
    cell.height = cellHeight > 0 ? cellHeight : 1;
    cell.width = Scale(cell.height, base.width, base.height);
    if (cell.width < 1) cell.width = 1;
    cell.ascent = Scale(cell.height, base.ascent, base.height);
  }
  cell.bold = font.lfWeight >= FW_SEMIBOLD;
  cell.font = font;
  return cell;
}

FontCell CellOfFontHandle(HFONT font) {
  std::optional<gdi::GdiObject> object = gdi::LookupObject(font);
  if (!object || object->kind != gdi::ObjectKind::Font) {
    LOGFONTA none{};
    none.lfWeight = FW_NORMAL;
    return CellOfFont(none);
  }
  return CellOfFont(object->font);
}

}  // namespace winplat
