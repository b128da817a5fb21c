#include "editor/enter_click.h"

LRESULT EnterClickSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) {
    const MSG* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) SendMessageA(window, BM_CLICK, 0, 0);
  }
  return CallPrevious(window, message, wParam, lParam);
}
