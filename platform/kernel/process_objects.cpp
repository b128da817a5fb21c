// Process objects, GetExitCodeProcess and TerminateProcess, and the files of the
// programs that run.
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "file_shares.h"
#include "process_object.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/files.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

// Ids of in-process stand-ins, past the range of Linux process ids.
DWORD NextStandinId() {
  static std::atomic<DWORD> next{0x00400000};
  return next += 4;
}

}  // namespace

// The Windows process id is the Linux pid itself, and ThreadObject reports that pid plus one.
ProcessObject::ProcessObject(pid_t pid, int pidfd, std::string line)
    : m_pid(pid), m_fd(pidfd), m_id(static_cast<DWORD>(pid)), m_line(std::move(line)) {}

// The eventfd starts at zero, so a wait on WaitDescriptor blocks until Finish writes to it.
ProcessObject::ProcessObject(std::string line)
    : m_pid(0), m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_id(NextStandinId()), m_line(std::move(line)) {}

ProcessObject::~ProcessObject() {
  // WNOHANG keeps the destructor from blocking on a child that still runs. A child whose code
  // ExitCode already took was reaped there.
  if (m_pid && !m_code) waitpid(m_pid, nullptr, WNOHANG);  // reaps a child that has ended
  if (m_fd >= 0) close(m_fd);
}

// Callers hold m_lock. The transcript entry is the code followed by the command line, as in
// "0x00000003 tool.exe -x".
void ProcessObject::EndedLocked(DWORD code) {
  m_code = code;
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X ", static_cast<unsigned>(code));
  Transcript().Append("ProcessExit", text + m_line);
}

std::optional<DWORD> ProcessObject::ExitCode() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_code || !m_pid) return m_code;
  int status = 0;
  // With WNOHANG, waitpid returns the pid only once the child has ended; 0 or -1 leaves it counted
  // as running.
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return std::nullopt;
  // A normal exit keeps its status, so exit(3) gives 3. A signal gives 128 plus its number, so
  // SIGKILL (9) gives 137.
  DWORD code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                 : 128u + static_cast<DWORD>(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  // A code asked for through Terminate replaces the 137 that its SIGKILL would report.
  EndedLocked(m_terminatedWith ? *m_terminatedWith : code);
  return m_code;
}

void ProcessObject::Finish(DWORD code) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_code) return;
  EndedLocked(code);
  uint64_t one = 1;
  (void)!write(m_fd, &one, sizeof one);  // readable from now on: never read
}

bool ProcessObject::Terminate(DWORD code) {
  // A program that has already ended gives false, which TerminateProcess turns into
  // ERROR_ACCESS_DENIED.
  if (ExitCode()) return false;
  if (!m_pid) {
    Finish(code);
    return true;
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // This is set before the kill so that another thread's ExitCode, if it reaps the child first,
    // records this code.
    m_terminatedWith = code;
  }
  kill(m_pid, SIGKILL);
  int status = 0;
  // The blocking wait runs without the lock, so ExitCode callers are not held up. If one of them
  // reaped the child first, m_code is already set and the next step is skipped.
  waitpid(m_pid, &status, 0);
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_code) EndedLocked(code);
  return true;
}

namespace {

// A running program's file is kept by device and inode, so another path or a rename of the same
// file still matches.
struct RunningImage {
  dev_t device;
  ino_t inode;
  std::shared_ptr<ProcessObject> process;
};

struct RunningImages {
  std::mutex lock;
  std::vector<RunningImage> images;
};

RunningImages& Images() {
  // The list is allocated once and never destroyed. The registered reset empties it under its
  // lock.
  static RunningImages* const images = [] {
    auto* r = new RunningImages;
    RegisterReset("running-images", [r] {
      std::lock_guard<std::mutex> guard(r->lock);
      r->images.clear();
    });
    return r;
  }();
  return *images;
}

// This program's own file: the main module's path when one is given, else the
// executable. Its identity is taken when it is first asked for, so that it follows the
// file through a rename, as the image does.
bool IsOwnImage(const struct stat& st) {
  static std::mutex lock;
  static auto* const known = new std::pair<std::string, std::optional<std::pair<dev_t, ino_t>>>;
  const char* env = std::getenv("WINPLAT_MODULE_PATH");
  const std::string path = env && *env ? env : "";
  std::lock_guard<std::mutex> guard(lock);
  // The identity is taken again when WINPLAT_MODULE_PATH changes or when an earlier stat found no
  // file.
  if (known->first != path || !known->second) {
    known->first = path;
    known->second.reset();
    // Without the variable, stat follows the /proc/self/exe link to the running executable.
    const HostPath own = path.empty() ? HostPath{"/proc/self/exe", 0, true} : MapToHost(HostToWide(path));
    struct stat image;
    if (!own.error && own.exists && stat(own.path.c_str(), &image) == 0)
      known->second = std::make_pair(image.st_dev, image.st_ino);
  }
  return known->second && known->second->first == st.st_dev && known->second->second == st.st_ino;
}

}  // namespace

void RecordRunningImage(const std::string& hostPath, std::shared_ptr<ProcessObject> process) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return;
  RunningImages& r = Images();
  std::lock_guard<std::mutex> guard(r.lock);
  // Ended programs are dropped before each add and each check, so the list holds only programs
  // that still run.
  std::erase_if(r.images, [](const RunningImage& image) { return image.process->ExitCode().has_value(); });
  r.images.push_back({st.st_dev, st.st_ino, std::move(process)});
}

bool RunsHere(const struct stat& st) {
  if (IsOwnImage(st)) return true;
  RunningImages& r = Images();
  std::lock_guard<std::mutex> guard(r.lock);
  std::erase_if(r.images, [](const RunningImage& image) { return image.process->ExitCode().has_value(); });
  for (const RunningImage& image : r.images)
    if (image.device == st.st_dev && image.inode == st.st_ino) return true;
  return false;
}

bool IsRunningImage(int fd, DWORD& error) {
  // error stays 0 unless ImageHeldElsewhere sets it. A descriptor that fstat cannot read counts as
  // not running.
  error = 0;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (RunsHere(st)) return true;
  // A program of the host another process of the machine started holds its file.
  return ImageHeldElsewhere(fd, error);
}

}  // namespace winplat

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  // A code that Faults() gives for this call fails it before the handle is looked at.
  if (auto code = winplat::Faults().Check("GetExitCodeProcess")) {
    SetLastError(*code);
    return FALSE;
  }
  auto object = winplat::KernelHandleAs<winplat::ProcessObject>(process);
  // A bad handle is reported ahead of a null output pointer. A program that still runs reads as
  // STILL_ACTIVE.
  if (!object || exitCode == nullptr) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->ExitCode().value_or(STILL_ACTIVE);
  return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode) {
  if (auto code = winplat::Faults().Check("TerminateProcess")) {
    SetLastError(*code);
    return FALSE;
  }
  auto object = winplat::KernelHandleAs<winplat::ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Terminate(exitCode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
