/*
 * Keeps the transcript as an in-process list of kind and text entries behind a mutex, and also
 * appends each entry as a line tagged with the process id to transcript.log under the machine
 * root. The shared state is made once on first use and registers a reset that empties the list, as
 * Clear does. Entries returns a copy taken under the lock, and Texts filters that copy by kind.
 */
#include "winplat/transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "winplat/machine.h"

namespace winplat {

namespace {

struct TranscriptState {
  std::mutex lock;
  std::vector<TranscriptEntry> entries;
};

TranscriptState& State() {
  // Built on the heap and never deleted, so it is never destroyed at exit; the reset is registered
  // once, inside the one-time initializer.
  static TranscriptState* const state = [] {
    auto* s = new TranscriptState;
    RegisterReset("transcript", [s] {
      std::lock_guard<std::mutex> guard(s->lock);
      s->entries.clear();
    });
    return s;
  }();
  return *state;
}

}  // namespace

void TranscriptLog::Append(const std::string& kind, const std::string& text) {
  TranscriptState& st = State();
  {
    std::lock_guard<std::mutex> guard(st.lock);
    st.entries.push_back({kind, text});
  }
  // One write per line with O_APPEND, so lines of several processes do not mix.
  std::string line = "[" + std::to_string(getpid()) + "] " + kind + ": " + text + "\n";
  // If the log cannot be opened or written, the entry stays in memory and only the file line is
  // lost.
  int fd = open(RootFile("transcript.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
    close(fd);
  }
}

std::vector<TranscriptEntry> TranscriptLog::Entries() const {
  TranscriptState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.entries;
}

std::vector<std::string> TranscriptLog::Texts(const std::string& kind) const {
  std::vector<std::string> out;
  // Iterates a copy from Entries, so the lock is not held while matching kinds.
  for (const auto& e : Entries())
    if (e.kind == kind) out.push_back(e.text);
  return out;
}

void TranscriptLog::Clear() {
  TranscriptState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.entries.clear();
}

TranscriptLog& Transcript() {
  static TranscriptLog* const log = new TranscriptLog;
  return *log;
}

}  // namespace winplat
