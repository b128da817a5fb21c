// The windows a picture shows, shared by the drawing and the checks.
#pragma once

#include <vector>

#include "win/win.h"

namespace winplat::picture {

// The window, then the visible top-level windows it owns (directly or through other
// owned windows), from the bottom of the z-order up: the order they are drawn in.
std::vector<HWND> PictureWindows(HWND window);

// The area of the picture in screen coordinates: every rectangle of those windows.
RECT PictureArea(const std::vector<HWND>& windows);

// The visible children of a window from the bottom of the z-order up.
std::vector<HWND> VisibleChildren(HWND window);

}  // namespace winplat::picture
