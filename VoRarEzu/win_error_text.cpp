// Windows error texts as code-page and UTF-16 text objects.
#include "VoRarEzu/win_error_text.h"

#include "VoRarEzu/win_error_message.h"
#include "win/kernel.h"

CodePageText GetWindowsErrorTextA(DWORD code) {
  const NoCrtString text = GetWindowsErrorText(code);
  if (text.af_) return CodePageText(GetACP());
  return CodePageText(text.c_str(), text.size(), GetACP());
}

Utf16Text GetWindowsErrorTextW(DWORD code) { return Utf16Text(GetWindowsErrorTextA(code)); }
