// Fault injection: make a named Windows call fail with a given code.
// Layer-only: product code never includes this header.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace winplat {

class FaultRules {
 public:
  // The next `count` calls of `function` (every call when count is 0) fail with `code`.
  // With `match`, only calls whose first string or handle argument, as text, contains
  // it without regard to case.
  void Add(const std::string& function, DWORD code, unsigned count = 0, const std::string& match = "");
  // Opens of this path fail with a sharing violation (32).
  void LockFile(const std::string& path);
  void Clear();

  // Layer side, at the top of each call that can fail: the code to fail with, if a
  // rule matches; a matching counted rule is used up by one call.
  std::optional<DWORD> Check(const std::string& function, const std::string& argument = "");
  std::vector<std::string> LockedFiles() const;
};

FaultRules& Faults();

}  // namespace winplat
