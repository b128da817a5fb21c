// The package-contents window both installers open from their dialog: a modeless tool
// window over the program's RTF 130.
#pragma once

#include "win/win.h"

// The message the package window sends its owner when it goes: the owner forgets it.
inline constexpr UINT kPackageWindowClosed = WM_USER + 1;

// The window's procedure. WM_INITDIALOG places it at the pointer and fills its client
// area with a read-only rich edit of RTF 130 on the tooltip colour, anchored to all
// four edges; the close box destroys it; WM_DESTROY tells the owner.
INT_PTR CALLBACK PackageContentsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The smallest tracking size of a dialog: `cx` by `cy` dialog units plus the frame the
// non-client metrics give (twice the border and 6 pixels across; the caption, twice
// the border and 7 pixels down).
void SetMinTrackSize(HWND dialog, MINMAXINFO& info, int cx, int cy);
