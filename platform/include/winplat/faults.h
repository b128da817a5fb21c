// Fault injection: make a named Windows call fail with a given code.
// Layer-only: product code never includes this header.
#pragma once

#include <cstdint>
#include <functional>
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
  // Runs `action` at calls of `function` (with `match` as Add takes it), before the
  // call does anything, until it returns true once: a test holds the caller there while
  // another program runs. The action's own calls run no action.
  void OnCall(const std::string& function, const std::string& match, std::function<bool()> action);
  // Opens of this path fail with a sharing violation (32).
  void LockFile(const std::string& path);
  // The disk holds only `bytes` more bytes: WriteFile writes what still fits, then
  // fails with 112 (disk full), until Clear.
  void LimitDiskRoom(uint64_t bytes);
  void Clear();

  // Layer side, at the top of each call that can fail: the code to fail with, if a
  // rule matches; a matching counted rule is used up by one call.
  std::optional<DWORD> Check(const std::string& function, const std::string& argument = "");
  std::vector<std::string> LockedFiles() const;
  // How many of `wanted` bytes a write may put on the disk; the room shrinks by them.
  uint64_t TakeDiskRoom(uint64_t wanted);
  // Bytes given back to a limited room (a file made smaller or replaced by a smaller one).
  void GiveDiskRoom(uint64_t bytes);
};

FaultRules& Faults();

}  // namespace winplat
