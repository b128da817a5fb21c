// The Win32 codes of the host's errno values, shared by every area that touches files.
#include <cerrno>
#include <csignal>

#include <signal.h>

#include "win/win.h"
#include "winplat/paths.h"

namespace winplat {

namespace {

// A write past the host's file-size limit fails with EFBIG, which the calls answer as a
// file too large, as a write past a limit fails on Windows; by default the host would
// end the program (SIGXFSZ). Set as every program of the machine starts, and kept by
// the Linux programs it starts.
[[maybe_unused]] const bool g_fileSizeLimitFailsWrites = [] {
  std::signal(SIGXFSZ, SIG_IGN);
  return true;
}();

void OnBrokenPipe(int) {}

// A write to a pipe (or a socket) whose reader has gone fails with EPIPE, which the
// calls answer as a pipe being closed (232), as such a write fails on Windows; by
// default the host would end the program (SIGPIPE). A handler that does nothing rather
// than an ignored signal: the programs it starts get the host's default back with exec.
[[maybe_unused]] const bool g_closedPipeFailsWrites = [] {
  struct sigaction action = {};
  action.sa_handler = OnBrokenPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
  return true;
}();

}  // namespace

DWORD FileErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EPIPE:
      return ERROR_NO_DATA;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace winplat
