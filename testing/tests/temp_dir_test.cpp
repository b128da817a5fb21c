#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "win/win.h"
#include "winplat/testing.h"

namespace temp_dir_test {

namespace {

namespace fs = std::filesystem;

// Whether the machine's ANSI code page holds the Windows form of the host path.
bool AnsiHolds(const std::string& hostPath) {
  try {
    winplat::testing::AnsiPath(hostPath);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// TMPDIR for the life of the object (where FreshMachine makes its root).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& folder) {
    if (const char* earlier = std::getenv("TMPDIR")) m_earlier = earlier;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScratchFolder() {
    if (m_earlier.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", m_earlier.c_str(), 1);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string m_earlier;
};

// A machine where the tests make theirs, and one in a folder whose name code page 1252
// cannot hold: the folder lies in the machine when the ANSI calls can reach it there,
// else outside it; either way they reach it, and it goes with the object.
TEST(TempDir, LiesWhereTheAnsiCallsReachItAndGoesWithTheObject) {
  const char* ambient = std::getenv("TMPDIR");
  std::string top = std::string(ambient && *ambient ? ambient : "/tmp") + "/temp-dir-test-XXXXXX";
  ASSERT_NE(mkdtemp(top.data()), nullptr) << top;
  const std::string parent = top + "/\u044e\u0437\u0435\u0440";
  ASSERT_TRUE(fs::create_directory(parent)) << parent;
  for (const bool inCyrillic : {false, true}) {
    SCOPED_TRACE(inCyrillic ? "a root in " + parent : "a root where the tests make theirs");
    std::optional<ScratchFolder> scratch;
    if (inCyrillic) scratch.emplace(parent);
    winplat::testing::FreshMachine machine;
    std::string path;
    {
      qtest::TempDir dir("sample");
      path = dir.Path();
      EXPECT_EQ(path.rfind(machine.Root() + "/tmp/sample-", 0) == 0, AnsiHolds(machine.Root())) << path;
      const std::string name = "\u00c6r\u00f8.bin";
      const HANDLE file = CreateFileA(dir.AnsiFile(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << dir.AnsiFile(name) << ": " << GetLastError();
      DWORD count = 0;
      EXPECT_TRUE(WriteFile(file, "a\0b", 3, &count, nullptr));
      CloseHandle(file);
      EXPECT_EQ(qtest::ReadFile(dir.File(name)), std::string("a\0b", 3));
      const std::string written = dir.Write("bytes.bin", std::string("a\0b", 3));
      EXPECT_EQ(written, path + "/bytes.bin");
      qtest::WriteFile(written, "");
      EXPECT_EQ(qtest::ReadFile(written), "");
      qtest::TempDir other("sample");
      EXPECT_NE(other.Path(), path);
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_THROW(qtest::ReadFile(path + "/bytes.bin"), std::runtime_error);
    EXPECT_THROW(qtest::WriteFile(path + "/bytes.bin", "x"), std::runtime_error);
  }
  fs::remove_all(top);
}

}  // namespace

}  // namespace temp_dir_test
