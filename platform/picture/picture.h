// Pictures of windows for tests: a window, its frame and every visible child drawn
// from their draw logs (winplat/draw.h) with cairo, as PNG or SVG. Texts are set in
// the fonts the font model measures with, each character where it was measured; marks,
// edges and focus frames as the layer describes them. Tests only: product programs
// never link this library.
#pragma once

#include <string>

#include "win/win.h"

namespace winplat {

// False when the window does not exist or the file cannot be written.
bool SavePng(HWND window, const std::string& path);
bool SaveSvg(HWND window, const std::string& path);

}  // namespace winplat
