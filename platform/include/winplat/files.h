// Layer-side view of open files. Layer-only: product code never includes this header.
#pragma once

#include <string>

#include "win/types.h"

namespace winplat {

// A fault rule on "WriteFile" with this code writes only the first half of the
// bytes and reports success with the shorter count, as a short write does; any
// other code makes WriteFile fail with it.
constexpr DWORD kShortWriteFault = 112;  // ERROR_DISK_FULL

// The host path of an open file handle; empty when the handle is not a file.
std::string HostPathOfFile(HANDLE file);
// True while a handle of a process of the machine has the host file open.
bool HostFileIsOpen(const std::string& hostPath);
// True unless a handle of a process of the machine has the host file open and refuses
// to share it for reading (`read`) or writing (`write`), as a CreateFileA of that access
// would find.
bool OpenHandlesShare(const std::string& hostPath, bool read, bool write);
// Whether a file of this mode has the read-only attribute (no write bit for its
// owner). Such a file is neither written, replaced nor deleted, whoever asks.
bool HasReadOnlyAttribute(unsigned mode);
// True when the host file is the image of a running program of the machine: this
// process's own (the main module's file), a stand-in it plays, or a program of the host
// that a process of the machine started and that still runs. As on Windows, such a
// file may be renamed but not deleted or written.
bool IsRunningImage(const std::string& hostPath);
// True when a fault rule locks the path (its full Windows form or host path).
bool PathIsLocked(const std::u16string& fullPath, const std::string& hostPath);

}  // namespace winplat
