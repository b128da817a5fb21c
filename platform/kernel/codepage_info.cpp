#include "win/kernel.h"
#include "winplat/machine.h"

UINT WINAPI GetACP() { return static_cast<UINT>(winplat::ProfileNumber("codepages", "ansi", 1252)); }

UINT WINAPI GetOEMCP() { return static_cast<UINT>(winplat::ProfileNumber("codepages", "oem", 437)); }

UINT WINAPI GetConsoleCP() { return static_cast<UINT>(winplat::ProfileNumber("codepages", "console", 65001)); }

UINT WINAPI GetConsoleOutputCP() { return GetConsoleCP(); }
