// Subcommands of winplat-machine in files of their own. Each takes the arguments after
// its name and returns the program's exit status (64 for a usage error).
#pragma once

#include <string>
#include <vector>

namespace winplat::tools {

int RegCommand(const std::vector<std::string>& args);
int TranscriptCommand(const std::vector<std::string>& args);
int DiffCommand(const std::vector<std::string>& args);
int SnapshotCommand(const std::vector<std::string>& args);

}  // namespace winplat::tools
