// The installer's registry texts: string values (REG_SZ, REG_EXPAND_SZ) and
// multi-string values (REG_MULTI_SZ), narrow text in the ANSI code page. A registry
// failure throws InstallError whose text is the Windows error text alone ("The system
// cannot find the file specified.").
#pragma once

#include <string>
#include <vector>

#include "win/win.h"

// The value's text; REG_EXPAND_SZ comes back with its environment strings expanded.
std::string ReadRegistryText(HKEY root, const char* subKey, const char* valueName);
// Stores the text as REG_EXPAND_SZ when `expandable`, else as REG_SZ, creating the key
// (and missing parents) with default security. True when this call created the key.
bool WriteRegistryText(HKEY root, const char* subKey, const char* valueName, const std::string& text, bool expandable);
// The strings of the value.
std::vector<std::string> ReadRegistryMultiText(HKEY root, const char* subKey, const char* valueName);
// Stores the strings as one REG_MULTI_SZ value, creating the key; true when this call
// created the key.
bool WriteRegistryMultiText(HKEY root, const char* subKey, const char* valueName,
                            const std::vector<std::string>& texts);
