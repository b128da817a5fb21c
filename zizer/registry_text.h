// A registry value read as short text, for the version questions.
#pragma once

#include "win/win.h"

// Room for a value's bytes; the text gets one more for its terminator.
inline constexpr DWORD kRegistryTextRoom = 80;

// Reads the value `name` of the open key (of any type) into `text`, zeroed first, so
// that it ends in at least one zero; false when the value cannot be read (missing, or
// longer than the room).
inline bool ReadRegistryText(HKEY key, const char* name, char (&text)[kRegistryTextRoom + 1]) {
  DWORD size = kRegistryTextRoom;
  for (char& c : text) c = 0;
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
}
