// The machine's lock: a process-wide re-entrant mutex around an flock on a file of the
// root, so that threads and processes of one machine take turns. A lock that cannot be
// taken fails every user's call. Whoever takes it writes its pid and start time at the
// start of the file; a wait that lasts longer than kPatience says once, on standard error
// and in the transcript, which process holds the lock and in what state (a program
// stopped while it holds it stops every other one), and goes on waiting.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "winplat/host_processes.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

constexpr auto kPatience = std::chrono::seconds(2);

struct LockState {
  std::recursive_mutex mutex;
  int depth = 0;
  int fd = -1;
  int error = 0;
  std::string path;
  pid_t recordPid = 0;
  std::string record;  // what this process writes into the lock file once it holds it
};

LockState& State() {
  static LockState* const state = new LockState;
  return *state;
}

// The watch over this process's wait for the lock: one at a time, as the mutex lets one
// thread wait. A thread of its own wakes at the wait's deadline.
struct WaitWatch {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t wait = 0;  // the number of the wait under way; 0 when none
  uint64_t waits = 0;
  std::chrono::steady_clock::time_point since;
  int fd = -1;
};

// "process 4711 (stopped)" for the record "4711 <start>" of a process that still runs;
// "another process" when the record names none (a pid used again, a record not written
// yet).
std::string HolderText(const std::string& record) {
  long long pid = 0;
  unsigned long long start = 0;
  const std::optional<HostProcess> holder =
      std::sscanf(record.c_str(), "%lld %llu", &pid, &start) == 2 ? HostProcessInfo(pid) : std::nullopt;
  if (!holder || holder->start != start) return "another process";
  const char* state = holder->state == 'T'   ? "stopped"
                      : holder->state == 't' ? "traced"
                      : holder->state == 'R' ? "running"
                                             : "sleeping";
  return "process " + std::to_string(pid) + " (" + state + ")";
}

void Watch(WaitWatch& w) {
  std::unique_lock<std::mutex> guard(w.lock);
  uint64_t seen = 0;
  for (;;) {
    w.changed.wait(guard, [&] { return w.wait != 0 && w.wait != seen; });
    const uint64_t wait = seen = w.wait;
    if (w.changed.wait_until(guard, w.since + kPatience, [&] { return w.wait != wait; })) continue;
    // The descriptor stays open while the wait is under way: its end takes w.lock.
    char record[64] = {};
    const ssize_t n = pread(w.fd, record, sizeof record - 1, 0);
    record[n > 0 ? n : 0] = 0;
    guard.unlock();
    const std::string text = "waiting for the machine's lock, held by " + HolderText(record);
    std::fprintf(stderr, "winplat: %s\n", text.c_str());
    Transcript().Append("Machine", text);
    guard.lock();
  }
}

// The watch of this process, its thread started on first use (again in a forked child,
// which has no thread of its parent's); nullptr when no thread can be started. Called
// under the mutex.
WaitWatch* ProcessWatch() {
  static WaitWatch* watch = nullptr;
  static pid_t owner = 0;
  if (owner == getpid()) return watch;
  try {
    auto fresh = std::make_unique<WaitWatch>();
    std::thread(Watch, std::ref(*fresh)).detach();
    watch = fresh.release();
  } catch (const std::system_error&) {
    watch = nullptr;
  }
  owner = getpid();
  return watch;
}

// Takes the flock on fd: at once when it is free, else waiting under the watch; 0 or
// the errno.
int Flock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  WaitWatch* w = ProcessWatch();
  if (w) {
    {
      std::lock_guard<std::mutex> guard(w->lock);
      w->wait = ++w->waits;
      w->since = std::chrono::steady_clock::now();
      w->fd = fd;
    }
    w->changed.notify_one();
  }
  int error = 0;
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) {
      error = errno;
      break;
    }
  if (w) {
    std::lock_guard<std::mutex> guard(w->lock);
    w->wait = 0;
    w->fd = -1;
  }
  return error;
}

// Opens and locks the lock file: a regular file only, never a link, a folder or a pipe
// (opened without blocking); -1 with errno.
int TakeLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st;
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (!error && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  if (!error) error = Flock(fd);
  if (!error) return fd;
  close(fd);
  errno = error;
  return -1;
}

// "<pid> <start>" of this process, of fixed width so that it covers an earlier record
// whole. Called under the mutex.
const std::string& OwnRecord(LockState& s) {
  const pid_t pid = getpid();
  if (s.recordPid != pid) {
    const std::optional<HostProcess> self = HostProcessInfo(pid);
    char text[64];
    std::snprintf(text, sizeof text, "%20lld %20llu\n", static_cast<long long>(pid), self ? self->start : 0ULL);
    s.record = text;
    s.recordPid = pid;
  }
  return s.record;
}

const char kTaking[] = "take the machine's lock";

}  // namespace

MachineLock::MachineLock() {
  LockState& s = State();
  s.mutex.lock();
  if (s.depth++ == 0) {
    mkdir(RootFile("meta").c_str(), 0755);
    s.path = RootFile("meta/machine.lock");
    s.fd = TakeLockFile(s.path);
    s.error = s.fd < 0 ? errno : 0;
    if (s.error) MachineFileFailure(kTaking, s.path, s.error);
    if (s.fd >= 0) {
      // A record that cannot be written only leaves a long wait unable to name the holder.
      const std::string& record = OwnRecord(s);
      const ssize_t ignored = pwrite(s.fd, record.data(), record.size(), 0);
      (void)ignored;
    }
  }
  m_error = s.error;
  m_path = s.path;
}

MachineLock::~MachineLock() {
  LockState& s = State();
  if (--s.depth == 0 && s.fd >= 0) {
    close(s.fd);  // releases the flock
    s.fd = -1;
  }
  s.mutex.unlock();
}

DWORD MachineLock::Code() const { return m_error ? FileErrorFromErrno(m_error) : 0; }

std::string MachineLock::Problem() const { return m_error ? MachineFileProblem(kTaking, m_path, m_error) : ""; }

}  // namespace winplat
