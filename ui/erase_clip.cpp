/*
 * Clips the rectangles of opaque, visible children out of a parent's erase DC before the previous
 * procedure erases it. EraseClipSubclass walks the direct children in z order.
 * ExcludeFromEraseTest decides from class name and style whether a child covers its whole
 * rectangle, and ClipOut subtracts that rectangle from the DC's clip region.
 */
#include "ui/erase_clip.h"

#include <cstring>

#include "ui/gdi_holders.h"
#include "ui/theme.h"

bool ExcludeFromEraseTest(HWND child) {
  char name[64];
  // A class name that cannot be read leaves the child erased under.
  if (GetClassNameA(child, name, sizeof name) == 0) return false;
  if (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) return false;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
  const bool themed = AreThemesActive() && Uxtheme::IsAppThemed();
  if (std::strcmp(name, "ToolbarWindow32") == 0)
    return !(style & (TBSTYLE_TRANSPARENT | TBSTYLE_WRAPABLE | TBSTYLE_FLAT));
  if (std::strcmp(name, "Button") == 0) {
    // The low four bits are the button type; check boxes and owner-drawn buttons fall to default
    // and are clipped.
    switch (style & 0xF) {
      case BS_GROUPBOX:
        return false;
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
      case BS_RADIOBUTTON:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_AUTORADIOBUTTON:
      case BS_PUSHBOX:
        return !themed;
      default:
        return true;
    }
  }
  if (std::strcmp(name, "Static") == 0) {
    switch (style & 0x1F) {
      case SS_BLACKFRAME:
      case SS_GRAYFRAME:
      case SS_WHITEFRAME:
      case SS_ETCHEDFRAME:
        return false;
      case SS_ICON:
      case SS_ENHMETAFILE:
        return !(style & SS_CENTERIMAGE);
      default:
        return true;
    }
  }
  if (std::strcmp(name, "SysTabControl32") == 0) return !themed;
  return true;
}

namespace {

// The child's rectangle in device units of the parent's DC, left out of its clip region.
bool ClipOut(HWND parent, HDC dc, HWND child) {
  RECT rect{};
  if (!GetWindowRect(child, &rect)) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  SetLastError(0);
  // MapWindowPoints also returns 0 for a zero offset, so only a non-zero last error marks failure.
  if (MapWindowPoints(nullptr, parent, corners, 2) == 0 && GetLastError() != 0) return false;
  if (!LPtoDP(dc, corners, 2)) return false;
  GdiObject region(CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y));
  if (!region.Handle()) return false;
  // The DC keeps its own copy of the region, so GdiObject may delete this one on return.
  return ExtSelectClipRgn(dc, static_cast<HRGN>(region.Handle()), RGN_DIFF) != RGN_ERROR;
}

}  // namespace

LRESULT EraseClipSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    const auto dc = reinterpret_cast<HDC>(wParam);
    // A child whose ClipOut fails is simply erased under.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (IsWindowVisible(child) && ExcludeFromEraseTest(child)) ClipOut(window, dc, child);
  }
  return CallPrevious(window, message, wParam, lParam);
}
