// The machine's lock: a process-wide re-entrant mutex around an flock on a file of the
// root, so that threads and processes of one machine take turns. A lock that cannot be
// taken fails every user's call. Whoever takes it writes its pid and start time at the
// start of the file; a wait that lasts says once (LongWaitNotice) which process holds the
// lock and in what state (a program stopped while it holds it stops every other one),
// and goes on waiting. The end of an interrupted program takes it with a deadline and
// keeps it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "winplat/host_processes.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

struct LockState {
  std::recursive_timed_mutex mutex;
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

// "process 4711 (stopped)" for the record "4711 <start>" of a process that still runs;
// "another process" when the record names none (a pid used again, a record not written
// yet).
std::string HolderText(const std::string& record) {
  long long pid = 0;
  unsigned long long start = 0;
  const std::optional<HostProcess> holder =
      std::sscanf(record.c_str(), "%lld %llu", &pid, &start) == 2 ? HostProcessInfo(pid) : std::nullopt;
  if (!holder || holder->start != start) return "another process";
  return HostProcessText(pid, *holder);
}

// Takes the flock on fd: at once when it is free, else waiting under a notice that
// names the holder; 0 or the errno.
int Flock(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  // The descriptor stays open while the wait is under way.
  const LongWaitNotice notice([fd] {
    char record[64] = {};
    const ssize_t n = pread(fd, record, sizeof record - 1, 0);
    record[n > 0 ? n : 0] = 0;
    return "waiting for the machine's lock, held by " + HolderText(record);
  });
  while (flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// Takes the flock on fd by `by` at the latest, asking again every few milliseconds;
// 0, ETIMEDOUT or the errno.
int FlockBy(int fd, std::chrono::steady_clock::time_point by) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= by) return ETIMEDOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Opens the lock file and takes it with `take`: a regular file only, never a link, a
// folder or a pipe (opened without blocking); -1 with errno.
template <typename Take>
int TakeLockFile(const std::string& path, Take take) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st;
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (!error && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  if (!error) error = take(fd);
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

// Writes this process's record into the lock file it holds. A record that cannot be
// written only leaves a long wait unable to name the holder.
void WriteRecord(LockState& s) {
  const std::string& record = OwnRecord(s);
  const ssize_t ignored = pwrite(s.fd, record.data(), record.size(), 0);
  (void)ignored;
}

const char kTaking[] = "take the machine's lock";

// How often this thread holds the lock.
thread_local int t_held = 0;

}  // namespace

MachineLock::MachineLock() {
  LockState& s = State();
  s.mutex.lock();
  m_nested = s.depth > 0;
  if (s.depth++ == 0) {
    mkdir(RootFile("meta").c_str(), 0755);
    s.path = RootFile("meta/machine.lock");
    s.fd = TakeLockFile(s.path, Flock);
    s.error = s.fd < 0 ? errno : 0;
    if (s.error) MachineFileFailure(kTaking, s.path, s.error);
    if (s.fd >= 0) WriteRecord(s);
  }
  m_error = s.error;
  m_path = s.path;
  if (!m_error) ++t_held;
}

MachineLock::~MachineLock() {
  if (!m_error) --t_held;
  LockState& s = State();
  if (--s.depth == 0 && s.fd >= 0) {
    close(s.fd);  // releases the flock
    s.fd = -1;
  }
  s.mutex.unlock();
}

bool MachineLock::KeepToEnd(const std::string& root, std::chrono::steady_clock::time_point by) {
  LockState& s = State();
  if (!s.mutex.try_lock_until(by)) return false;  // a thread of ours holds it, or waits for it
  if (s.depth == 0) {
    mkdir((root + "/meta").c_str(), 0755);
    s.path = root + "/meta/machine.lock";
    s.fd = TakeLockFile(s.path, [by](int fd) { return FlockBy(fd, by); });
    if (s.fd < 0) {
      s.mutex.unlock();
      return false;
    }
    s.error = 0;
    WriteRecord(s);
  }
  ++s.depth;  // never let go: the process ends holding it
  ++t_held;
  return true;
}

bool MachineLock::HeldHere() { return t_held > 0; }

DWORD MachineLock::Code() const { return m_error ? FileErrorFromErrno(m_error) : 0; }

std::string MachineLock::Problem() const { return m_error ? MachineFileProblem(kTaking, m_path, m_error) : ""; }

}  // namespace winplat
