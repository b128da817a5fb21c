// Deleting files, making and removing folders, the temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  using namespace winplat;
  if (auto code = Faults().Check("DeleteFileA", fileName ? fileName : "")) return Fail(*code);
  if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string name = AnsiToWide(fileName);
  HostPath host = MapToHost(name);
  if (host.error) return Fail(host.error);
  struct stat st;
  if (!host.exists || lstat(host.path.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
  if (PathIsLocked(FullWindowsPath(name), host.path) || HostFileIsOpen(host.path)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(host.path.c_str()) != 0) return Fail(FileErrorFromErrno(errno));
  ForgetFileSecurity(WindowsPathOfHost(host.path));
  return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES attributes) {
  using namespace winplat;
  if (auto code = Faults().Check("CreateDirectoryA", pathName ? pathName : "")) return Fail(*code);
  if (pathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::optional<KeySecurity> given;
  if (attributes && !SecurityOfDescriptor(attributes->lpSecurityDescriptor, given))
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  std::u16string name = AnsiToWide(pathName);
  HostPath host = MapToHost(name);
  if (host.error) return Fail(host.error);
  if (host.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (mkdir(host.path.c_str(), 0777) != 0)
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : FileErrorFromErrno(errno));
  RecordNewFileSecurity(WindowsPathOfHost(host.path), attributes, true);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR pathName) {
  using namespace winplat;
  if (auto code = Faults().Check("RemoveDirectoryA", pathName ? pathName : "")) return Fail(*code);
  if (pathName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  HostPath host = MapToHost(AnsiToWide(pathName));
  if (host.error) return Fail(host.error);
  struct stat st;
  if (!host.exists || lstat(host.path.c_str(), &st) != 0) return Fail(ERROR_FILE_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (rmdir(host.path.c_str()) != 0)
    return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : FileErrorFromErrno(errno));
  ForgetFileSecurity(WindowsPathOfHost(host.path));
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
