// MessageBeep to the transcript; MessageBoxW through MessageBoxA.
#include <cstdio>

#include "platform/user/window_manager.h"
#include "winplat/transcript.h"

// No sound is made; only a transcript line with the type as eight hex digits is written, e.g. type
// 16 gives "0x00000010". The result is always TRUE.
BOOL WINAPI MessageBeep(UINT type) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", type);
  winplat::Transcript().Append("MessageBeep", text);
  return TRUE;
}

// A null text or caption is passed on as null, not as an empty string, so MessageBoxA's own
// handling of null applies.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::string narrowText = text ? winplat::user::ToAnsi(text) : std::string();
  const std::string narrowCaption = caption ? winplat::user::ToAnsi(caption) : std::string();
  return MessageBoxA(owner, text ? narrowText.c_str() : nullptr, caption ? narrowCaption.c_str() : nullptr, type);
}
