// Rectangle conversions, window sizes and centring.
#include "ui/window_geometry.h"

#include <algorithm>

namespace {

// Fills the rectangle from SPI_GETWORKAREA; false when the call fails.
bool GetWorkArea(RECT& area) { return SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) != FALSE; }

bool WorkAreaCentre(POINT& point) {
  RECT area{};
  if (!GetWorkArea(area)) return false;
  // For the work area (0, 0, 1024, 738), the centre is (512, 369).
  point = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  return true;
}

bool PointerPosition(POINT& point) { return GetCursorPos(&point) != FALSE; }

// The point of modes 2 to 4 (mode 2 always takes the parent).
bool ParentCentre(HWND window, int mode, POINT& point) {
  HWND parent = GetParent(window);
  const bool fallBackToPointer = mode == kCenterOnShownParentOrPointer;
  if (!parent) {
    // A null parent with an error set means the window itself could not be read; a null parent
    // with no error means a top-level window, which falls back.
    if (GetLastError() != ERROR_SUCCESS) return false;
    return fallBackToPointer ? PointerPosition(point) : WorkAreaCentre(point);
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!GetWindowPlacement(parent, &placement)) return false;
  // Mode 2 skips this check, so a minimised parent still gives the centre of its normal position.
  if (mode != kCenterOnParent && (placement.showCmd == SW_HIDE || placement.showCmd == SW_SHOWMINIMIZED))
    return fallBackToPointer ? PointerPosition(point) : WorkAreaCentre(point);
  RECT rect = placement.rcNormalPosition;
  // rcNormalPosition is the restored rectangle, so a maximised parent uses its actual window
  // rectangle.
  if (placement.showCmd == SW_SHOWMAXIMIZED && !GetWindowRect(parent, &rect)) return false;
  point = {rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
  return true;
}

// The start of a window of `length` at `start`, moved back towards `low` until its end
// stays within `high`, never before `low`.
LONG KeepInside(LONG start, LONG length, LONG low, LONG high) {
  // For a start of 850, length 200, low 0 and high 1024: 850 + 200 exceeds 1024, so the start
  // becomes 824. When the length is larger than the span, high - length is below low and the start
  // stays at low.
  start = std::max(low, start);
  if (start + length > high) start = std::max(low, high - length);
  return start;
}

}  // namespace

bool RectScreenToClient(HWND window, RECT& rect) {
  POINT topLeft{rect.left, rect.top};
  // Stops at the first failing corner; if the second corner fails, the top-left is already
  // converted.
  if (!ScreenToClient(window, &topLeft)) return false;
  rect.left = topLeft.x;
  rect.top = topLeft.y;
  POINT bottomRight{rect.right, rect.bottom};
  if (!ScreenToClient(window, &bottomRight)) return false;
  rect.right = bottomRight.x;
  rect.bottom = bottomRight.y;
  return true;
}

bool RectClientToScreen(HWND window, RECT& rect) {
  POINT topLeft{rect.left, rect.top};
  if (!ClientToScreen(window, &topLeft)) return false;
  rect.left = topLeft.x;
  rect.top = topLeft.y;
  POINT bottomRight{rect.right, rect.bottom};
  if (!ClientToScreen(window, &bottomRight)) return false;
  rect.right = bottomRight.x;
  rect.bottom = bottomRight.y;
  return true;
}

bool GetClientSize(HWND window, SIZE& size) {
  RECT rect{};
  if (!GetClientRect(window, &rect)) return false;
  // The client rectangle always starts at (0, 0), so right and bottom are the width and height.
  size = {rect.right, rect.bottom};
  return true;
}

bool GetWindowSize(HWND window, SIZE& size) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return false;
  size = {rect.right - rect.left, rect.bottom - rect.top};
  return true;
}

bool GetWorkAreaSize(SIZE& size) {
  RECT area{};
  if (!GetWorkArea(area)) return false;
  size = {area.right - area.left, area.bottom - area.top};
  return true;
}

bool SetClientSize(HWND window, const SIZE& size) {
  SIZE windowSize{}, clientSize{};
  if (!GetWindowSize(window, windowSize) || !GetClientSize(window, clientSize)) return false;
  // Keeps the frame's thickness: for a window 300 wide with a client 292 wide, a wanted 250 gives
  // 300 + 250 - 292 = 258.
  const int width = windowSize.cx + size.cx - clientSize.cx;
  const int height = windowSize.cy + size.cy - clientSize.cy;
  return SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER) != FALSE;
}

bool SetWindowRect(HWND window, const RECT& rect) {
  return SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOZORDER | SWP_NOOWNERZORDER) != FALSE;
}

int GetShowCommand(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // -1 cannot be confused with a showCmd, since those are never negative.
  if (!GetWindowPlacement(window, &placement)) return -1;
  return static_cast<int>(placement.showCmd);
}

bool CenterWindow(HWND window, int mode) {
  POINT point{};
  bool found = false;
  switch (mode) {
    case kCenterOnWorkArea:
      found = WorkAreaCentre(point);
      break;
    case kCenterOnPointer:
      found = PointerPosition(point);
      break;
    case kCenterOnParent:
    case kCenterOnShownParentOrWorkArea:
    case kCenterOnShownParentOrPointer:
      found = ParentCentre(window, mode, point);
      break;
    default:
      // An unknown mode returns before anything is read or moved.
      return false;
  }
  // PlaceWindowAt runs only once a centre point is found.
  return found && PlaceWindowAt(window, point);
}

bool PlaceWindowAt(HWND window, POINT centre) {
  RECT area{};
  SIZE size{};
  if (!GetWorkArea(area) || !GetWindowSize(window, size)) return false;
  // Halves are truncated, so an odd width puts the extra pixel right of the centre.
  const LONG left = KeepInside(centre.x - size.cx / 2, size.cx, area.left, area.right);
  const LONG top = KeepInside(centre.y - size.cy / 2, size.cy, area.top, area.bottom);
  return SetWindowRect(window, RECT{left, top, left + size.cx, top + size.cy});
}
