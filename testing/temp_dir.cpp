#include "testing/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "winplat/machine.h"

namespace qtest {

TempDir::TempDir(const std::string& prefix) {
  const std::string parent = winplat::RootPath() + "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  std::string pattern = parent + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("TempDir: cannot make " + pattern);
  m_path = pattern;
}

TempDir::~TempDir() {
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
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IRUSR)) return ReadFile(path);
  chmod(path.c_str(), (st.st_mode & 07777) | S_IRUSR);
  try {
    std::string bytes = ReadFile(path);
    chmod(path.c_str(), st.st_mode & 07777);
    return bytes;
  } catch (...) {
    chmod(path.c_str(), st.st_mode & 07777);
    throw;
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("WriteFile: cannot write " + path);
}

}  // namespace qtest
