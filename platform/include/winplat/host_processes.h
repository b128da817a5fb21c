// Host processes as /proc shows them, and waits that name the process they wait on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace winplat {

struct HostProcess {
  char state = 0;                // of /proc/PID/stat: 'R', 'S', 'D', 'T' (stopped), 't' (traced), ...
  unsigned long long start = 0;  // clock ticks after boot: with the pid, names one process
};

// The state and start time of a running host process; nullopt when it has ended (an
// unreaped one too) or cannot be read.
std::optional<HostProcess> HostProcessInfo(long long pid);

// "process 4711 (stopped)": the process and what it does now (stopped, traced, running
// or sleeping).
std::string HostProcessText(long long pid, const HostProcess& process);

// HostProcessText of the process that holds an flock of the file (its device and
// inode), as /proc/locks lists it: a process of the machine or any other of the host;
// nullopt when none can be named (no holder listed, or its process not to be seen).
std::optional<std::string> FlockHolderText(dev_t device, ino_t inode);
// FlockHolderText of the file open as `fd`, else "a process that cannot be named".
std::string FlockHolderName(int fd);

// A wait that may last: once it has lasted two seconds, a thread of the process says
// once, on standard error ("winplat: <text>") and in the transcript, what `describe`
// gives (called on that thread while the wait is under way). The wait ends with the
// notice.
class LongWaitNotice {
 public:
  explicit LongWaitNotice(std::function<std::string()> describe);
  ~LongWaitNotice();
  LongWaitNotice(const LongWaitNotice&) = delete;
  LongWaitNotice& operator=(const LongWaitNotice&) = delete;

 private:
  struct Watch* m_watch = nullptr;
  uint64_t m_id = 0;
};

}  // namespace winplat
