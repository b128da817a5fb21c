// GetWindowTextString and WindowTextToCodePageText.
#include "zizer/window/window_text.h"

#include <algorithm>
#include <string>

bool GetWindowTextString(HWND window, CodePageText& text) {
  LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) {
    if (GetLastError() != ERROR_SUCCESS) return false;
    text.AssignChars(nullptr, 0);
    return true;
  }
  std::string buffer(static_cast<size_t>(length) + 6, '\0');
  LRESULT copied = SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  if (copied <= 0) return false;
  text.AssignChars(buffer.data(), std::min(static_cast<size_t>(copied), buffer.size()));
  return true;
}

CodePageText WindowTextToCodePageText(HWND window) {
  CodePageText text(GetACP());
  GetWindowTextString(window, text);
  return text;
}
