#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "winplat/testing.h"

namespace temp_dir_test {

namespace {

namespace fs = std::filesystem;

TEST(TempDir, LiesInTheMachineAndGoesWithTheObject) {
  winplat::testing::FreshMachine machine;
  std::string path;
  {
    qtest::TempDir dir("sample");
    path = dir.Path();
    EXPECT_EQ(path.rfind(machine.Root() + "/tmp/sample-", 0), 0u) << path;
    const std::string file = dir.Write("bytes.bin", std::string("a\0b", 3));
    EXPECT_EQ(file, path + "/bytes.bin");
    EXPECT_EQ(qtest::ReadFile(file), std::string("a\0b", 3));
    qtest::WriteFile(file, "");
    EXPECT_EQ(qtest::ReadFile(file), "");
    qtest::TempDir other("sample");
    EXPECT_NE(other.Path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_THROW(qtest::ReadFile(path + "/bytes.bin"), std::runtime_error);
  EXPECT_THROW(qtest::WriteFile(path + "/bytes.bin", "x"), std::runtime_error);
}

}  // namespace

}  // namespace temp_dir_test
