// Mutexes. A named mutex is one object for every process of the machine: an flock on
// ROOT/objects/mutex-<name in hex>, held while a thread of this process owns it, so
// that the kernel frees it when the owning process ends or is killed. Waiters poll it
// on a timer (WaitForSingleObject waits on WaitDescriptor); a wait that lasts names the
// process that holds it. A mutex file that cannot be used stops the program, naming it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/kernel/object_names.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/handles.h"
#include "winplat/hex.h"
#include "winplat/host_processes.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace {

// How often a waiter tries a mutex another owns.
constexpr long kRetryNs = 20 * 1000 * 1000;

class MutexObject : public winplat::KernelObject {
 public:
  // `fd`: the machine's lock file of the mutex `name`, -1 for one of this process alone.
  MutexObject(int fd, int timer, std::string name) : m_fd(fd), m_timer(timer), m_name(std::move(name)) {}
  ~MutexObject() override {
    if (m_fd >= 0) close(m_fd);  // frees it for the other processes
    close(m_timer);
  }

  bool TryTake() override {
    uint64_t ticks;
    (void)!read(m_timer, &ticks, sizeof ticks);  // non-blocking: the next try waits for the next tick
    std::lock_guard<std::mutex> guard(m_lock);
    const std::thread::id self = std::this_thread::get_id();
    if (m_count > 0) {
      if (m_owner != self) return false;
      ++m_count;
      return true;
    }
    if (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) return false;
    m_owner = self;
    m_count = 1;
    return true;
  }
  bool Release() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count == 0 || m_owner != std::this_thread::get_id()) return false;
    if (--m_count == 0 && m_fd >= 0) flock(m_fd, LOCK_UN);
    return true;
  }
  int WaitDescriptor() const override { return m_timer; }
  std::function<std::string()> LongWaitText() override {
    if (m_fd < 0) return {};
    return [this] { return "waiting for the mutex " + m_name + ", held by " + winplat::FlockHolderName(m_fd); };
  }

 private:
  std::mutex m_lock;
  std::thread::id m_owner;
  unsigned m_count = 0;
  int m_fd;
  int m_timer;
  std::string m_name;
};

struct NamedMutexes {
  std::mutex lock;
  std::map<std::u16string, std::weak_ptr<MutexObject>> byName;
};

NamedMutexes& Names() {
  static NamedMutexes* const names = [] {
    auto* n = new NamedMutexes;
    winplat::RegisterReset("named-mutexes", [n] {
      std::lock_guard<std::mutex> guard(n->lock);
      n->byName.clear();
    });
    return n;
  }();
  return *names;
}

// What an entry of the host's is.
const char* EntryKind(mode_t mode) {
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

[[noreturn]] void StopDamaged(const std::string& path, const std::string& problem) {
  winplat::StopForMachineFile(winplat::MachineFileDamagedText(path, problem), ERROR_REGISTRY_CORRUPT);
}

[[noreturn]] void StopFailed(const std::string& doing, const std::string& path, int error) {
  winplat::StopForMachineFile(winplat::MachineFileProblem(doing, path, error), winplat::FileErrorFromErrno(error));
}

// The machine's file of a named mutex, a regular file in the folder ROOT/objects,
// readable by every user of the machine (opened without blocking, never through a
// link). One that cannot be used stops the program, naming it: the mutex could not
// keep two programs apart.
int OpenMutexFile(const std::u16string& key) {
  const std::string folder = winplat::RootFile("objects");
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) StopFailed("create", folder, errno);
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) StopFailed("read", folder, errno);
  if (!S_ISDIR(st.st_mode)) StopDamaged(folder, std::string(EntryKind(st.st_mode)) + ", not a folder");
  const std::string name = winplat::WideToHost(key);
  const std::string path = folder + "/mutex-" + winplat::Hex(name.data(), name.size());
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int error = errno;
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) StopDamaged(path, std::string(EntryKind(st.st_mode)) + ", not a file");
    StopFailed(exists ? "open" : "create", path, error);
  }
  if (fstat(fd, &st) != 0) StopFailed("read", path, errno);
  if (!S_ISREG(st.st_mode)) StopDamaged(path, std::string(EntryKind(st.st_mode)) + ", not a file");
  // Made by this user under a narrow umask: still for every user.
  if (st.st_uid == geteuid() && (st.st_mode & 0444) != 0444) fchmod(fd, 0644);
  return fd;
}

int RetryTimer() {
  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timer < 0) return -1;
  itimerspec every{{0, kRetryNs}, {0, kRetryNs}};
  timerfd_settime(timer, 0, &every, nullptr);
  return timer;
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return nullptr;
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name) {
  if (auto code = winplat::Faults().Check("CreateMutexA", name ? name : "")) return Fail(*code);
  const std::u16string key = name ? winplat::KernelObjectName(name) : u"";
  NamedMutexes& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  std::shared_ptr<MutexObject> mutex;
  if (!key.empty())
    if (auto it = names.byName.find(key); it != names.byName.end()) mutex = it->second.lock();
  bool existed = mutex != nullptr;
  if (!mutex) {
    const int fd = key.empty() ? -1 : OpenMutexFile(key);
    const int timer = RetryTimer();
    if (timer < 0) {
      if (fd >= 0) close(fd);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    mutex = std::make_shared<MutexObject>(fd, timer, name ? name : "");
    if (!key.empty()) names.byName[key] = mutex;
  }
  // One another process owns is not taken: it existed, and the caller waits for it.
  if (initialOwner && !existed && !mutex->TryTake()) existed = true;
  HANDLE handle = winplat::AddKernelHandle(mutex, attributes && attributes->bInheritHandle);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
  auto mutex = winplat::KernelHandleAs<MutexObject>(handle);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!mutex->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}
