#pragma once
// Helpers of the SSH tests: hex texts of byte strings and outside tools.

#include <cstdio>
#include <stdexcept>
#include <string>
#include "winplat/testing.h"

namespace sshtest {

// "00 0a ff" (blanks optional, either case) to bytes.
inline std::string Bytes(const std::string& hex) {
  std::string out, digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

// Lower-case hex of bytes, no separators.
inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Standard output of a shell command; throws when it exits non-zero.
inline std::string Run(const std::string& command) {
  int status = -1;
  std::string out = winplat::testing::RunCommand(command, &status);
  if (status != 0) throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
  return out;
}

// Without the trailing line end.
inline std::string Chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace sshtest
