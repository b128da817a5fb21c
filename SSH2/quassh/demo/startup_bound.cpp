#include "SSH2/quassh/demo/startup_bound.h"

#include "SSH2/quassh/demo/demo_options.h"

#include <algorithm>
#include <vector>

namespace demo {

namespace {

// A decimal number of at most 9 digits.
std::size_t Count(const std::string& text, const std::string& whole) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw UsageError("--max-startups needs N or START:RATE:FULL, not '" + whole + "'");
  return std::stoul(text);
}

}  // namespace

StartupBound StartupBound::Parse(const std::string& text) {
  std::vector<std::string> parts{""};
  for (char c : text) {
    if (c == ':') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  StartupBound bound;
  if (parts.size() == 1) {
    bound.start = bound.full = Count(parts[0], text);
    bound.rate = 100;
  } else if (parts.size() == 3) {
    bound.start = Count(parts[0], text);
    bound.rate = static_cast<std::uint32_t>(Count(parts[1], text));
    bound.full = Count(parts[2], text);
  } else {
    Count("", text);
  }
  if (bound.start == 0 || bound.start > bound.full || bound.rate == 0 || bound.rate > 100)
    throw UsageError("--max-startups needs 1 <= START <= FULL and RATE from 1 to 100, not '" + text + "'");
  return bound;
}

std::uint32_t StartupBound::DropPercent(std::size_t waiting) const {
  if (waiting < start) return 0;
  if (waiting >= full) return 100;
  return rate + static_cast<std::uint32_t>((100 - rate) * (waiting - start) / (full - start));
}

}  // namespace demo
