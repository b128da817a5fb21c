// A registry value read as short text, for the version questions.
#pragma once

#include "win/advapi.h"
#include "win/errors.h"
#include "win/types.h"

// Room for a value's bytes; the text gets one more for its terminator.
inline constexpr DWORD kRegistryTextRoom = 80;

// Reads the value `name` of the open key (of any type) into `text`, zeroed first, so
// that it ends in at least one zero; the registry's result (ERROR_FILE_NOT_FOUND for a
// missing value, ERROR_MORE_DATA for one longer than the room).
inline LONG QueryRegistryText(HKEY key, const char* name, char (&text)[kRegistryTextRoom + 1]) {
  DWORD size = kRegistryTextRoom;
  for (char& c : text) c = 0;
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
}

// QueryRegistryText as a yes or no: false when the value cannot be read for any reason.
inline bool ReadRegistryText(HKEY key, const char* name, char (&text)[kRegistryTextRoom + 1]) {
  return QueryRegistryText(key, name, text) == ERROR_SUCCESS;
}
