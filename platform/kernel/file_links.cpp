// Hard links: a second name of a file, on the same NTFS volume.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/files.h"
#include "winplat/ini.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/security.h"
#include "winplat/whole_files.h"

namespace {

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// The link once: 0 or its code.
DWORD LinkOnce(const std::u16string& newName, const std::u16string& existingName) {
  using namespace winplat;
  const HostPath from = MapToHost(existingName), to = MapToHost(newName);
  if (from.device || to.device) return ERROR_ACCESS_DENIED;
  if (from.error) return from.error;
  if (to.error) return to.error;
  const std::u16string fromFull = WindowsPathOfHost(from.path), toFull = WindowsPathOfHost(to.path);
  // The volumes the names give (a host drive's name of a machine file is another).
  const std::optional<Volume> volume = VolumeOfPath(FullWindowsPath(existingName)),
                              toVolume = VolumeOfPath(FullWindowsPath(newName));
  if (!volume || !toVolume || !SamePathText(volume->root, toVolume->root)) return ERROR_NOT_SAME_DEVICE;
  // Only NTFS keeps more than one name of a file.
  if (!EqualNoCase(volume->fileSystem, "NTFS")) return ERROR_INVALID_FUNCTION;
  if (PathIsLocked(FullWindowsPath(existingName), from.path)) return ERROR_SHARING_VIOLATION;
  if (DWORD code = CheckFileSecurityStoreFor(fromFull)) return code;
  // The look, the stored security and the link, under the machine's lock: no rename or
  // deletion of any process comes between them.
  MachineLock machine;
  if (machine.Error()) return machine.Code();
  struct stat st;
  if (lstat(from.path.c_str(), &st) != 0) return FileErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;  // a folder, a link, a device
  if (lstat(to.path.c_str(), &st) == 0) return ERROR_ALREADY_EXISTS;
  // A link shares its file's security: the new name gets the stored entry before it
  // exists, so that it is never seen without it; as a new file's, the entry reaches the
  // disk with the next flush, its room taken now.
  std::optional<KeySecurity> security;
  if (DWORD code = StoredFileSecurity(fromFull, security)) return code;
  if (security) {
    std::vector<BYTE> descriptor = SelfRelativeDescriptor(*security);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.data(), FALSE};
    if (DWORD code = RecordNewFileSecurity(toFull, &attributes, false)) return code;
  }
  if (link(from.path.c_str(), to.path.c_str()) != 0) {
    const int error = errno;
    if (security) ForgetFileSecurity(toFull);
    if (error == EEXIST) return ERROR_ALREADY_EXISTS;
    // A host file system that keeps one name per file.
    if (error == EPERM || error == EOPNOTSUPP) return ERROR_INVALID_FUNCTION;
    return FileErrorFromErrno(error);
  }
  return 0;
}

}  // namespace

BOOL WINAPI CreateHardLinkA(LPCSTR fileName, LPCSTR existingFileName, LPSECURITY_ATTRIBUTES securityAttributes) {
  using namespace winplat;
  if (auto code = Faults().Check("CreateHardLinkA", fileName ? fileName : "")) return Fail(*code);
  if (fileName == nullptr || existingFileName == nullptr || *fileName == '\0' || *existingFileName == '\0' ||
      securityAttributes != nullptr)
    return Fail(ERROR_INVALID_PARAMETER);
  const DWORD code = LinkOnce(AnsiToWide(fileName), AnsiToWide(existingFileName));
  return code ? Fail(code) : TRUE;
}
