#include "editor/control_text.h"

WString ControlText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  WString text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const int read = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  text.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return text;
}
