// The layer's clock: real by default; tests may set, freeze and advance it.
// Layer-only: product code never includes this header.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace winplat {

class LayerClock {
 public:
  // Freezes the clock at a Windows file time (100 ns units since 1601-01-01 UTC).
  void Set(const FILETIME& time);
  void SetFileTime(uint64_t fileTime);
  // Freezes the clock at a Unix time (seconds since 1970-01-01 UTC).
  void SetUnix(int64_t seconds);
  // Moves the clock on by `ms` milliseconds; a real clock is frozen at its current
  // reading first.
  void Advance(int64_t ms);
  // Back to the host's clock (also done on every switch of machine).
  void UseReal();
  bool IsVirtual() const;

  // Current UTC time as a file time.
  uint64_t NowFileTime() const;
};

LayerClock& Clock();

// Offset of local time from UTC in minutes (local = UTC - bias, as on Windows), from
// the profile: [time] bias, 0 (UTC) when missing.
LONG TimeZoneBias();

// File-time units of 1970-01-01 and per second.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;
constexpr uint64_t kFileTimePerSecond = 10000000ull;

}  // namespace winplat
