// Files over open(2): CreateFileA/W with share modes, ReadFile, WriteFile,
// FlushFileBuffers, SetFilePointer, GetFileSize.
#include "winplat/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "cut_rewrites.h"
#include "file_shares.h"
#include "process_object.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/handles.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/security.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

constexpr DWORD kReadAccess = GENERIC_READ | GENERIC_ALL | 0x0001u;    // FILE_READ_DATA
constexpr DWORD kWriteAccess = GENERIC_WRITE | GENERIC_ALL | 0x0006u;  // FILE_WRITE_DATA, FILE_APPEND_DATA
// Access to the file's data besides reading and writing it: running it (FILE_EXECUTE),
// deleting it and whatever may be had. An open without any (for the file's size or
// attributes) takes no part in share checks.
constexpr DWORD kDataAccess = kReadAccess | kWriteAccess | GENERIC_EXECUTE | 0x0020u | DELETE | MAXIMUM_ALLOWED;

class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool read, bool write, std::string path, const struct stat* opened = nullptr)
      : m_fd(fd), m_read(read), m_write(write), m_path(std::move(path)), m_file(opened != nullptr) {
    if (opened) m_opened = *opened;
  }
  ~FileObject() override { CloseHeld(m_fd); }
  int Fd() const { return m_fd; }
  bool CanRead() const { return m_read; }
  bool CanWrite() const { return m_write; }
  const std::string& Path() const { return m_path; }
  // What a rewrite of the file cut short left is settled before a read or a write (a
  // file of the disk only).
  DWORD SettleBeforeUse() const { return m_file ? winplat::SettleBeforeUse(m_fd, m_opened) : 0; }

 private:
  int m_fd;
  bool m_read;
  bool m_write;
  std::string m_path;
  bool m_file;              // a file of the disk, not the null device
  struct stat m_opened {};  // its status when it was opened
};

// Says why an open of the file as `fd` at `path` is refused, or records it (its bytes on
// `fd`), in one step for every process: 0; FileGate::kMoved when the path has come to
// name another file (or none) since the file was opened; ERROR_SHARING_VIOLATION; or
// the host's code when the file's locks cannot be used.
DWORD ClaimShare(int fd, const struct stat& st, const std::string& path, const OpenShare& open, bool created) {
  FileGate gate;
  if (DWORD code = gate.Take(fd, st, path)) return code;
  // A running program's file is open for its image: it may be read, not written.
  const bool image = open.write && !created;
  if (image && RunsHere(st)) return ERROR_SHARING_VIOLATION;
  if (DWORD code = SharesWithOpens(fd, open, image)) return code;
  return HoldShare(fd, open);
}

// True when a descriptor's access list lets only the current user, SYSTEM and the
// Administrators in: such a file becomes its owner's alone (mode 0600). No list, or
// one with any other entry, leaves the file to the umask.
bool GrantsOwnerOnly(const SECURITY_ATTRIBUTES* security) {
  std::optional<KeySecurity> given;
  if (security == nullptr || !SecurityOfDescriptor(security->lpSecurityDescriptor, given) || !given || given->nullDacl)
    return false;
  SidBytes user;
  {
    std::lock_guard<std::mutex> guard(TokenLock());
    user = ProcessToken().user;
  }
  const SidBytes system = SidFromText("S-1-5-18");
  const SidBytes administrators = SidFromText("S-1-5-32-544");
  for (const Ace& ace : given->dacl) {
    if (ace.type != ACCESS_ALLOWED_ACE_TYPE) continue;
    if (ace.sid != user && ace.sid != system && ace.sid != administrators) return false;
  }
  return true;
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Whether the file just opened (of status `opened`), or the entry at `refused` whose
// open failed with EACCES, may be a placeholder that a rename took the name with
// (RenameNoReplace): empty, without permission bits. errno stays.
bool MayBePlaceholder(const struct stat* opened, const std::string& refused) {
  const int error = errno;
  struct stat looked;
  if (!opened && error == EACCES && lstat(refused.c_str(), &looked) == 0) opened = &looked;
  errno = error;
  return opened && S_ISREG(opened->st_mode) && opened->st_size == 0 && (opened->st_mode & 07777) == 0;
}

// The null device, whatever the disposition: reads find nothing, writes go nowhere.
HANDLE OpenNullDevice(const std::string& path, bool read, bool write) {
  const int fd = open(path.c_str(), O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY));
  if (fd < 0) return Fail(FileErrorFromErrno(errno));
  return AddKernelHandle(std::make_shared<FileObject>(fd, read, write, path));
}

HANDLE OpenFile(const std::u16string& name, PathCall call, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                DWORD disposition) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  const bool read = (access & kReadAccess) != 0;
  const bool write = (access & kWriteAccess) != 0;
  if (disposition == TRUNCATE_EXISTING && !write) return Fail(ERROR_INVALID_PARAMETER);
  // Such an open needs no read permission either; one that would truncate takes part.
  const bool attributesOnly = (access & kDataAccess) == 0 && disposition != CREATE_ALWAYS;

  HostPath host = MapToHost(name, call);
  if (host.device && !host.path.empty()) return OpenNullDevice(host.path, read, write);
  if (host.error) return Fail(host.error);
  std::u16string full = FullWindowsPath(name);
  if (PathIsLocked(full, host.path)) return Fail(ERROR_SHARING_VIOLATION);

  const bool creating = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  std::optional<KeySecurity> given;
  if (creating && security && !SecurityOfDescriptor(security->lpSecurityDescriptor, given))
    return Fail(ERROR_INVALID_SECURITY_DESCR);
  if (creating) {
    if (DWORD code = CheckFileSecurityStoreFor(full)) return Fail(code);
  }
  const bool ownerOnly = GrantsOwnerOnly(security);
  // Only files open: a device, a pipe or a socket of the host in the file's place is
  // refused before it is opened (opening one may block, or set the device going), and
  // the open does not wait should one have taken the file's place since. A regular file
  // found by the path's lookup is looked at no more.
  struct stat st;
  if (!(host.exists && S_ISREG(host.mode)) && stat(host.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISDIR(st.st_mode))
    return Fail(ERROR_ACCESS_DENIED);
  // A descriptor that can read wherever the file lets it: it holds the file's share
  // bytes shared (file_shares.h).
  const bool reading = read || !write;
  const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (creating) flags |= O_NOFOLLOW;
  const auto openAs = [&](int extra) {
    int fd = open(host.path.c_str(), flags | extra | (reading ? mode : O_RDWR), ownerOnly ? 0600 : 0666);
    if (fd < 0 && !reading && errno == EACCES)
      fd = open(host.path.c_str(), flags | extra | mode, ownerOnly ? 0600 : 0666);
    // A file its user may not read is still looked at through a path descriptor.
    if (fd < 0 && attributesOnly && !(extra & O_CREAT) && errno == EACCES)
      fd = open(host.path.c_str(), O_PATH | (flags & (O_CLOEXEC | O_NOFOLLOW)));
    return fd;
  };

  // The path is opened again should it come to name another file before the open is
  // recorded (the file deleted or replaced meanwhile).
  std::shared_ptr<FileObject> object;
  bool created = false, renamesSettled = false;
  for (int tries = 0; !object; ++tries) {
    if (tries == 1000) return Fail(ERROR_SHARING_VIOLATION);
    int fd = -1;
    created = false;
    if (creating) {
      // A file the lookup found is most likely there still: it is opened first, and
      // made only should it be gone.
      const bool existing = host.exists && disposition != CREATE_NEW;
      if (existing) fd = openAs(0);
      if (!existing || (fd < 0 && errno == ENOENT)) {
        fd = openAs(O_CREAT | O_EXCL);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST && disposition != CREATE_NEW) {
          fd = openAs(0);
          if (fd < 0 && errno == ENOENT) continue;  // deleted meanwhile: made anew
        }
      }
    } else {
      fd = openAs(0);
    }
    const bool opened = fd >= 0 && fstat(fd, &st) == 0;
    // A placeholder is never opened as a file: the rename a killed program left is
    // settled, and the name looked at again.
    if (!renamesSettled && !created && MayBePlaceholder(opened ? &st : nullptr, fd < 0 ? host.path : "")) {
      if (fd >= 0) close(fd);
      renamesSettled = true;
      SettleCutRenames();
      continue;
    }
    if (fd < 0) return Fail(errno == ENXIO ? ERROR_ACCESS_DENIED : FileErrorFromErrno(errno));

    // The read-only attribute is kept even where the host lets the user (root) write.
    const int status = fcntl(fd, F_GETFL);
    if (!opened || !S_ISREG(st.st_mode) || (write && !created && HasReadOnlyAttribute(st.st_mode)) || status < 0 ||
        ((status & O_PATH) == 0 && fcntl(fd, F_SETFL, 0) != 0)) {  // O_NONBLOCK is the only flag of these it had
      close(fd);
      return Fail(ERROR_ACCESS_DENIED);
    }
    object = std::make_shared<FileObject>(fd, read, write, host.path, &st);
    if (attributesOnly) break;
    const DWORD refused = ClaimShare(fd, st, host.path, {read, write, share}, created);
    if (refused == FileGate::kMoved) {
      object.reset();  // what was made is someone else's to keep or remove now
    } else if (refused) {
      // The object's destructor closes the descriptor; a file made just now goes again,
      // unless another open holds it already.
      object.reset();
      if (created && refused != ERROR_SHARING_VIOLATION) unlink(host.path.c_str());
      return Fail(refused);
    }
  }
  const int fd = object->Fd();
  // What a rewrite cut short left is settled before the file is used; a new file is no
  // journal's.
  if (created) ForgetRewrite(fd);
  if (!created && !attributesOnly && object->SettleBeforeUse() != 0) return Fail(ERROR_SHARING_VIOLATION);
  const bool truncate = !created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (truncate && ftruncate(fd, 0) != 0) return Fail(FileErrorFromErrno(errno));
  if (ownerOnly && (created || truncate) && fchmod(fd, 0600) != 0) return Fail(FileErrorFromErrno(errno));

  if (created) {
    if (DWORD code = RecordNewFileSecurity(WindowsPathOfHost(host.path), security, false)) {
      // A file without its security is not made.
      object.reset();
      unlink(host.path.c_str());
      return Fail(code);
    }
  }
  HANDLE handle = AddKernelHandle(object);
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
    SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

std::shared_ptr<FileObject> FileOf(HANDLE handle) { return KernelHandleAs<FileObject>(handle); }

}  // namespace

bool PathIsLocked(const std::u16string& full, const std::string& host) {
  for (const std::string& locked : Faults().LockedFiles()) {
    if (!locked.empty() && locked[0] == '/') {
      if (locked == host) return true;
    } else if (SamePathText(FullWindowsPath(HostToWide(locked)), full)) {
      return true;
    }
  }
  return false;
}

DWORD FolderInUse(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::recursive_directory_iterator end;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
       !error && it != end; it.increment(error)) {
    std::error_code statusError;
    if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
    const char* path = it->path().c_str();
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path, O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) fd = open(path, O_WRONLY | flags);
    if (fd < 0) continue;  // gone, or not to be opened by this user: nobody's to tell
    DWORD code = NotOpenElsewhere(fd);
    if (code == 0 && IsRunningImage(fd, code)) code = ERROR_SHARING_VIOLATION;
    close(fd);
    if (code) return code == ERROR_SHARING_VIOLATION ? ERROR_ACCESS_DENIED : code;
  }
  return 0;
}

bool HasReadOnlyAttribute(unsigned mode) { return !S_ISDIR(mode) && !(mode & S_IWUSR); }

std::string HostPathOfFile(HANDLE file) {
  auto object = FileOf(file);
  return object ? object->Path() : "";
}

}  // namespace winplat

using winplat::Faults;

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
  if (auto code = Faults().Check("CreateFileA", fileName ? fileName : "")) return winplat::Fail(*code);
  if (fileName == nullptr) return winplat::Fail(ERROR_INVALID_PARAMETER);
  return winplat::OpenFile(winplat::AnsiToWide(fileName), winplat::PathCall::kAnsi, desiredAccess, shareMode,
                           securityAttributes, creationDisposition);
}

HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
  std::u16string name = fileName ? std::u16string(fileName) : u"";
  if (auto code = Faults().Check("CreateFileW", winplat::WideToHost(name))) return winplat::Fail(*code);
  if (fileName == nullptr) return winplat::Fail(ERROR_INVALID_PARAMETER);
  return winplat::OpenFile(name, winplat::PathCall::kWide, desiredAccess, shareMode, securityAttributes,
                           creationDisposition);
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto object = winplat::FileOf(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped != nullptr || (toRead > 0 && buffer == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->CanRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (auto code = Faults().Check("ReadFile")) {
    SetLastError(*code);
    return FALSE;
  }
  if (DWORD code = object->SettleBeforeUse()) {
    SetLastError(code);
    return FALSE;
  }
  DWORD done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < toRead) {
    ssize_t n = ::read(object->Fd(), bytes + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(winplat::FileErrorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) break;  // the end: success with what was read
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto object = winplat::FileOf(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped != nullptr || (toWrite > 0 && buffer == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!object->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (DWORD code = object->SettleBeforeUse()) {
    SetLastError(code);
    return FALSE;
  }
  DWORD goal = toWrite;
  if (auto code = Faults().Check("WriteFile")) {
    if (*code != winplat::kShortWriteFault) {
      SetLastError(*code);
      return FALSE;
    }
    goal = toWrite / 2;
  }
  // A disk with less room takes what fits and then is full.
  const DWORD room = static_cast<DWORD>(Faults().TakeDiskRoom(goal));
  DWORD done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < room) {
    ssize_t n = ::write(object->Fd(), bytes + done, room - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (written) *written = done;
      SetLastError(winplat::FileErrorFromErrno(errno));
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  if (room < goal) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  auto object = winplat::FileOf(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (auto code = Faults().Check("FlushFileBuffers", object->Path())) {
    SetLastError(*code);
    return FALSE;
  }
  // The security of the file (and what else is pending) is on the disk before its data.
  if (DWORD code = winplat::FlushFileSecurity()) {
    SetLastError(code);
    return FALSE;
  }
  while (fsync(object->Fd()) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL) break;  // the null device keeps nothing to flush
    SetLastError(winplat::FileErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  auto object = winplat::FileOf(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t move = distanceHigh
                     ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : static_cast<int64_t>(distance);
  int whence = moveMethod == FILE_BEGIN     ? SEEK_SET
               : moveMethod == FILE_CURRENT ? SEEK_CUR
               : moveMethod == FILE_END     ? SEEK_END
                                            : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(object->Fd(), 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st;
    base = fstat(object->Fd(), &st) == 0 ? st.st_size : 0;
  }
  if (move < 0 && base < -move) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(object->Fd(), static_cast<off_t>(base + move), SEEK_SET);
  if (position < 0) {
    SetLastError(winplat::FileErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  uint64_t value = static_cast<uint64_t>(position);
  if (distanceHigh) *distanceHigh = static_cast<LONG>(value >> 32);
  DWORD low = static_cast<DWORD>(value);
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto object = winplat::FileOf(file);
  struct stat st;
  if (!object || fstat(object->Fd(), &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  DWORD low = static_cast<DWORD>(size);
  if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return low;
}
