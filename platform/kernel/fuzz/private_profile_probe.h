// The property every INI file must keep under the private-profile calls, shared by the
// fuzz target and the seed-corpus test. The input's rest is the file (C:\WINDOWS\FUZZ.INI);
// the mode byte picks the section read (bit 0: the second "[...]" line's, else the
// first's) and the buffer of a second read (bits 1-7 its size in bytes).
//
// A section read whole is a block of non-empty lines, each ended by a zero, and one more
// zero; a read into a buffer too small for it gives the whole lines that fit, zeros to the
// buffer's end and the size less 2, and no call writes past the buffer. Writing the block
// back as the section and reading it again gives the same block and leaves the other
// sections as they were; a write refused for a missing section name changes nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"

namespace privateprofileprobe {

inline constexpr char kFile[] = "FUZZ.INI";
inline constexpr DWORD kWhole = 65536;

inline std::string HostPath() {
  return winplat::MapToHost(winplat::WindowsFolder() + u"\\" + winplat::AnsiToWide(kFile)).path;
}

inline std::string HostFile() {
  std::ifstream in(HostPath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name of the index-th "[name]" line (0 the first) as the calls take it; "" when none.
inline std::string SectionName(const std::string& text, int index) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t open = line.find_first_not_of(" \t\r");
    const size_t close = line.find(']');
    if (open == std::string::npos || line[open] != '[' || close == std::string::npos || close < open) continue;
    if (index-- > 0) continue;
    std::string name = line.substr(open + 1, close - open - 1);
    name = name.substr(0, name.find('\0'));
    const size_t first = name.find_first_not_of(" \t\r");
    return first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(" \t\r") - first + 1);
  }
  return "";
}

// The section read into a buffer of `size` bytes, which lies in storage of exactly that
// size; the call's result in `result`.
inline std::string Read(const std::string& section, DWORD size, DWORD& result) {
  std::vector<char> buffer(size, '#');
  result = GetPrivateProfileSectionA(section.c_str(), buffer.data(), size, kFile);
  return std::string(buffer.begin(), buffer.end());
}

// The lines of a block read whole (`result` bytes before its final zero); "" or what is
// wrong with it.
inline std::string Lines(const std::string& buffer, DWORD result, std::vector<std::string>& lines) {
  if (result + 1 > buffer.size() || buffer[result] != '\0') return "a block without its final zero";
  if (result > 0 && buffer[result - 1] != '\0') return "a block whose last line has no zero";
  for (size_t at = 0; at < result;) {
    const size_t end = buffer.find('\0', at);
    if (end == at) return "a block with an empty line";
    lines.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  return "";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(HostPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const std::string section = SectionName(text, data[0] & 1);
  const std::string other = SectionName(text, (data[0] & 1) ? 0 : 1);

  DWORD whole = 0;
  const std::string block = Read(section, kWhole, whole);
  if (whole + 2 >= kWhole) return "";  // too large for the probe's buffer
  std::vector<std::string> lines;
  if (std::string wrong = Lines(block, whole, lines); !wrong.empty()) return wrong;

  const DWORD small = data[0] >> 1;
  DWORD cut = 0;
  const std::string part = Read(section, small, cut);
  if (small > 0 && whole + 1 > small) {
    if (cut != (small >= 2 ? small - 2 : 0)) return "a cut block's result is not the size less 2";
    size_t fits = 0, used = 0;
    while (fits < lines.size() && used + lines[fits].size() + 2 <= small) used += lines[fits++].size() + 1;
    if (part.compare(0, used, block, 0, used) != 0) return "a cut block does not begin with the lines that fit";
    if (part.find_first_not_of('\0', used) != std::string::npos) return "a cut block is not filled with zeros";
  } else if (small > 0 && (cut != whole || part.compare(0, whole + 1, block, 0, whole + 1) != 0)) {
    return "a block that fits reads otherwise in a smaller buffer";
  }

  const std::string before = HostFile();
  SetLastError(0);
  if (WritePrivateProfileSectionA(nullptr, block.c_str(), kFile) || GetLastError() != ERROR_INVALID_PARAMETER)
    return "a write without a section name was not refused with 87";
  if (HostFile() != before) return "a refused write changed the file";
  if (section.empty()) return "";

  const bool another = !other.empty() &&
                       !winplat::SamePathText(winplat::AnsiToWide(other.c_str()), winplat::AnsiToWide(section.c_str()));
  DWORD otherSize = 0;
  const std::string otherBlock = another ? Read(other, kWhole, otherSize) : "";
  if (!WritePrivateProfileSectionA(section.c_str(), block.c_str(), kFile))
    return "writing a block back failed with " + std::to_string(GetLastError());
  DWORD again = 0;
  const std::string rewritten = Read(section, kWhole, again);
  if (again != whole || rewritten.compare(0, whole + 1, block, 0, whole + 1) != 0)
    return "a block written back reads otherwise";
  DWORD otherAgain = 0;
  if (another && Read(other, kWhole, otherAgain) != otherBlock) return "writing a section changed another";
  return "";
}

}  // namespace privateprofileprobe
