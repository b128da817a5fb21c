// Resources winplat-rc makes from a description instead of taking a file's bytes:
// dialog templates and icon groups.
#pragma once

#include <string>
#include <vector>

namespace winplat::rc {

// A dialog description (a ".dlg" file) as DLGTEMPLATEEX bytes. One statement a line,
// '#' starts a comment line:
//   dialog X Y CX CY                      position and size in dialog units
//   style EXPR        exstyle EXPR        the window's styles
//   caption "TEXT"
//   font POINTS "FACE" [WEIGHT [ITALIC [CHARSET]]]   needs DS_SETFONT in the style
//   control ID CLASS TEXT X Y CX CY EXPR [ex EXPR]   one per control, in tab order
// EXPR is names of styles (WS_CHILD, BS_AUTOCHECKBOX ...) and numbers joined by '|'.
// CLASS is Button, Edit, Static, ListBox, ScrollBar or ComboBox (written as their
// ordinals) or any other class name; TEXT is "text" (\" and \\ escaped) or #N for an
// ordinal (an SS_ICON's icon). Texts are UTF-8 and become UTF-16. Throws
// std::runtime_error naming the line on a mistake.
std::vector<unsigned char> CompileDialog(const std::string& path);

// An icon group (RT_GROUP_ICON) from its sizes ("32x32 16x16"): the group header and
// one entry a size, 32 bits per pixel, with no icon images behind them.
std::vector<unsigned char> IconGroupOfSizes(const std::string& sizes);

}  // namespace winplat::rc
