// The texts of Windows error codes that the system's failure messages carry:
// "Windows error 2: The system cannot find the file specified."
#pragma once

#include "VoRarEzu/containers/nocrt_string.h"
#include "VoRarEzu/text/text.h"
#include "win/types.h"

// The system's text of a code (FormatMessageA from kernel32.dll), else the built-in
// English text of a common code, else "Error errorCode N received."; ANSI code page,
// trailing CR and LF removed. Never throws: an allocation failure while copying the
// system's text is returned in `af_`. A kernel32.dll without FormatMessageA is an
// assertion failure.
NoCrtString GetWindowsErrorText(DWORD code);

// "Windows error N" (codes up to 99999) or "Windows error 0x%08lx", then ": " and
// GetWindowsErrorText when that is not empty; in the ANSI code page.
CodePageText FormatWindowsError(DWORD code);
// The same text in UTF-16.
Utf16Text FormatWindowsErrorW(DWORD code);
