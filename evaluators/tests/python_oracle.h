// /usr/bin/python3 running a script of the tests' data folder through popen: one request
// line in, one answer line out.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "winplat/testing.h"

namespace pyoracle {

inline std::string Hex(const uint8_t* data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text.empty() ? "-" : text;
}
inline std::string Hex(const std::string& bytes) {
  return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The answers, one per request; empty when python3 or the script failed (`status` not 0).
inline std::vector<std::string> Run(const std::string& script, const std::vector<std::string>& requests,
                                    int* status) {
  char name[] = "/tmp/quarvel-pyoracle-XXXXXX";
  const int fd = mkstemp(name);
  std::string input;
  for (const std::string& r : requests) input += r + "\n";
  const bool written = fd >= 0 && write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  if (fd >= 0) close(fd);
  std::string out;
  *status = -1;
  if (written) {
    const std::string command = std::string("/usr/bin/python3 -W ignore '") + QUARVEL_TEST_DATA + "/" + script +
                                "' < '" + name + "' 2>/dev/null";
    out = winplat::testing::RunCommand(command, status);
  }
  if (fd >= 0) unlink(name);
  std::vector<std::string> lines;
  size_t start = 0;
  while (*status == 0 && start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  lines.resize(requests.size());
  return lines;
}

}  // namespace pyoracle
