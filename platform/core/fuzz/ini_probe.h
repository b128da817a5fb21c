// The property every text the layer's INI reader (winplat/ini.h: machine.ini,
// programs.ini) reads must keep, shared by the fuzz target and the seed-corpus test: the
// text written from what was read reads back to the same text, and every key reads the
// same value from both. The first byte is a mode, unused (so that the seeds share the
// form of the other targets'); the rest is the text.
#pragma once

#include <cstdint>
#include <string>

#include "winplat/ini.h"

namespace iniprobe {

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  winplat::Ini read;
  read.Parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::string written = read.Format();
  winplat::Ini again;
  again.Parse(written);
  if (again.Format() != written) return "the text written from a read text reads back otherwise";
  // Every "[section]" line written names a section whose keys read alike.
  for (size_t start = 0; start < written.size();) {
    size_t end = written.find('\n', start);
    if (end == std::string::npos) end = written.size();
    const std::string line = written.substr(start, end - start);
    start = end + 1;
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
    const std::string section = line.substr(1, line.size() - 2);
    if (read.Keys(section) != again.Keys(section)) return "a section's keys read back otherwise";
    for (const std::string& key : read.Keys(section))
      if (!again.Has(section, key) || again.Get(section, key) != read.Get(section, key))
        return "a key's value reads back otherwise";
  }
  return "";
}

}  // namespace iniprobe
