// winplat-machine transcript: the machine's transcript.log as it stands, one line per
// thing a program did outside (message boxes, exits, process starts, damaged hives ...),
// each with the process id.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "platform/tools/commands.h"
#include "winplat/machine.h"

namespace winplat::tools {

int TranscriptCommand(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fputs("usage: winplat-machine transcript\n", stderr);
    return 64;
  }
  std::ifstream in(RootFile("transcript.log"), std::ios::binary);
  if (in) std::cout << in.rdbuf();
  return 0;
}

}  // namespace winplat::tools
