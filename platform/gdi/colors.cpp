// System colours: the profile's [colors] section, one "R G B" line per COLOR_ index
// name ("btnface=212 208 200").
#include <cstdio>

#include "winplat/draw.h"
#include "winplat/machine.h"

namespace winplat {

namespace {

// The position of each name is its COLOR_ index, so the order must not change; the empty name
// marks an index with no profile key.
const char* const kColorNames[] = {
    "scrollbar",
    "background",
    "activecaption",
    "inactivecaption",
    "menu",
    "window",
    "windowframe",
    "menutext",
    "windowtext",
    "captiontext",
    "activeborder",
    "inactiveborder",
    "appworkspace",
    "highlight",
    "highlighttext",
    "btnface",
    "btnshadow",
    "graytext",
    "btntext",
    "inactivecaptiontext",
    "btnhighlight",
    "3ddkshadow",
    "3dlight",
    "infotext",
    "infobk",
    "",
    "hotlight",
    "gradientactivecaption",
    "gradientinactivecaption",
    "menuhilight",
    "menubar",
};

}  // namespace

COLORREF SystemColor(int index) {
  // Out-of-range indices and the empty-named slot give 0 without reading the profile.
  if (index < 0 || index >= static_cast<int>(sizeof kColorNames / sizeof kColorNames[0]) || !*kColorNames[index])
    return 0;
  unsigned r = 0, g = 0, b = 0;
  // The value must hold exactly three unsigned numbers, so "btnface=212 208 200" gives RGB(212,
  // 208, 200); a missing key or a shorter line gives 0.
  if (std::sscanf(ProfileValue("colors", kColorNames[index]).c_str(), "%u %u %u", &r, &g, &b) != 3) return 0;
  return RGB(r, g, b);
}

}  // namespace winplat
