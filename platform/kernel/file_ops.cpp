// Deleting and renaming files, making and removing folders, the temporary folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cut_rewrites.h"
#include "file_shares.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// 0 when no process of the machine holds the gated file; else ERROR_SHARING_VIOLATION
// while a handle has it open, ERROR_ACCESS_DENIED while it runs as a program (asked
// with `image`), or the host's code when that cannot be told.
DWORD Unheld(const winplat::FileGate& gate, bool image) {
  if (DWORD code = winplat::NotOpenElsewhere(gate.Fd())) return code;
  DWORD error = 0;
  if (image && winplat::IsRunningImage(gate.Fd(), error)) return ERROR_ACCESS_DENIED;
  return error;
}

// What a call that changes an entry answers besides 0 and the Windows codes: a gate it
// needs was busy under the machine's lock (it is waited for outside it, `busy` naming
// it), or the entry changed between the look and its gate; then all is looked at again.
constexpr DWORD kBusy = winplat::FileGate::kBusy;
constexpr DWORD kAgain = winplat::FileGate::kMoved;
// How often such a call starts again.
constexpr int kTries = 1000;

// Deletes the file once: 0, its code, kBusy or kAgain. Every look that decides the deed
// is taken under the machine's lock, which every deletion and rename of the machine
// takes, and, for a file, under its gate, so that no open of any process comes between
// the check and the deletion.
DWORD DeleteOnce(const std::u16string& name, std::string& busy) {
  using namespace winplat;
  MachineLock machine;
  if (machine.Error()) return machine.Code();
  SettleCutRenames();  // a name a killed rename took is free again
  const HostPath host = MapToHost(name);
  if (host.error) return host.error;
  struct stat st;
  if (!host.exists || lstat(host.path.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  if (!IsReplaceableEntry(st.st_mode) || HasReadOnlyAttribute(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (PathIsLocked(FullWindowsPath(name), host.path)) return ERROR_SHARING_VIOLATION;
  FileGate gate;
  if (S_ISREG(st.st_mode)) {
    const DWORD code = gate.Open(host.path, machine.Nested());
    if (code == kBusy) busy = host.path;
    if (code == ERROR_FILE_NOT_FOUND) return kAgain;  // gone, or no longer a file
    if (code) return code;
    if (DWORD held = Unheld(gate, true)) return held;
  }
  // The store's entry goes with the file, under the machine's lock.
  const std::u16string full = WindowsPathOfHost(host.path);
  if (DWORD code = CheckFileSecurityStoreFor(full)) return code;
  if (unlink(host.path.c_str()) != 0) return FileErrorFromErrno(errno);
  ForgetFileSecurity(full);  // the file is gone: its entry goes, now or with the next flush
  if (gate.Fd() >= 0) NameEnded(gate.Fd());
  return 0;
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  using namespace winplat;
  if (auto code = Faults().Check("DeleteFileA", fileName ? fileName : "")) return Fail(*code);
  if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string name = AnsiToWide(fileName);
  GateTurns turns;
  for (int tries = 0; tries < kTries; ++tries) {
    std::string busy;
    const DWORD code = DeleteOnce(name, busy);
    if (code == kBusy) turns.Await(busy);
    if (code != kBusy && code != kAgain) return code ? Fail(code) : TRUE;
  }
  return Fail(ERROR_SHARING_VIOLATION);
}

namespace winplat {

namespace {

// The move once: 0, its code, kBusy with the gates `busy` found busy under the machine's
// lock, or kAgain when an entry changed between the look and its gate, or a file took
// the free target's name meanwhile. As for a deletion, every look that decides the deed
// is taken under the machine's lock and the gates of the files it moves and replaces.
DWORD MoveOnce(const char* existingFileName, const char* newFileName, DWORD flags, std::vector<std::string>& busy) {
  MachineLock machine;
  if (machine.Error()) return machine.Code();
  const std::u16string fromName = AnsiToWide(existingFileName), toName = AnsiToWide(newFileName);
  HostPath from = MapToHost(fromName), to = MapToHost(toName);
  if (from.error) return from.error;
  if (to.error) return to.error;
  struct stat st;
  if (!from.exists || lstat(from.path.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
  if (!IsReplaceableEntry(st.st_mode) && !S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // A folder keeps its name while a file below it is open or runs.
  if (DWORD code = S_ISDIR(st.st_mode) ? FolderInUse(from.path) : 0) return code;
  if (PathIsLocked(FullWindowsPath(fromName), from.path)) return ERROR_SHARING_VIOLATION;
  const bool gateFrom = S_ISREG(st.st_mode);
  const std::u16string fromFull = WindowsPathOfHost(from.path), toFull = WindowsPathOfHost(to.path);
  if (DWORD code = CheckFileSecurityStoreFor(fromFull)) return code;
  if (DWORD code = CheckFileSecurityStoreFor(toFull)) return code;
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  if (from.path == to.path) {
    // The same entry: a new spelling of its name (only letter case changes) is taken.
    const std::u16string spelled = FullWindowsPath(toName);
    to.path = to.path.substr(0, to.path.rfind('/') + 1) + WideToHost(spelled.substr(spelled.rfind(u'\\') + 1));
    to.exists = to.path == from.path;
  }
  bool gateTo = false, found = false;
  if (to.exists && lstat(to.path.c_str(), &st) == 0 && from.path != to.path) {
    found = true;
    if (!replace) return ERROR_ALREADY_EXISTS;
    if (!IsReplaceableEntry(st.st_mode) || HasReadOnlyAttribute(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (PathIsLocked(FullWindowsPath(toName), to.path)) return ERROR_SHARING_VIOLATION;
    gateTo = S_ISREG(st.st_mode);
  }
  // The store's entry moves with the file, under the machine's lock; under the gates of
  // the file and of the one it replaces, no open of any process comes between the check
  // and the rename.
  FileGate fromGate, toGate;
  const bool wait = machine.Nested();
  if (DWORD code = gateFrom && gateTo ? FileGate::OpenBoth(fromGate, from.path, toGate, to.path, wait)
                   : gateFrom         ? fromGate.Open(from.path, wait)
                   : gateTo           ? toGate.Open(to.path, wait)
                                      : 0) {
    if (code == kBusy) busy = {gateFrom ? from.path : "", gateTo ? to.path : ""};
    return code == ERROR_FILE_NOT_FOUND ? kAgain : code;  // gone, or no longer a file
  }
  if (DWORD code = gateFrom ? Unheld(fromGate, false) : 0) return code;
  if (DWORD code = gateTo ? Unheld(toGate, true) : 0) return code;
  // The store's room for a longer name is taken before the rename: a rename on a full
  // disk fails whole, or the security goes with the file.
  if (DWORD code = ClaimFileSecurityMove(fromFull, toFull)) return code;
  // A target missing at the look is taken only while still free: a file made meanwhile
  // (and held) is replaced, if at all, as a target found.
  const bool vacant = !found && from.path != to.path;
  const int moved =
      replace && !vacant ? rename(from.path.c_str(), to.path.c_str()) : RenameNoReplace(from.path, to.path);
  if (moved != 0 && errno == EEXIST && replace) return kAgain;
  if (moved != 0) return errno == EEXIST ? ERROR_ALREADY_EXISTS : FileErrorFromErrno(errno);

  if (gateTo) NameEnded(toGate.Fd());
  // The stored security goes with the file; what the replaced file had goes.
  const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
  MoveFileSecurity(fromFull, WindowsPathOfHost(to.path), writeThrough);
  if (writeThrough) {
    // The folder's new entry on the disk too; the file itself is the caller's to flush.
    const std::string folder = to.path.substr(0, to.path.rfind('/') + 1);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      const bool synced = fsync(fd) == 0;
      const int error = errno;
      close(fd);
      if (!synced) return FileErrorFromErrno(error);
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace

DWORD RenameFile(const char* existingFileName, const char* newFileName, DWORD flags) {
  if (existingFileName == nullptr || *existingFileName == '\0' || *newFileName == '\0' ||
      (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0)
    return ERROR_INVALID_PARAMETER;
  SettleCutRenames();  // a name a killed rename took is free again
  GateTurns turns;
  for (int tries = 0; tries < kTries; ++tries) {
    std::vector<std::string> busy;
    const DWORD code = MoveOnce(existingFileName, newFileName, flags, busy);
    if (code != kAgain && code != kBusy) return code;
    for (const std::string& path : busy)
      if (!path.empty()) turns.Await(path);
  }
  return ERROR_SHARING_VIOLATION;
}

}  // namespace winplat

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES attributes) {
  using namespace winplat;
  if (auto code = Faults().Check("CreateDirectoryA", pathName ? pathName : "")) return Fail(*code);
  if (pathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::optional<KeySecurity> given;
  if (attributes && !SecurityOfDescriptor(attributes->lpSecurityDescriptor, given))
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  std::u16string name = AnsiToWide(pathName);
  HostPath host = MapToHost(name);
  if (host.device) return Fail(ERROR_DIRECTORY);
  if (host.error) return Fail(host.error);
  // Room for a file name of 8.3 characters is kept within MAX_PATH.
  if (FullWindowsPath(name).size() >= MAX_PATH - 12) return Fail(ERROR_FILENAME_EXCED_RANGE);
  if (host.exists) return Fail(ERROR_ALREADY_EXISTS);
  const std::u16string full = WindowsPathOfHost(host.path);
  if (DWORD code = CheckFileSecurityStoreFor(full)) return Fail(code);
  if (mkdir(host.path.c_str(), 0777) != 0)
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : FileErrorFromErrno(errno));
  if (DWORD code = RecordNewFileSecurity(full, attributes, true)) {
    rmdir(host.path.c_str());  // a folder without its security is not made
    return Fail(code);
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR pathName) {
  using namespace winplat;
  if (auto code = Faults().Check("RemoveDirectoryA", pathName ? pathName : "")) return Fail(*code);
  if (pathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  HostPath host = MapToHost(AnsiToWide(pathName));
  if (host.device) return Fail(ERROR_DIRECTORY);
  if (host.error) return Fail(host.error);
  struct stat st;
  if (!host.exists || lstat(host.path.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  const std::u16string full = WindowsPathOfHost(host.path);
  if (DWORD code = CheckFileSecurityStoreFor(full)) return Fail(code);
  if (rmdir(host.path.c_str()) != 0)
    return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : FileErrorFromErrno(errno));
  ForgetFileSecurity(full);  // the folder is gone: its entry goes, now or with the next flush
  return TRUE;
}

DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  using namespace winplat;
  if (auto code = Faults().Check("GetTempPathA")) {
    SetLastError(*code);
    return 0;
  }
  std::string folder;
  for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
    folder = EnvironmentValue(name);
    if (!folder.empty()) break;
  }
  if (folder.empty()) folder = WideToAnsi(WindowsFolder());
  folder = WideToAnsi(FullWindowsPath(AnsiToWide(folder.c_str())));
  if (folder.back() != '\\') folder += '\\';
  if (buffer == nullptr || folder.size() + 1 > bufferLength) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}
