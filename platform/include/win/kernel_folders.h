// kernel32: folders, short names, the temporary folder and deletion at restart.
#pragma once

#include "win/types.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// Makes a folder; with a descriptor in `attributes` the folder keeps it, without one
// it inherits its parent's inheritable entries. Fails (FALSE) with 183 when the path
// exists, 3 when the parent is missing, 1338 for a bad descriptor.
BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES attributes);
// Removes an empty folder. Fails (FALSE) with 2, 3, 145 (not empty), 267 (a file).
BOOL WINAPI RemoveDirectoryA(LPCSTR pathName);
// `source` with each "%NAME%" of the environment block in its value ("%SystemRoot%"
// is "C:\WINDOWS"); unknown names stay as written. The size of the result with its
// terminating zero; it is written only when `size` holds it. Fails (0) with 87 for a
// null source.
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
// The temporary folder (TMP, TEMP, USERPROFILE or the Windows folder of the
// environment), ending in a backslash: its length when it fits, else the size needed
// with the terminating zero.
DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer);
// The path with each existing component as its 8.3 alias ("C:\PROGRA~1\x.txt"),
// prefix and root kept as written: its length when it fits, else the size needed with
// the terminating zero. Fails (0) with 2 or 3 when the path does not exist.
DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);
// MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT): appends "\??\" + the full path
// and "" to "PendingFileRenameOperations" of Session Manager. Fails (FALSE) with 5 for a
// user who may not change that key, 120 on the 9x platform, 87 otherwise.
// MoveFileExA(from, to, flags) with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH
// alone (on every platform): renames at once, in one step (rename(2)); the stored
// security goes with the file; write-through puts the folder's entry on the disk. Fails
// (FALSE) with 2 or 3, 183 (the target exists and may not be replaced), 5 (the target
// is a folder or read-only; either is a host pipe, socket or device; a folder with a
// file below it that a handle of any process has open, or that runs), 32 (either file
// open or locked), 17 (another drive or host file system: nothing is copied), 87
// (other flags, MOVEFILE_COPY_ALLOWED among them). At the next start, a pending rename
// or deletion leaves a host pipe, socket or device alone.
BOOL WINAPI MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
