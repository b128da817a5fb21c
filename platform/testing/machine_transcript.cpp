/*
 * Reads the machine's transcript log back as kind and text pairs, in the order they were written.
 */
#include <fstream>

#include "winplat/testing.h"

namespace winplat::testing {

std::vector<TranscriptEntry> MachineTranscript() {
  std::vector<TranscriptEntry> entries;
  std::ifstream in(RootFile("transcript.log"), std::ios::binary);
  std::string line;
  // "[pid] kind: text"
  while (std::getline(in, line)) {
    size_t close = line.find("] ");
    size_t colon = line.find(": ", close == std::string::npos ? 0 : close);
    // A line that lacks the leading "[", the "] " or a following ": " is skipped. For example,
    // "[42] UninstallStayed: -delDir=C:\x" gives the kind "UninstallStayed" and the text
    // "-delDir=C:\x".
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    entries.push_back({line.substr(close + 2, colon - close - 2), line.substr(colon + 2)});
  }
  return entries;
}

}  // namespace winplat::testing
