// Window rectangles and sizes, and placing a window at the centre of the work area,
// the mouse pointer or its parent. Every function reports failure through its result
// (false, or -1 for GetShowCommand) and leaves the window where it was.
#pragma once

#include "win/win.h"

// Both corners converted (ScreenToClient, ClientToScreen); false at the first corner
// that fails, the rectangle then partly converted.
bool RectScreenToClient(HWND window, RECT& rect);
bool RectClientToScreen(HWND window, RECT& rect);

// The client area's right and bottom, the window rectangle's width and height, the
// work area's width and height.
bool GetClientSize(HWND window, SIZE& size);
bool GetWindowSize(HWND window, SIZE& size);
bool GetWorkAreaSize(SIZE& size);

// Resizes the window so that its client area gets the wanted size (no move).
bool SetClientSize(HWND window, const SIZE& size);
// Moves and sizes the window to the rectangle (parent client coordinates).
bool SetWindowRect(HWND window, const RECT& rect);
// The showCmd of the window's placement (SW_SHOWNORMAL ...), -1 when unreadable.
int GetShowCommand(HWND window);

// Where CenterWindow puts a window.
enum CenterMode {
  kCenterOnWorkArea = 0,
  kCenterOnPointer = 1,
  kCenterOnParent = 2,
  // The parent unless it is hidden or minimised, else the work area or the pointer.
  kCenterOnShownParentOrWorkArea = 3,
  kCenterOnShownParentOrPointer = 4,
};
// Centres the window on the point of the mode (a missing parent falls back to the
// work area, or to the pointer for mode 4), kept inside the work area.
bool CenterWindow(HWND window, int mode);
// Centres the window on the point; where it does not fit in the work area, it is
// aligned to the work area's left or top edge.
bool PlaceWindowAt(HWND window, POINT centre);
