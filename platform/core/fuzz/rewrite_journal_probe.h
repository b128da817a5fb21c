// The property of the journal of an in-place rewrite, shared by the fuzz target and the
// seed-corpus test: a file and its journal put in place as a killed rewrite, or a
// damaged or forged journal, left them. The input: the mode byte (bit 0: the journal's
// birth field, if it has one, made "-", which the file's own birth never contradicts),
// the file's size in two bytes (low byte first; at most what follows), the file's bytes,
// then the journal's. Readers are given a text (ReadRewrittenFile), told it is torn
// exactly when it is not the file's bytes; settling (SettleRewrite) leaves the file
// holding that text and no journal, and readers are given the same text after it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/fuzz/machine_file_probe.h"
#include "winplat/machine.h"
#include "winplat/whole_files.h"

namespace rewritejournalprobe {

inline constexpr char kFile[] = "drive_c/journal.ini";

// The journal with its birth field (the fourth word of its first line) made "-".
inline std::string WithoutBirth(const std::string& journal) {
  size_t at = 0;
  for (int word = 0; word < 3 && at != std::string::npos; ++word) at = journal.find(' ', at + 1);
  const size_t end = at == std::string::npos ? at : journal.find_first_of(" \n", at + 1);
  if (end == std::string::npos || journal.find('\n') < at) return journal;
  return journal.substr(0, at + 1) + "-" + journal.substr(end);
}

// The input's file, or its journal.
inline std::string Part(const uint8_t* data, size_t size, bool journal) {
  if (size < 3) return "";
  const size_t fileSize = std::min<size_t>(data[1] | size_t{data[2]} << 8, size - 3);
  const char* bytes = reinterpret_cast<const char*>(data + 3);
  return journal ? std::string(bytes + fileSize, size - 3 - fileSize) : std::string(bytes, fileSize);
}

// What readers are given of the file open as `fd`, and whether it is torn; "" or what
// is wrong.
inline std::string Given(int fd, const std::string& file, std::string& given, bool& torn) {
  if (const int error = winplat::ReadRewrittenFile(fd, given, &torn))
    return "readers are given no text (errno " + std::to_string(error) + ")";
  if (torn != (given != file)) return torn ? "the file's bytes are told torn" : "another text is told whole";
  return "";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size < 3) return "";
  const std::string file = Part(data, size, false), path = winplat::RootFile(kFile);
  std::string journal = Part(data, size, true);
  if (data[0] & 1) journal = WithoutBirth(journal);
  unlink(path.c_str());
  if (!winplat::WriteFileWhole(path, file, 0644)) return "the file cannot be put in place";
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return "the file cannot be opened";
  const std::string journalPath =
      winplat::RootFile("meta/rewrites/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino));
  mkdir(winplat::RootFile("meta").c_str(), 0755);
  mkdir(winplat::RootFile("meta/rewrites").c_str(), 0711);
  std::string broken = winplat::WriteFileWhole(journalPath, journal, 0600) ? "" : "the journal cannot be put in place";
  std::string given, after;
  bool torn = false, tornAfter = false;
  if (broken.empty()) broken = Given(fd, file, given, torn);
  if (broken.empty()) {
    if (const int error = winplat::SettleRewrite(fd, path))
      broken = "settling fails (errno " + std::to_string(error) + ")";
  }
  if (broken.empty() && machinefileprobe::HostFile(path) != given)
    broken = "settling leaves other bytes than readers were given";
  if (broken.empty() && access(journalPath.c_str(), F_OK) == 0) broken = "the journal stays after settling";
  if (broken.empty()) broken = Given(fd, given, after, tornAfter);
  if (broken.empty() && after != given) broken = "readers are given another text after settling";
  close(fd);
  unlink(journalPath.c_str());
  return broken;
}

}  // namespace rewritejournalprobe
