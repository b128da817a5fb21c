// kernel32: modules (the system's own DLLs are built in; nothing is loaded from disk).
#pragma once

#include "win/types.h"

// The generic function pointer type, so that casts to the real signature are clean.
typedef void(WINAPI* FARPROC)();

// A loaded module by base name ("kernel32.dll", any case; ".dll" assumed without an
// extension) or by its path in the system folder; NULL gives the main module.
// Fails (NULL) with 126 for a module that is not loaded.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
// Loads a built-in module (matched as above) and counts the reference.
// Fails (NULL) with 126 for a module that is not built in, 87 for NULL.
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
// An export by name; fails (NULL) with 127 for a name (or ordinal) the module does
// not export, 6 for a handle that is not a loaded module.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// Drops one reference taken by LoadLibraryA; fails (FALSE) with 6 for a handle that
// is not a loaded module.
BOOL WINAPI FreeLibrary(HMODULE module);
