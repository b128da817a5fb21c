// kernel32: starting programs, their command lines and exit codes, shared memory.
#pragma once

#include "win/types.h"

#define DETACHED_PROCESS 0x00000008u
#define STILL_ACTIVE 259u
#define PAGE_READWRITE 0x04u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu
#define ERROR_INVALID_ADDRESS 487L

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// This program's command line as it was started: the exact line its starter gave,
// else its arguments, each quoted when empty or holding a blank, tab or quote.
LPWSTR WINAPI GetCommandLineW();

// Starts the program a command line names (an unquoted first word is tried blank by
// blank, ".exe" added to a name without extension; a quoted one is taken whole):
// a stand-in of the layer, a Linux executable file, or a program ROOT/programs.ini
// describes. With `inheritHandles`, inheritable handles reach it under the same
// values. Only NULL for the application name, environment and folder, and flags 0 or
// DETACHED_PROCESS. Fails (FALSE) with 2 or 3 when the program is missing, 193 when
// its file cannot run, 87 for other arguments.
BOOL WINAPI CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                           LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                           LPPROCESS_INFORMATION processInformation);
// The exit code (STILL_ACTIVE while running): the whole 32 bits from a stand-in, the
// low 8 from a Linux child (128 + N when signal N ended it). Fails (FALSE) with 6.
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends a running program with `exitCode`. Fails (FALSE) with 5 once it has ended, 6.
BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
// A running process of the machine by its id, for waiting on its end: SYNCHRONIZE
// access only, not inheritable. Fails (NULL) with 87 when no process has the id (or
// for other arguments).
HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

// Shared memory only: CreateFileMappingA(INVALID_HANDLE_VALUE, attributes,
// PAGE_READWRITE, 0, size, NULL), inheritable through `attributes`. Fails (NULL) with
// 87 for a file, a name, another protection or a size of 0.
HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                                 DWORD maximumSizeLow, LPCSTR name);
// Maps the whole mapping (`bytes` 0) or its first `bytes`, for reading (FILE_MAP_READ)
// or writing. Fails (NULL) with 6 for a handle that is not a mapping, 87 for an offset
// or a size beyond the mapping.
LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
// Fails (FALSE) with 487 for an address MapViewOfFile did not give.
BOOL WINAPI UnmapViewOfFile(LPCVOID address);
