// Mutexes. A named mutex is one object for every process of the machine: an flock on
// ROOT/objects/mutex-<name in hex>, held while a thread of this process owns it, so
// that the kernel frees it when the owning process ends or is killed. Waiters poll it
// on a timer (WaitForSingleObject waits on WaitDescriptor).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/object_names.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/handles.h"
#include "winplat/hex.h"
#include "winplat/machine.h"
#include "winplat/paths.h"

namespace {

// How often a waiter tries a mutex another owns.
constexpr long kRetryNs = 20 * 1000 * 1000;

class MutexObject : public winplat::KernelObject {
 public:
  // `fd`: the machine's lock file of a named mutex, -1 for one of this process alone.
  MutexObject(int fd, int timer) : m_fd(fd), m_timer(timer) {}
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

 private:
  std::mutex m_lock;
  std::thread::id m_owner;
  unsigned m_count = 0;
  int m_fd;
  int m_timer;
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

// The machine's file of a named mutex: a regular file only (opened without blocking),
// readable by every user of the machine; -1 with errno.
int OpenMutexFile(const std::u16string& key) {
  const std::string name = winplat::WideToHost(key);
  mkdir(winplat::RootFile("objects").c_str(), 0755);
  const std::string path = winplat::RootFile("objects/mutex-" + winplat::Hex(name.data(), name.size()));
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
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
    if (!key.empty() && fd < 0) return Fail(winplat::FileErrorFromErrno(errno));
    const int timer = RetryTimer();
    if (timer < 0) {
      if (fd >= 0) close(fd);
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    mutex = std::make_shared<MutexObject>(fd, timer);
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
