// The header line of sealed machine files.
#include "winplat/sealed_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "winplat/hex.h"

namespace winplat {

// The header line is the word, the version, the body's length in bytes and its CRC-32 as eight hex
// digits, then a newline. A 5-byte body under version 2, for example, gets "<word> 2 5 <crc>\n"
// before it.
std::string SealText(const std::string& word, int version, const std::string& body) {
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, " %d %zu %08x\n", version, body.size(), static_cast<unsigned>(Crc32(body)));
  return word + numbers + body;
}

std::optional<std::string> UnsealText(const std::string& text, const std::string& word, int version,
                                      std::string& problem) {
  if (text.empty()) {
    problem = "the file is empty";
    return std::nullopt;
  }
  const size_t newline = text.find('\n');
  const std::string header = text.substr(0, newline);
  char found[16] = {};
  int foundVersion = 0;
  unsigned long long size = 0;
  unsigned crc = 0;
  int consumed = 0;
  // %n must have consumed the whole header line, so any text after the checksum fails it. %15s
  // takes at most 15 characters, so a longer word never matches.
  if (newline == std::string::npos ||
      std::sscanf(header.c_str(), "%15s %d %llu %8x%n", found, &foundVersion, &size, &crc, &consumed) != 4 ||
      static_cast<size_t>(consumed) != header.size() || word != found) {
    problem = "no " + word + " header";
    return std::nullopt;
  }
  if (foundVersion != version) {
    problem = "format version " + std::to_string(foundVersion) + " is not known";
    return std::nullopt;
  }
  std::string body = text.substr(newline + 1);
  if (size != body.size()) {
    problem = "it holds " + std::to_string(body.size()) + " of " + std::to_string(size) + " bytes";
    return std::nullopt;
  }
  if (crc != Crc32(body)) {
    problem = "its checksum does not match its content";
    return std::nullopt;
  }
  return body;
}

bool FileBeginsWith(int fd, const std::string& header) {
  if (header.empty()) return false;
  std::string first(header.size(), '\0');
  ssize_t n;
  // One read at offset 0, repeated only when it is interrupted; a short read, as from a file
  // shorter than the header, answers false.
  while ((n = pread(fd, first.data(), first.size(), 0)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(header.size()) && first == header;
}

}  // namespace winplat
