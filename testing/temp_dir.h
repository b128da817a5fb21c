// Scratch files of a test, inside the machine root in force.
#pragma once

#include <string>
#include <string_view>

namespace qtest {

// A new folder "<machine root>/tmp/<prefix>-XXXXXX", removed with the object (unless
// WINPLAT_KEEP_ROOT is set). Made inside a test's FreshMachine it goes with that machine;
// made outside one (a suite's set-up) it lies in the program's machine and outlives the
// tests' machines. Its Windows path is one the machine's ANSI code page holds, so that
// the ...A calls reach it: where the root's path has a letter code page 1252 lacks (a
// checkout in a Cyrillic folder), the folder is made in $TMPDIR or /tmp instead, the
// first that the code page holds. Throws std::runtime_error when it cannot be made.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  // Host path of a file of the folder.
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // The Windows path of the folder, or of a file of it, in the machine's ANSI code page
  // (the path for the ...A calls, "Z:\\..." on the host's drive).
  std::string AnsiPath() const;
  std::string AnsiFile(const std::string& name) const;
  // Writes a file of the folder whole; its host path.
  std::string Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string m_path;
};

// The whole host file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// The same for a file whose mode denies its owner reading (000, a placeholder without
// permission bits), which root reads anyway: the owner's read bit is lent for the read
// and taken back, so the test reads it as any user.
std::string ReadFileLendingReadBit(const std::string& path);
// Replaces a host file with the bytes; throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace qtest
