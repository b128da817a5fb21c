// kernel32: volumes, from the profile's drive table.
#pragma once

#include "win/types.h"

#define FS_CASE_SENSITIVE 0x00000001u
#define FS_CASE_IS_PRESERVED 0x00000002u
#define FS_UNICODE_STORED_ON_DISK 0x00000004u
#define FS_PERSISTENT_ACLS 0x00000008u

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

// The root of the volume that holds a path ("C:\", "\\server\share\"). Fails (FALSE)
// with 206 when it does not fit the buffer, 3 for a drive the machine lacks.
BOOL WINAPI GetVolumePathNameA(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength);
BOOL WINAPI GetVolumePathNameW(LPCWSTR fileName, LPWSTR volumePathName, DWORD bufferLength);
// The kind of the volume whose root is given (null: the working folder's): DRIVE_FIXED
// for the machine's own drives, DRIVE_REMOTE for a share and for the drive that shows
// the host's files, DRIVE_NO_ROOT_DIR for a path that is not a root or a drive the
// machine lacks (the host drive turned off).
UINT WINAPI GetDriveTypeA(LPCSTR rootPathName);
// Label, serial, longest name, flags and file-system name of the volume whose root
// is given (null: the working folder's). Fails (FALSE) with 144 for a path that is
// not a root, 3 for a drive the machine lacks, 24 for a buffer too small.
BOOL WINAPI GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                  LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
BOOL WINAPI GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer, DWORD volumeNameSize,
                                  LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength, LPDWORD fileSystemFlags,
                                  LPWSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
