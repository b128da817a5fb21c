// kernel32: INI files ("private profiles"). A file name without a folder is in the
// Windows folder. Texts are bytes of the ANSI code page, as in the file.
#pragma once

#include "win/types.h"

// The lines of a section, each ending in a zero, and one more zero: the characters
// copied without the last zero. A section that does not fit is cut at a line and the
// result is the buffer's size less 2. A missing file or section gives 0.
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR appName, LPSTR returnedString, DWORD size, LPCSTR fileName);
// Replaces the lines of a section (created at the end when missing) by the given block
// of zero-ended lines, in the file a link names (the link stays). Fails (FALSE) with 3
// when the folder is missing, 5 for a read-only file or one that is no file, 32 when
// a handle does not share the file for reading and writing (or it is locked), 87 for
// a null section.
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR appName, LPCSTR string, LPCSTR fileName);
// Sets "key=value" in a section; a null value deletes the key's lines, a null key the
// whole section. Fails (FALSE) as WritePrivateProfileSectionA.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName);
