// The temporary folder.
#pragma once

#include <string>

// The folder as GetTempPathA gives it, with its trailing backslash, whatever its
// length (a longer one is asked again at the size the call reports); an empty text
// when the call fails. Never throws for a Windows failure.
std::string GetTempFolder();
