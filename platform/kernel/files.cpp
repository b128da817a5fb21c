// Files over open(2): CreateFileA/W with share modes, ReadFile, WriteFile,
// FlushFileBuffers, SetFilePointer, GetFileSize.
#include "winplat/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "machine_shares.h"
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

// Opens of this process, for the share-mode check; those of the machine's other
// processes are in its table (machine_shares.h).
struct ShareEntry {
  dev_t device;
  ino_t inode;
  bool read;
  bool write;
  DWORD share;
  const void* owner;
};

struct ShareTable {
  std::mutex lock;
  std::vector<ShareEntry> entries;
};

ShareTable& Shares() {
  static ShareTable* const table = new ShareTable;
  return *table;
}

class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool read, bool write, std::string path)
      : m_fd(fd), m_read(read), m_write(write), m_path(std::move(path)) {}
  ~FileObject() override {
    if (m_machineEntry != 0) {
      MachineLock machine;
      if (!machine.Error()) DropOpen(m_machineEntry);
    }
    ShareTable& t = Shares();
    {
      std::lock_guard<std::mutex> guard(t.lock);
      for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
        if (it->owner == this) {
          t.entries.erase(it);
          break;
        }
      }
    }
    close(m_fd);
  }
  int Fd() const { return m_fd; }
  bool CanRead() const { return m_read; }
  bool CanWrite() const { return m_write; }
  const std::string& Path() const { return m_path; }
  void SetMachineEntry(uint64_t number) { m_machineEntry = number; }

 private:
  uint64_t m_machineEntry = 0;
  int m_fd;
  bool m_read;
  bool m_write;
  std::string m_path;
};

// True when the opens of the table let a new open of the file, of this access and share
// mode, in (and it lets them stay). The table's lock is held.
bool SharesWith(const ShareTable& t, const struct stat& st, bool read, bool write, DWORD share) {
  for (const ShareEntry& e : t.entries) {
    if (e.device == st.st_dev && e.inode == st.st_ino && !OpensShare({e.read, e.write, e.share}, read, write, share))
      return false;
  }
  return true;
}

// True when the opens of the machine's other processes let a new open in (and it lets
// them stay). The machine's lock is held.
bool OthersShareWith(const struct stat& st, bool read, bool write, DWORD share) {
  for (const HeldOpen& held : OthersHold(st).opens)
    if (!OpensShare(held, read, write, share)) return false;
  return true;
}

// Adds the open to the share tables unless an earlier open of any process of the
// machine refuses it (or it refuses one): 0, ERROR_SHARING_VIOLATION, or the lock's
// code when the machine's lock cannot be taken.
DWORD ClaimShare(const struct stat& st, bool read, bool write, DWORD share, FileObject* owner) {
  MachineLock machine;
  if (machine.Error()) return machine.Code();
  if (!OthersShareWith(st, read, write, share)) return ERROR_SHARING_VIOLATION;
  {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!SharesWith(t, st, read, write, share)) return ERROR_SHARING_VIOLATION;
    t.entries.push_back({st.st_dev, st.st_ino, read, write, share, owner});
  }
  owner->SetMachineEntry(RecordOpen(st, {read, write, share}));
  return 0;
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
  // the open does not wait should one have taken the file's place since.
  struct stat st;
  if (stat(host.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return Fail(ERROR_ACCESS_DENIED);
  int flags = O_CLOEXEC | O_NONBLOCK | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if (creating) flags |= O_NOFOLLOW;

  int fd = -1;
  bool created = false;
  if (creating) {
    fd = open(host.path.c_str(), flags | O_CREAT | O_EXCL, ownerOnly ? 0600 : 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST && disposition != CREATE_NEW) fd = open(host.path.c_str(), flags);
  } else {
    fd = open(host.path.c_str(), flags);
  }
  if (fd < 0) return Fail(errno == ENXIO ? ERROR_ACCESS_DENIED : FileErrorFromErrno(errno));

  // The read-only attribute is kept even where the host lets the user (root) write.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (write && !created && HasReadOnlyAttribute(st.st_mode)) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // A running program's file is open for its image: it may be read, not written.
  if (write && !created && IsRunningImage(host.path)) {
    close(fd);
    return Fail(ERROR_SHARING_VIOLATION);
  }
  auto object = std::make_shared<FileObject>(fd, read, write, host.path);
  if (const DWORD refused = ClaimShare(st, read, write, share, object.get())) {
    // The object's destructor closes the descriptor; a file made just now goes again.
    object.reset();
    if (created) unlink(host.path.c_str());
    return Fail(refused);
  }
  const bool truncate = !created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (truncate && ftruncate(fd, 0) != 0) return Fail(FileErrorFromErrno(errno));
  if (ownerOnly && (created || truncate) && fchmod(fd, 0600) != 0) return Fail(FileErrorFromErrno(errno));

  if (created) {
    if (DWORD code = RecordNewFileSecurity(full, security, false)) {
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

bool HostFileIsOpen(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return false;
  MachineLock machine;
  {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    for (const ShareEntry& e : t.entries)
      if (e.device == st.st_dev && e.inode == st.st_ino) return true;
  }
  return !machine.Error() && !OthersHold(st).opens.empty();
}

bool OpenHandlesShare(const std::string& hostPath, bool read, bool write) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return true;
  MachineLock machine;
  {
    ShareTable& t = Shares();
    std::lock_guard<std::mutex> guard(t.lock);
    if (!SharesWith(t, st, read, write, FILE_SHARE_READ | FILE_SHARE_WRITE)) return false;
  }
  return OthersShareWith(st, read, write, FILE_SHARE_READ | FILE_SHARE_WRITE);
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
