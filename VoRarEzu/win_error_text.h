// The text of a Win32 error code (GetWindowsErrorText: the system's text, else the
// built-in one, else "Error errorCode N received.") as text objects. When memory ran
// out while the text was made, both are empty. They raise only the standard library's
// allocation errors.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/types.h"

// In the ANSI code page (GetACP).
CodePageText GetWindowsErrorTextA(DWORD code);
// Converted from the ANSI text.
Utf16Text GetWindowsErrorTextW(DWORD code);
