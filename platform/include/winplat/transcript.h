// What the layer did "outside" the program: message boxes, exits, process starts ...
// Each entry goes to ROOT/transcript.log and to an in-memory list that tests read.
#pragma once

#include <string>
#include <vector>

namespace winplat {

struct TranscriptEntry {
  std::string kind;  // "MessageBox", "Exit", "RaiseException" ...
  std::string text;
};

class TranscriptLog {
 public:
  void Append(const std::string& kind, const std::string& text);
  std::vector<TranscriptEntry> Entries() const;
  // Entries of one kind, in order.
  std::vector<std::string> Texts(const std::string& kind) const;
  void Clear();
};

TranscriptLog& Transcript();

}  // namespace winplat
