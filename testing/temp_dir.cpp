/*
 * Makes a uniquely named scratch folder for a test, removed with its owner, plus whole-file read
 * and write helpers that throw std::runtime_error on failure. ScratchParent picks the parent by
 * checking with Cp1252Holds that each candidate path survives a round trip through code page 1252.
 * The constructor then creates the folder there with mkdtemp.
 */
#include "testing/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "win/kernel.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace qtest {

namespace {

// Whether code page 1252, the ANSI code page of the machine profiles, holds every letter
// of the text. Reads nothing of the machine: a test may have damaged its profile.
bool Cp1252Holds(const std::string& text) {
  const std::u16string wide = winplat::HostToWide(text);
  const int length = static_cast<int>(wide.size());
  if (length == 0) return true;
  std::string bytes(static_cast<size_t>(length), '\0');
  std::u16string back(wide.size(), u'\0');
  // A letter that 1252 lacks is replaced on the way out, so it comes back different and the check
  // fails.
  return WideCharToMultiByte(1252, 0, wide.data(), length, bytes.data(), length, nullptr, nullptr) == length &&
         MultiByteToWideChar(1252, 0, bytes.data(), length, back.data(), length) == length && back == wide;
}

// The machine's scratch folder, else the first host folder for scratch files whose path
// the ANSI code page holds.
std::string ScratchParent() {
  const std::string machine = winplat::RootPath() + "/tmp";
  if (Cp1252Holds(machine)) return machine;
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp && Cp1252Holds(tmp)) return tmp;
  return "/tmp";
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  const std::string parent = ScratchParent();
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  std::string pattern = parent + "/" + prefix + "-XXXXXX";
  // mkdtemp fills the X's in place, so prefix "sample" gives a fresh <parent>/sample-XXXXXX name
  // each time; a missing parent makes it fail here.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("TempDir: cannot make " + pattern);
  m_path = pattern;
}

std::string TempDir::AnsiPath() const { return winplat::testing::AnsiPath(m_path); }

std::string TempDir::AnsiFile(const std::string& name) const { return winplat::testing::AnsiPath(File(name)); }

TempDir::~TempDir() {
  // Any value, even an empty one, keeps the folder.
  if (std::getenv("WINPLAT_KEEP_ROOT")) return;
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
  const std::string path = File(name);
  WriteFile(path, bytes);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("ReadFile: cannot open " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadFileLendingReadBit(const std::string& path) {
  struct stat st {};
  // Missing, non-regular or already readable files are read plainly, so ReadFile reports their
  // errors.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IRUSR)) return ReadFile(path);
  chmod(path.c_str(), (st.st_mode & 07777) | S_IRUSR);
  try {
    std::string bytes = ReadFile(path);
    chmod(path.c_str(), st.st_mode & 07777);
    return bytes;
  } catch (...) {
    // The mode goes back on failure too, before the error passes on.
    chmod(path.c_str(), st.st_mode & 07777);
    throw;
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after close, so a failed open, write or flush all throw.
  out.close();
  if (!out) throw std::runtime_error("WriteFile: cannot write " + path);
}

}  // namespace qtest
