// The console's signals: the handler only writes the signal's number to a pipe (all a
// handler may safely do); a thread that waits on the pipe runs the program's console
// control handlers and, when none takes the event, ends the process (EndInterruptedProcess).
// While the end is held off, the handler only marks the signal in one atomic word, which
// the last release takes and serves.
#include "console_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "interrupted_end.h"
#include "win/kernel.h"

namespace winplat {

namespace {

constexpr UINT kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

int g_pipe[2] = {-1, -1};
pid_t g_owner = 0;  // the process whose thread waits on the pipe
volatile sig_atomic_t g_ending = 0;

// While the end is held: kHolding, and a bit for each kind of signal kept since.
constexpr unsigned kHolding = 1u << 31;
std::atomic<unsigned> g_held{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal handler marks it");

struct Holds {
  std::mutex lock;
  unsigned count = 0;
};

Holds& TheHolds() {
  static Holds* const holds = new Holds;
  return *holds;
}

// Starts the end on the signal's thread: all a handler may do.
void StartEnd(int signal) {
  g_ending = 1;
  const char byte = static_cast<char>(signal);
  (void)!write(g_pipe[1], &byte, 1);
}

// Whether the signal was kept for the end of a hold.
bool Kept(int signal) {
  unsigned state = g_held.load();
  while (state & kHolding)
    if (g_held.compare_exchange_weak(state, state | (1u << signal))) return true;
  return false;
}

struct Handlers {
  std::mutex lock;
  std::vector<PHANDLER_ROUTINE> routines;  // in the order added
  bool ignoreControlC = false;
};

Handlers& TheHandlers() {
  static Handlers* const handlers = new Handlers;
  return *handlers;
}

void OnSignal(int signal) {
  const int saved = errno;
  if (getpid() == g_owner && Kept(signal)) {
    // served when the hold ends
  } else if (getpid() != g_owner || g_ending) {
    // The default action, once the handler returns (the signal is blocked until then).
    ::signal(signal, SIG_DFL);
    raise(signal);
  } else {
    StartEnd(signal);
  }
  errno = saved;
}

// Ctrl+C is CTRL_C_EVENT, a closed console CTRL_CLOSE_EVENT, SIGTERM a shutdown.
DWORD EventOf(int signal) {
  switch (signal) {
    case SIGINT:
      return CTRL_C_EVENT;
    case SIGHUP:
      return CTRL_CLOSE_EVENT;
    default:
      return CTRL_SHUTDOWN_EVENT;
  }
}

// Whether the program's handlers take the event, the last added asked first.
bool Handled(DWORD event) {
  std::vector<PHANDLER_ROUTINE> routines;
  {
    Handlers& h = TheHandlers();
    std::lock_guard<std::mutex> guard(h.lock);
    if (event == CTRL_C_EVENT && h.ignoreControlC) return true;
    routines = h.routines;
  }
  for (auto it = routines.rbegin(); it != routines.rend(); ++it)
    if ((*it)(event)) return true;
  return false;
}

void WaitForSignals() {
  for (;;) {
    char byte = 0;
    ssize_t n = 0;
    while ((n = read(g_pipe[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) return;
    const DWORD event = EventOf(static_cast<unsigned char>(byte));
    // Only Ctrl+C and Ctrl+Break may be taken; the other events end the process after
    // the handlers ran.
    if (Handled(event) && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
      g_ending = 0;
      continue;
    }
    EndInterruptedProcess(kControlCExit);
  }
}

}  // namespace

void EndOnConsoleSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    try {
      std::thread(WaitForSignals).detach();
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

void HoldConsoleEnd() {
  {
    Holds& h = TheHolds();
    std::lock_guard<std::mutex> guard(h.lock);
    if (h.count++ == 0) g_held.fetch_or(kHolding);
  }
  // An end that began before the hold ends the process; one a handler takes lets the
  // hold go on.
  while (g_ending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ReleaseConsoleEnd() {
  unsigned kept = 0;
  {
    Holds& h = TheHolds();
    std::lock_guard<std::mutex> guard(h.lock);
    if (h.count == 0 || --h.count > 0) return;
    kept = g_held.exchange(0) & ~kHolding;
  }
  // Ctrl+C first: a handler may take it, and the others still end the process.
  for (const int signal : kSignals)
    if (kept & (1u << signal)) StartEnd(signal);
}

}  // namespace winplat

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  winplat::Handlers& h = winplat::TheHandlers();
  std::lock_guard<std::mutex> guard(h.lock);
  if (handler == nullptr) {
    h.ignoreControlC = add != FALSE;
    return TRUE;
  }
  if (add) {
    h.routines.push_back(handler);
    return TRUE;
  }
  const auto found = std::find(h.routines.rbegin(), h.routines.rend(), handler);
  if (found == h.routines.rend()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  h.routines.erase(std::next(found).base());
  return TRUE;
}
