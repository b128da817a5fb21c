#pragma once
// The bound on connections not yet logged in, "START:RATE:FULL" or "N" (the
// same as N:100:N): below START every connection is taken; from START on a
// new one is dropped at random, RATE percent of them at START, rising evenly
// to all of them at FULL.

#include <cstddef>
#include <cstdint>
#include <string>

namespace demo {

struct StartupBound {
  std::size_t start = 10;
  std::uint32_t rate = 30;  // percent
  std::size_t full = 100;

  // UsageError unless the text is "N" or "START:RATE:FULL" with
  // 1 <= START <= FULL and RATE from 1 to 100.
  static StartupBound Parse(const std::string& text);
  // The percentage of new connections dropped while `waiting` connections
  // are not yet logged in: 0 below START, 100 from FULL on.
  std::uint32_t DropPercent(std::size_t waiting) const;
};

}  // namespace demo
