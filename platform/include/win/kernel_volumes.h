// kernel32: volumes, from the profile's drive table.
#pragma once

#include "win/types.h"

#define FS_CASE_SENSITIVE 0x00000001u
#define FS_CASE_IS_PRESERVED 0x00000002u
#define FS_UNICODE_STORED_ON_DISK 0x00000004u
#define FS_PERSISTENT_ACLS 0x00000008u

// The root of the volume that holds a path ("C:\", "\\server\share\"). Fails (FALSE)
// with 206 when it does not fit the buffer, 3 for a drive the machine lacks.
BOOL WINAPI GetVolumePathNameA(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength);
BOOL WINAPI GetVolumePathNameW(LPCWSTR fileName, LPWSTR volumePathName, DWORD bufferLength);
// Label, serial, longest name, flags and file-system name of the volume whose root
// is given (null: the working folder's). Fails (FALSE) with 144 for a path that is
// not a root, 3 for a drive the machine lacks, 24 for a buffer too small.
BOOL WINAPI GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                  LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
BOOL WINAPI GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                  LPWSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
