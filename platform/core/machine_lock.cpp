// The machine's lock: a process-wide re-entrant mutex around an flock on a file of the
// root, so that threads and processes of one machine take turns.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "winplat/machine.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

struct LockState {
  std::recursive_mutex mutex;
  int depth = 0;
  int fd = -1;
  int error = 0;
};

LockState& State() {
  static LockState* const state = new LockState;
  return *state;
}

}  // namespace

MachineLock::MachineLock() {
  LockState& s = State();
  s.mutex.lock();
  if (s.depth++ == 0) {
    mkdir(RootFile("meta").c_str(), 0755);
    s.fd = open(RootFile("meta/machine.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    s.error = s.fd < 0 ? errno : 0;
    while (s.fd >= 0 && flock(s.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  m_error = s.error;
}

MachineLock::~MachineLock() {
  LockState& s = State();
  if (--s.depth == 0 && s.fd >= 0) {
    close(s.fd);  // releases the flock
    s.fd = -1;
  }
  s.mutex.unlock();
}

}  // namespace winplat
