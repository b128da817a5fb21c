// OpenProcess: a process of the machine by its id, waitable until it ends.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/handles.h"

namespace {

// Polls readable once the process has ended (a pidfd).
class OpenedProcess : public winplat::KernelObject {
 public:
  explicit OpenedProcess(int pidfd) : m_fd(pidfd) {}
  ~OpenedProcess() override { close(m_fd); }
  int WaitDescriptor() const override { return m_fd; }
  // Polls with a zero timeout, so it never blocks: true only while the pidfd is readable, that is,
  // once the process has ended.
  bool TryTake() override {
    pollfd entry{m_fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
  }

 private:
  int m_fd;
};

}  // namespace

HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
  if (auto code = winplat::Faults().Check("OpenProcess")) {
    SetLastError(*code);
    return nullptr;
  }
  // Only SYNCHRONIZE access without inheritance is accepted. Ids above 0x7FFFFFFF are refused
  // because the cast to pid_t would make them negative.
  if (desiredAccess != SYNCHRONIZE || inheritHandle || processId == 0 || processId > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
  if (fd < 0) {
    // ESRCH means no such process, which is reported like an unknown id. Every other pidfd_open
    // failure is reported as access denied.
    SetLastError(errno == ESRCH ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The handle's object owns the pidfd, and its destructor closes it once the last reference goes.
  return winplat::AddKernelHandle(std::make_shared<OpenedProcess>(fd));
}
