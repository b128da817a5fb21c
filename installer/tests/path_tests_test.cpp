/*
 * Checks PathExists, IsDirectoryPath and IsDirectoryEmpty on a fresh machine's drive C:. The paths
 * are an empty folder, a folder holding only a sub-folder, a folder holding one file, that file
 * itself, and two paths that do not exist. Each case states all three expected answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/path_tests.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace path_tests_test {

namespace {

// Wraps a narrow literal as CodePageText in the process's ANSI code page, the form the three path
// functions take.
CodePageText Ansi(const std::string& text) { return CodePageText(text, 0, kTextAll, GetACP()); }

TEST(PathTests, FoldersFilesAndMissingPaths) {
  winplat::testing::FreshMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\Empty", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Full", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Full\\Sub", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\OneFile", nullptr));
  HANDLE file =
      CreateFileA("C:\\OneFile\\a.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Only the handle is closed; the file stays, so C:\OneFile is not empty.
  CloseHandle(file);
  struct Case {
    const char* path;
    bool exists, directory, empty;
  } cases[] = {
      {"C:\\Empty", true, true, true},
      {"C:\\Full", true, true, false},  // a folder holds a folder
      {"C:\\OneFile", true, true, false},
      {"C:\\OneFile\\a.txt", true, false, true},  // a file holds nothing
      {"C:\\Missing", false, true, true},         // all attribute bits of a failed call
      {"C:\\Missing\\deeper", false, true, true},
  };
  // A failed GetFileAttributesA returns INVALID_FILE_ATTRIBUTES, all bits set, so the directory
  // bit reads as set for the missing paths.
  for (const Case& c : cases) {
    EXPECT_EQ(PathExists(Ansi(c.path)), c.exists) << c.path;
    EXPECT_EQ(IsDirectoryPath(Ansi(c.path)), c.directory) << c.path;
    EXPECT_EQ(IsDirectoryEmpty(Ansi(c.path)), c.empty) << c.path;
  }
}

}  // namespace

}  // namespace path_tests_test
