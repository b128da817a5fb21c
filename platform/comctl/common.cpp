// Focus and passed-on notifications, custom drawing and the font model's row heights
// for the common controls.
#include "platform/comctl/common.h"

#include <algorithm>
#include <cstring>

namespace winplat::comctl {

void NotifyFocus(HWND control, UINT message) {
  Notify(control, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
  InvalidateRect(control, nullptr, TRUE);
}

LRESULT PassNotification(HWND control, HWND from, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  HWND parent = GetParent(control);
  if (!header || header->hwndFrom != from || !parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, wParam, lParam);
}

LRESULT CustomDraw(HWND control, NMCUSTOMDRAW* draw, DWORD stage) {
  draw->dwDrawStage = stage;
  return Notify(control, NM_CUSTOMDRAW, &draw->hdr);
}

FontCell CellOf(HFONT font) { return CellOfFontHandle(font); }

LONG ListRowHeight(HFONT font) { return CellOf(font).height + 4; }
LONG TreeRowHeight(HFONT font) { return CellOf(font).height + 3; }
LONG HeaderHeight(HFONT font) { return CellOf(font).height + 7; }
LONG CharWidth(HFONT font) { return CellOf(font).Average(); }

int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string TextOf(LPCSTR text) {
  if (!text || text == LPSTR_TEXTCALLBACKA || IS_INTRESOURCE(text)) return std::string();
  return text;
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

HINSTANCE InstanceOf(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)); }

RECT Inset(RECT rect, LONG by) { return {rect.left + by, rect.top + by, rect.right - by, rect.bottom - by}; }

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace winplat::comctl
