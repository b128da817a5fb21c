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
// In a child forked without exec: the files this process holds open and the image it
// runs are held by the parent alone, so that the child binds no other process by them.
void ForgetHeldFilesAfterFork();
// Whether a file of this mode has the read-only attribute (no write bit for its
// owner). Such a file is neither written, replaced nor deleted, whoever asks.
bool HasReadOnlyAttribute(unsigned mode);
// True when the file open as `fd` is the image of a running program of the machine:
// this process's own (the main module's file), a stand-in it plays, or a program of the
// host that a process of the machine started and that still runs. As on Windows, such a
// file may be renamed but not deleted or written. `error` gets the host's code when
// that cannot be told (then false).
bool IsRunningImage(int fd, DWORD& error);
// 0 when no file below the host folder `folder` is open (by a handle that takes part in
// share checks) or runs as a program, in any process of the machine; else
// ERROR_ACCESS_DENIED, or the host's code when that cannot be told. Nothing keeps a
// file from being opened after the look.
DWORD FolderInUse(const std::string& folder);
// True when a fault rule locks the path (its full Windows form or host path).
bool PathIsLocked(const std::u16string& fullPath, const std::string& hostPath);

}  // namespace winplat
