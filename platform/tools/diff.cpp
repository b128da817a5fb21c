// winplat-machine diff BEFORE AFTER: what differs between two machine roots (files,
// registry keys, stored file security), one line each; exit 0 when nothing does, 1 when
// something does, 2 when a root cannot be read. `winplat-machine snapshot DIR` copies
// the current machine's root to DIR for a later diff.
#include <cstdio>
#include <exception>

#include "platform/tools/commands.h"
#include "winplat/machine_diff.h"

namespace winplat::tools {

int DiffCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs("usage: winplat-machine diff BEFORE AFTER\n", stderr);
    return 64;
  }
  try {
    const std::vector<std::string> lines = DiffMachines(args[0], args[1]);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return lines.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "winplat-machine: %s\n", e.what());
    return 2;
  }
}

int SnapshotCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: winplat-machine snapshot DIR\n", stderr);
    return 64;
  }
  try {
    SnapshotMachine(args[0]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "winplat-machine: %s\n", e.what());
    return 2;
  }
}

}  // namespace winplat::tools
