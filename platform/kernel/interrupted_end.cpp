// The end of a program that a console signal ends: bounded waits only, and a watch that
// ends the process when even those run late.
#include "interrupted_end.h"

#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "winplat/machine.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

using Clock = std::chrono::steady_clock;

// How long the end waits for the machine's lock: its holder is most often the main
// thread inside a call that ends in milliseconds.
constexpr auto kLockPatience = std::chrono::milliseconds(500);
// When the process ends whatever the end still waits for.
constexpr auto kBound = std::chrono::seconds(1);

// Ends the process with `status` at `at`, unless it ended before.
void EndAt(Clock::time_point at, int status) {
  try {
    std::thread([at, status] {
      std::this_thread::sleep_until(at);
      _exit(status);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the bounded waits below still end.
  }
}

// Flushes `stream` when no thread holds it and its descriptor takes bytes now.
void FlushIfFree(std::FILE* stream) {
  if (ftrylockfile(stream) != 0) return;
  struct pollfd out = {fileno(stream), POLLOUT, 0};
  if (__fpending(stream) > 0 && poll(&out, 1, 0) == 1 && (out.revents & POLLOUT)) fflush_unlocked(stream);
  funlockfile(stream);
}

}  // namespace

void EndInterruptedProcess(unsigned exitCode) {
  const Clock::time_point start = Clock::now();
  const int status = static_cast<int>(exitCode & 0xFF);
  EndAt(start + kBound, status);
  const std::string root = KnownRootPath(start + kLockPatience);
  if (!root.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", exitCode);
    Transcript().Append("Exit", text);
    if (MachineLock::KeepToEnd(root, start + kLockPatience)) FlushMachineFilesAtEnd(start + kBound);
  }
  FlushIfFree(stdout);
  FlushIfFree(stderr);
  _exit(status);
}

}  // namespace winplat
