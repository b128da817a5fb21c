// The size grip's painting.
#include "ui/size_grip.h"

#include "ui/gdi_holders.h"

namespace {

void Fill(HDC dc, LONG left, LONG top, LONG right, LONG bottom, int colorIndex) {
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(colorIndex));
}

// One dot whose lower-right corner is at (right, bottom): a highlight square under a
// shadow square one pixel up and left.
void Dot(HDC dc, LONG right, LONG bottom) {
  Fill(dc, right - 3, bottom - 3, right - 1, bottom - 1, COLOR_WINDOW);
  Fill(dc, right - 4, bottom - 4, right - 2, bottom - 2, COLOR_BTNSHADOW);
}

}  // namespace

INT_PTR AnswerGripCorner(HWND dialog, LPARAM point) {
  RECT frame{};
  GetWindowRect(dialog, &frame);
  const int x = static_cast<short>(LOWORD(point));
  const int y = static_cast<short>(HIWORD(point));
  if (frame.right - x >= kGripCornerReach || frame.bottom - y >= kGripCornerReach) return FALSE;
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, HTBOTTOMRIGHT);
  return TRUE;
}

LRESULT SizeGripSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return CallPrevious(window, message, wParam, lParam);
  PaintDC paint(window);
  RECT client{};
  GetClientRect(window, &client);
  {
    MemoryDC memory(paint.Dc(), &client);
    FillRect(memory.Dc(), &client, GetSysColorBrush(COLOR_BTNFACE));
    // Rows of 3, 2 and 1 dots from the bottom, each 4 pixels apart.
    for (int row = 0; row < 3; ++row)
      for (int dot = 0; dot < 3 - row; ++dot) Dot(memory.Dc(), client.right - 4 * dot, client.bottom - 4 * row);
  }
  return 0;
}
