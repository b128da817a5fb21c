// kernel32: files, paths and the system folder.
// Windows paths map onto the host: "C:\" is ROOT/drive_c, "Z:\" is "/", relative
// paths start at the working directory; each component is found without regard to
// case and keeps its spelling on disk. Narrow paths are in the ANSI code page.
#pragma once

#include "win/access_rights.h"
#include "win/types.h"

#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_FILE_TOO_LARGE 223L
#define ERROR_NO_DATA 232L

#define FILE_ALL_ACCESS 0x001F01FFu
#define FILE_WRITE_DATA 0x00000002u
#define FILE_APPEND_DATA 0x00000004u
#define FILE_WRITE_EA 0x00000010u
#define FILE_DELETE_CHILD 0x00000040u
#define FILE_READ_ATTRIBUTES 0x00000080u
#define FILE_WRITE_ATTRIBUTES 0x00000100u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

typedef struct _OVERLAPPED* LPOVERLAPPED;

// Opens or creates a file. Fails (INVALID_HANDLE_VALUE) with 2 (no such file), 3 (a
// folder on the way is missing), 5 (a folder, a host pipe, socket or device, no
// permission, writing a read-only file, or a symbolic link where a creating
// disposition would write; a pipe is refused at once, never waited on), 32 (shared
// access refused), 80 (CREATE_NEW on an existing file), 87 (bad disposition), 112
// (disk full), 206 (name too long).
// A file created or truncated with security attributes whose access list lets in
// only the current user, SYSTEM and the Administrators is its owner's alone (mode
// 0600); otherwise the process umask applies. CREATE_ALWAYS and OPEN_ALWAYS
// set 183 when the file was already there, else 0.
// An open without access to the data (neither reading, writing, running nor deleting
// it: for its size or attributes) other than by CREATE_ALWAYS neither checks nor
// records share access, and needs no permission to read the file.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile);
HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                          HANDLE templateFile);
// Reads up to `toRead` bytes; at the end of the file TRUE with 0 bytes read. Fails
// (FALSE) with 6 (not a file handle), 5 (not opened for reading), 87 (overlapped).
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes the bytes; fails (FALSE) with 6, 5 (not opened for writing), 112 (disk full,
// after writing what fit: `written` counts it).
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
// Puts the file's written bytes on the disk (fsync). Fails (FALSE) with 6, 5 (not
// opened for writing), or the disk's error.
BOOL WINAPI FlushFileBuffers(HANDLE file);
// Moves the position; returns its low part (high part through `distanceHigh`).
// Fails (INVALID_SET_FILE_POINTER) with 131 for a position before the start, 87 for
// a bad method, 6; a position whose low part is 0xFFFFFFFF sets the last error to 0.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
// The size's low part (high part through `sizeHigh`); INVALID_FILE_SIZE with 6 on
// failure, with the last error 0 when that is the real low part.
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Closes a kernel handle (file, event); fails (FALSE) with 6 for one not open.
BOOL WINAPI CloseHandle(HANDLE object);

// The full Windows form of a path, in `buffer` when it fits (length returned), else
// the size needed with the terminating zero. `filePart` (may be null) points at
// the last component, null when the path ends in a backslash. 0 with 123 for "".
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

// The main module's path (WINPLAT_MODULE_PATH when set); cut to the buffer and
// unterminated, returning its size with 122, when it does not fit; 126 for
// another module.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// The system folder ("C:\WINDOWS\system32" on the default machine): its length when
// it fits, else the size needed with the terminating zero.
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// The first entry a name or pattern ("*", "?" in its last component; "*.*" is "*")
// finds, in name order, with "." and ".." first in a folder other than a drive's root;
// names that the ANSI code page lacks show '?'. Fails (INVALID_HANDLE_VALUE) with 2
// when nothing matches, 3 when the folder is missing.
HANDLE WINAPI FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// The next entry; fails (FALSE) with 18 after the last, 6 for a handle that is not a
// search.
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
// Ends a search; fails (FALSE) with 6 for a handle that is not a search.
BOOL WINAPI FindClose(HANDLE find);
// FILE_ATTRIBUTE_DIRECTORY for a folder, else ARCHIVE, with READONLY when the file
// cannot be written, and REPARSE_POINT for a symbolic link (the other bits are its
// target's; ARCHIVE alone for a dangling one). Fails (INVALID_FILE_ATTRIBUTES) with 2 or 3.
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
// Deletes a file (a link: the link itself). Fails (FALSE) with 2, 3, 5 (a folder, a
// read-only file, a host pipe, socket or device), 32 (the file is open or locked).
BOOL WINAPI DeleteFileA(LPCSTR fileName);
