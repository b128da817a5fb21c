/*
 * Runs a shell command through popen and gathers all of its standard output. RunCommandLine also
 * strips every trailing newline and carriage return.
 */
#include <cstdio>

#include "winplat/testing.h"

namespace winplat::testing {

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    // A failed popen reports status -1 and returns empty output.
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int result = pclose(pipe);
  if (status) *status = result;
  return out;
}

std::string RunCommandLine(const std::string& command, int* status) {
  std::string out = RunCommand(command, status);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace winplat::testing
