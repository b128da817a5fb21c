// The console's signals: the handler only writes a byte to a pipe (all a handler may
// safely do); a thread that waits on the pipe calls ExitProcess.
#include "console_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "win/kernel.h"

namespace winplat {

namespace {

constexpr UINT kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

int g_pipe[2] = {-1, -1};
pid_t g_owner = 0;  // the process whose thread waits on the pipe
volatile sig_atomic_t g_ending = 0;

void OnSignal(int signal) {
  const int saved = errno;
  if (getpid() != g_owner || g_ending) {
    // The default action, once the handler returns (the signal is blocked until then).
    ::signal(signal, SIG_DFL);
    raise(signal);
  } else {
    g_ending = 1;
    const char byte = 1;
    (void)!write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

void WaitForSignal() {
  char byte = 0;
  ssize_t n = 0;
  while ((n = read(g_pipe[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  if (n == 1) ExitProcess(kControlCExit);
}

}  // namespace

void EndOnConsoleSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    try {
      std::thread(WaitForSignal).detach();
    } catch (const std::system_error&) {
      close(g_pipe[0]);
      close(g_pipe[1]);
      return;  // the signals keep their default action
    }
    g_owner = getpid();
    for (const int signal : kSignals) {
      struct sigaction old = {};
      if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction action = {};
      action.sa_handler = OnSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(signal, &action, nullptr);
    }
  });
}

}  // namespace winplat
