// The volume (root folder) that holds a path, and that volume's file-system flags
// and name. A null path stands for ".". Failures throw SystemError naming the
// call ("GetVolumeInformationA() failed: ...").
#pragma once

#include <string>

#include "win/types.h"

// "C:\" or "\\server\share\": GetVolumePathNameA on Windows 2000 and later, else
// taken from the full path (a drive's root, a share's root; a path naming no share
// gets a backslash appended).
std::string GetVolumePath(const char* path);
WString GetVolumePathW(const WCHAR* path);

// GetVolumeInformationA of the path's volume: its flags (FS_PERSISTENT_ACLS ...)
// and its file-system name ("NTFS").
DWORD GetVolumeFileSystemFlags(const char* path);
DWORD GetVolumeFileSystemFlagsW(const WCHAR* path);
std::string GetVolumeFileSystemName(const char* path);
WString GetVolumeFileSystemNameW(const WCHAR* path);
