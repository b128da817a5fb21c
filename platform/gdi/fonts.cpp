// The font model: the profile's [fonts] table gives the cell of a face at a LOGFONT
// height; the advances of its characters come from font_widths.cpp (proportional
// faces) or are 0.6 em each (fixed-pitch faces).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/gdi/font_widths.h"
#include "platform/gdi/objects.h"
#include "win/crt.h"
#include "win/kernel.h"
#include "winplat/draw.h"
#include "winplat/ini.h"
#include "winplat/machine.h"

namespace winplat {

// The advances of one size and style, made once and kept.
struct FontWidths {
  // Indexed by byte minus kFirstMeasured.
  LONG advances[gdi::kMeasuredCount] = {};
  LONG average = 0;
  LONG maximum = 0;
};

namespace {

// "13,11": cell height and ascent; an entry of earlier profiles has a character
// width first ("6,13,11"), which the advances replace. False unless the numbers are
// there and sound.
bool ParseCell(const std::string& text, FontCell* cell) {
  // rest catches trailing text: "13,11x" matches neither form and is refused, while "13,11" makes
  // the first scan stop at 2 and falls to the second.
  long first = 0, second = 0, third = 0;
  long height = 0, ascent = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%ld , %ld , %ld %c", &first, &second, &third, &rest) == 3) {
    height = second;
    ascent = third;
  } else if (std::sscanf(text.c_str(), "%ld , %ld %c", &first, &second, &rest) == 2) {
    height = first;
    ascent = second;
  } else {
    return false;
  }
  // The ascent must lie within 0 to height.
  if (height <= 0 || ascent < 0 || ascent > height) return false;
  cell->height = height;
  cell->ascent = ascent;
  return true;
}

// Height defaults to 13 and ascent to height * 11 / 13, so a profile height of 26 gives an ascent
// of 22.
FontCell DefaultCell() {
  FontCell cell;
  cell.height = static_cast<LONG>(ProfileNumber("fonts", "default_height", 13));
  if (cell.height <= 0) cell.height = 13;
  cell.ascent = static_cast<LONG>(ProfileNumber("fonts", "default_ascent", cell.height * 11 / 13));
  if (cell.ascent > cell.height) cell.ascent = cell.height;
  return cell;
}

// Rounds to nearest for positive values: Scale(13, 3, 5) = (39 + 2) / 5 = 8.
LONG Scale(LONG value, LONG numerator, LONG denominator) {
  return static_cast<LONG>((static_cast<long long>(value) * numerator + denominator / 2) / denominator);
}

// Each comma-separated name is trimmed of spaces and compared without case; empty items never
// match, and a trailing comma ends the loop cleanly.
bool IsFixedFace(const std::string& face) {
  const std::string list = ProfileValue("fonts", "fixed_faces", "Courier New");
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    size_t b = start, e = end;
    while (b < e && list[b] == ' ') ++b;
    while (e > b && list[e - 1] == ' ') --e;
    if (e > b && EqualNoCase(list.substr(b, e - b), face)) return true;
    start = end + 1;
  }
  return false;
}

// Fixed pitch gives every character 3/5 em, at least 1 (em 13 gives 8). Proportional faces use the
// measured table for an exact em when there is one, and otherwise scale the design units.
std::unique_ptr<FontWidths> MakeWidths(bool fixedPitch, bool bold, LONG em) {
  auto widths = std::make_unique<FontWidths>();
  if (fixedPitch) {
    const LONG advance = std::max<LONG>(1, Scale(em, 3, 5));
    for (LONG& a : widths->advances) a = advance;
    widths->average = widths->maximum = advance;
    return widths;
  }
  const gdi::FaceWidths& face = bold ? gdi::kSansBold : gdi::kSansRegular;
  const gdi::FaceWidths::Sized* sized = nullptr;
  for (const gdi::FaceWidths::Sized& s : face.sized)
    if (s.pixelsPerEm == em) sized = &s;
  for (int i = 0; i < gdi::kMeasuredCount; ++i) {
    widths->advances[i] = sized ? sized->advances[i] : Scale(face.units[i], em, face.unitsPerEm);
    widths->maximum = std::max(widths->maximum, widths->advances[i]);
  }
  // As dialog base units are measured: the letters' width / 26, rounded by halves.
  LONG letters = 0;
  for (int c = 'A'; c <= 'Z'; ++c)
    letters += widths->advances[c - gdi::kFirstMeasured] + widths->advances[c + 32 - gdi::kFirstMeasured];
  // The 52 letters sum to twice 26 average widths; halving rounds, so a sum of 338 gives 338 / 26
  // = 13 and then (13 + 1) / 2 = 7.
  widths->average = std::max<LONG>(1, (letters / 26 + 1) / 2);
  return widths;
}

const FontWidths* WidthsOf(bool fixedPitch, bool bold, LONG em) {
  static std::mutex lock;
  static std::map<std::tuple<bool, bool, LONG>, std::unique_ptr<FontWidths>> made;
  std::lock_guard<std::mutex> guard(lock);
  // Bold is folded to false for fixed pitch, whose widths ignore it. Entries are never erased, so
  // the returned pointer stays valid.
  std::unique_ptr<FontWidths>& widths = made[{fixedPitch, fixedPitch ? false : bold, em}];
  if (!widths) widths = MakeWidths(fixedPitch, bold, em);
  return widths.get();
}

// The code page 1252 byte of a character, or -1 when it has none.
int Cp1252Byte(char16_t unit) {
  // Units below 0x80 and from 0xA0 to 0xFF are their own byte; 0x80 to 0x9F give -1. Others are
  // converted, and a default-character substitution counts as having no byte.
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  if (unit < 0x100) return -1;
  char byte = 0;
  BOOL usedDefault = FALSE;
  if (WideCharToMultiByte(1252, 0, &unit, 1, &byte, 1, nullptr, &usedDefault) != 1 || usedDefault) return -1;
  return static_cast<unsigned char>(byte);
}

// The advance of a code page 1252 byte; the average for a control character or a
// byte the page leaves undefined.
LONG ByteAdvance(const FontWidths& widths, int byte) {
  // Bytes below kFirstMeasured, DEL and the five bytes code page 1252 leaves undefined take the
  // average.
  if (byte < gdi::kFirstMeasured || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
      byte == 0x9D)
    return widths.average;
  return widths.advances[byte - gdi::kFirstMeasured];
}

}  // namespace

LONG FontCell::Advance(char16_t unit) const {
  const int byte = Cp1252Byte(unit);
  return byte < 0 ? widths->average : ByteAdvance(*widths, byte);
}

LONG FontCell::Average() const { return widths->average; }

LONG FontCell::Maximum() const { return widths->maximum; }

// Under code page 1252 every byte is measured directly, and under other pages so is every byte
// below 0x80. A lead byte with a byte after it gives both the average; other high bytes are
// converted through the ANSI page and measured as UTF-16.
std::vector<LONG> FontCell::Advances(std::string_view ansi) const {
  std::vector<LONG> out(ansi.size(), 0);
  const bool latin = GetACP() == 1252;
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(ansi[i]);
    if (byte < 0x80 || latin) {
      out[i] = ByteAdvance(*widths, byte);
    } else if (isleadbyte(byte) && i + 1 < ansi.size()) {
      out[i] = out[i + 1] = widths->average;
      ++i;
    } else {
      char16_t unit = 0;
      const char single = static_cast<char>(byte);
      out[i] = MultiByteToWideChar(CP_ACP, 0, &single, 1, &unit, 1) == 1 ? Advance(unit) : widths->average;
    }
  }
  return out;
}

LONG FontCell::Width(std::string_view ansi) const {
  LONG width = 0;
  for (LONG advance : Advances(ansi)) width += advance;
  return width;
}

LONG FontCell::Width(std::u16string_view wide) const {
  LONG width = 0;
  for (char16_t unit : wide) width += Advance(unit);
  return width;
}

// An lfHeight of 0 keeps the default cell. Otherwise the profile key "face|height" is tried, then
// scaling: with default 13/11, lfHeight -11 gives cell 13, ascent 11, em 11, and lfHeight 26 gives
// cell 26, ascent 22, em 22.
FontCell CellOfFont(const LOGFONTA& font) {
  const FontCell base = DefaultCell();
  FontCell cell = base;
  const std::string face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
  if (font.lfHeight != 0 && !ParseCell(ProfileValue("fonts", face + "|" + std::to_string(font.lfHeight)), &cell)) {
    // Scaled from the default entry: a negative height is the character height (the
    // cell less its internal leading), a positive one the cell height.
    const LONG baseEm = base.ascent > 0 ? base.ascent : base.height;
    const LONG cellHeight = font.lfHeight < 0 ? Scale(-font.lfHeight, base.height, baseEm) : font.lfHeight;
    cell.height = cellHeight > 0 ? cellHeight : 1;
    cell.ascent = Scale(cell.height, base.ascent, base.height);
  }
  const LONG baseEm = base.ascent > 0 ? base.ascent : base.height;
  if (font.lfHeight < 0)
    cell.em = -font.lfHeight;
  else if (font.lfHeight > 0)
    cell.em = Scale(font.lfHeight, baseEm, base.height);
  else
    cell.em = baseEm;
  if (cell.em < 1) cell.em = 1;
  // FW_SEMIBOLD and heavier count as bold.
  cell.bold = font.lfWeight >= FW_SEMIBOLD;
  cell.fixedPitch = IsFixedFace(face);
  cell.font = font;
  cell.widths = WidthsOf(cell.fixedPitch, cell.bold, cell.em);
  return cell;
}

// Any handle that is not a font gets a zeroed LOGFONT with normal weight, so height 0 and an empty
// face give the default cell.
FontCell CellOfFontHandle(HFONT font) {
  std::optional<gdi::GdiObject> object = gdi::LookupObject(font);
  if (!object || object->kind != gdi::ObjectKind::Font) {
    LOGFONTA none{};
    none.lfWeight = FW_NORMAL;
    return CellOfFont(none);
  }
  return CellOfFont(object->font);
}

// The rect is as wide as the advances add up and as tall as the cell; clip defaults to the rect.
// Colours and opacity are left for the caller to set.
DrawEntry TextEntry(const FontCell& cell, const std::string& text, std::vector<LONG> advances, POINT at,
                    const RECT* clip) {
  DrawEntry e;
  e.kind = DrawKind::Text;
  LONG width = 0;
  for (LONG advance : advances) width += advance;
  e.rect = {at.x, at.y, at.x + width, at.y + cell.height};
  e.clip = clip ? *clip : e.rect;
  e.text = text;
  e.face = cell.font.lfFaceName;
  e.fontHeight = cell.height;
  e.ascent = cell.ascent;
  e.em = cell.em;
  e.advances = std::move(advances);
  e.fixedPitch = cell.fixedPitch;
  e.bold = cell.bold;
  e.underline = cell.font.lfUnderline != 0;
  return e;
}

}  // namespace winplat
