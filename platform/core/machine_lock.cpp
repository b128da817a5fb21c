// The machine's lock: a process-wide re-entrant mutex around an flock on a file of the
// root, so that threads and processes of one machine take turns. A lock that cannot be
// taken fails every user's call.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

struct LockState {
  std::recursive_mutex mutex;
  int depth = 0;
  int fd = -1;
  int error = 0;
  std::string path;
};

LockState& State() {
  static LockState* const state = new LockState;
  return *state;
}

// Opens and locks the lock file: a regular file only, never a link, a folder or a pipe
// (opened without blocking); -1 with errno.
int TakeLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st;
  int error = fstat(fd, &st) == 0 ? 0 : errno;
  if (!error && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
  while (!error && flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) error = errno;
  if (!error) return fd;
  close(fd);
  errno = error;
  return -1;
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
