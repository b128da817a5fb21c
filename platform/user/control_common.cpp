// Notifications, colours and small helpers of the standard controls.
#include "platform/user/control_common.h"

namespace winplat::user {

// Sends nothing when the control is unknown, is not a child, or has no parent. Otherwise wParam
// holds the control id in its low word and the code in its high word, so the id is cut to 16 bits.
void NotifyParent(HWND control, WORD code) {
  std::shared_ptr<Window> w = Find(control);
  if (!w || !w->IsChild() || !w->parent) return;
  SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

// The parent is asked only when it is itself a known window. A zero brush from it falls back to
// the default procedure, which sets the system colours.
HBRUSH ControlBrush(HWND control, HDC dc, UINT message) {
  std::shared_ptr<Window> w = Find(control);
  HBRUSH brush = nullptr;
  if (w && w->IsChild() && Find(w->parent))
    brush = reinterpret_cast<HBRUSH>(
        SendMessageA(w->parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return brush;
}

RECT Inset(RECT rect, LONG by) { return {rect.left + by, rect.top + by, rect.right - by, rect.bottom - by}; }

void OffsetRectBy(RECT* rect, LONG dx, LONG dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

}  // namespace winplat::user
