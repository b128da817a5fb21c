// What the probes of the machine's own files share: a file of the machine root put in
// place as another process would leave it, and read back.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "winplat/machine.h"
#include "winplat/sealed_text.h"

namespace machinefileprobe {

// The input's file: with bit 0 of the mode the rest sealed under `word` (a right size
// and checksum, so that the lines are read), else the rest as it is.
inline std::string FileOf(const uint8_t* data, size_t size, const std::string& word) {
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  return (data[0] & 1) ? winplat::SealText(word, 1, rest) : rest;
}

// The whole host file; "" when it cannot be read.
inline std::string HostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts the text in place of the machine's file (its folder made when missing, as the
// layer makes it) and forgets what this process read before, as a process that starts
// now; false when it cannot be written.
inline bool PutInPlace(const std::string& relative, const std::string& text) {
  const std::string path = winplat::RootFile(relative);
  mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
  if (!winplat::WriteFileWhole(path, text)) return false;
  winplat::ResetInProcessState();
  return true;
}

}  // namespace machinefileprobe
