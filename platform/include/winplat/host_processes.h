// Host processes as /proc shows them.
#pragma once

#include <optional>

namespace winplat {

struct HostProcess {
  char state = 0;                // of /proc/PID/stat: 'R', 'S', 'D', 'T' (stopped), 't' (traced), ...
  unsigned long long start = 0;  // clock ticks after boot: with the pid, names one process
};

// The state and start time of a running host process; nullopt when it has ended (an
// unreaped one too) or cannot be read.
std::optional<HostProcess> HostProcessInfo(long long pid);

}  // namespace winplat
