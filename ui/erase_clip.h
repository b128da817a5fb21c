// Erasing a parent's background around children that paint all of their own area,
// which keeps the parent from flickering under them when it is resized.
#pragma once

#include "win/win.h"

// Whether the child paints its whole rectangle itself: false for transparent children,
// group boxes, frames, flat or transparent toolbars and (with visual styles) push and
// radio buttons and tab controls; true for the rest.
bool ExcludeFromEraseTest(HWND child);
