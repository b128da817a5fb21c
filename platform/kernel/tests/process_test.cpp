/*
 * Checks the module path that GetModuleFileNameA reports, both for the host program and under the
 * WINPLAT_MODULE_PATH override, and which wsprintfA conversions format as expected, including its
 * 1023-character output cap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace process_test {

namespace {

class ModulePath : public ::testing::Test {
 protected:
  // Clears the override so each test starts from the host program's own path.
  void TearDown() override { unsetenv("WINPLAT_MODULE_PATH"); }
};

TEST_F(ModulePath, HostProgramShowsAsDriveZ) {
  char buf[1024];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  ASSERT_GT(n, 3u);
  EXPECT_EQ(std::string(buf, 3), "Z:\\");
  EXPECT_EQ(std::strlen(buf), n);
  EXPECT_EQ(std::string(buf).find('/'), std::string::npos);
}

TEST_F(ModulePath, LongNameIsCutToTheBufferUnterminated) {
  std::string path = "C:\\" + std::string(600, 'a') + ".exe";
  setenv("WINPLAT_MODULE_PATH", path.c_str(), 1);
  char buf[101];
  std::memset(buf, 'X', sizeof buf);
  // A 604-character path into a 100-character buffer: the call returns 100 and writes no
  // terminator, so buf[100] keeps its 'X'.
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 100), 100u);
  EXPECT_EQ(std::string(buf, 100), path.substr(0, 100));
  EXPECT_EQ(buf[100], 'X');
  char whole[1024];
  EXPECT_EQ(GetModuleFileNameA(nullptr, whole, sizeof whole), path.size());
  EXPECT_EQ(std::string(whole), path);
}

TEST(Wsprintf, FormatsTheSubsetTheSystemUses) {
  struct Case {
    std::string expected;
    std::string actual;
  };
  char b[1100];
  std::vector<Case> cases;
  wsprintfA(b, "%s-%u-%i", "x", 4000000000u, -5);
  cases.push_back({"x-4000000000--5", b});
  wsprintfA(b, "%lu %08lx %08X", 7u, 0xBEEFu, 0xABCu);
  cases.push_back({"7 0000beef 00000ABC", b});
  // The h flag keeps only the low 16 bits, so 0x12345 prints as 2345.
  wsprintfA(b, "%hx %02hx %02hx", 0x12345u, 0x5u, 0xABu);
  cases.push_back({"2345 05 ab", b});
  wsprintfA(b, "100%%");
  cases.push_back({"100%", b});
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);

  std::string longText(2000, 'z');
  // 2000 characters in gives 1023 out, and those plus a terminator fit within b's 1100 bytes.
  EXPECT_EQ(wsprintfA(b, "%s", longText.c_str()), 1023);
  EXPECT_EQ(std::strlen(b), 1023u);
}

}  // namespace

}  // namespace process_test
