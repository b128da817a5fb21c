#include "winplat/host_processes.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "winplat/whole_files.h"

namespace winplat {

std::optional<HostProcess> HostProcessInfo(long long pid) {
  std::string text;
  if (pid <= 0 || ReadFileWhole("/proc/" + std::to_string(pid) + "/stat", text) != 0) return std::nullopt;
  // The command (field 2) is in parentheses and may hold anything, a ')' too.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string state, field;
  fields >> state;
  if (state.size() != 1 || state == "Z" || state == "X" || state == "x") return std::nullopt;
  for (int i = 4; i <= 22 && fields >> field; ++i)  // the start time is the 22nd field
    if (i == 22) return HostProcess{state[0], std::strtoull(field.c_str(), nullptr, 10)};
  return std::nullopt;
}

}  // namespace winplat
