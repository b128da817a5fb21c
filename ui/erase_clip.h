// Erasing a parent's background around children that paint all of their own area,
// which keeps the parent from flickering under them when it is resized.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "ui/subclass.h"
#include "win/win.h"

// Whether the child paints its whole rectangle itself: false for transparent children,
// group boxes, frames, flat or transparent toolbars and (with visual styles) push and
// radio buttons and tab controls; true for the rest.
bool ExcludeFromEraseTest(HWND child);

// Stacked on a parent: its WM_ERASEBKGND leaves out the rectangles of the visible
// children that pass ExcludeFromEraseTest, then erases the rest as before.
class EraseClipSubclass : public SubclassHandler, public RefCountedBase {
 public:
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
