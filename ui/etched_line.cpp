/*
 * Replaces a static's WM_PAINT with an etched line. The client area is filled with the brush the
 * parent returns for WM_CTLCOLORSTATIC, or with COLOR_BTNFACE without one. FillExtent then draws
 * shadow and highlight strips across the middle, running along the longer side.
 */
#include "ui/etched_line.h"

#include "ui/gdi_holders.h"

namespace {

// A solid rectangle from (x, y) with signed extents: a negative one reaches back.
void FillExtent(HDC dc, int x, int y, int width, int height, int colorIndex) {
  SetBkColor(dc, GetSysColor(colorIndex));
  const RECT rect{x, y, x + width, y + height};
  // An opaque ExtTextOutA with no text fills the rectangle in the background colour.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
}

}  // namespace

LRESULT EtchedLineSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return CallPrevious(window, message, wParam, lParam);
  PaintDC paint(window);
  HDC dc = paint.Dc();
  RECT client{};
  GetClientRect(window, &client);
  const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
      GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  RECT bounds{};
  GetWindowRect(window, &bounds);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  // Example: a 2 by 20 window gives x 1, a shadow in column 1 over rows 0 to 18, a highlight in
  // column 2 over all 20 rows, and a highlight in row 19 over columns 1 and 2.
  if (height > width) {
    const int x = width / 2;
    FillExtent(dc, x, 0, 1, height - 1, COLOR_BTNSHADOW);
    FillExtent(dc, x + 2, 0, -1, height, COLOR_BTNHIGHLIGHT);
    FillExtent(dc, x, height, 2, -1, COLOR_BTNHIGHLIGHT);
  } else {
    const int y = height / 2;
    FillExtent(dc, 0, y, width - 1, 1, COLOR_BTNSHADOW);
    FillExtent(dc, width, y, -1, 2, COLOR_BTNHIGHLIGHT);
    FillExtent(dc, 0, y + 2, width, -1, COLOR_BTNHIGHLIGHT);
  }
  // The previous procedure never paints.
  return 0;
}
