// Private-profile (INI) writes: a file that exists but cannot be read fails the write
// with the host's cause and is left as it was; a file held open or linked is written in
// its place; one file's read-modify-writes follow each other across the processes of
// the machine, so that none is lost.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace private_profile_test {

namespace {

using qtest::ReadFile;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

const char kText[] = "[old]\r\na=1\r\nb=2\r\n";

// Each write form on C:\t.ini: the code it fails with, 0 when it succeeds.
std::vector<DWORD> WriteEachForm() {
  std::vector<DWORD> codes;
  const auto code = [&](BOOL written) { codes.push_back(written ? 0 : GetLastError()); };
  code(WritePrivateProfileStringA("new", "k0", "v0", "C:\\t.ini"));
  code(WritePrivateProfileStringA("old", "a", nullptr, "C:\\t.ini"));
  code(WritePrivateProfileStringA("old", nullptr, nullptr, "C:\\t.ini"));
  code(WritePrivateProfileSectionA("new", "k0=v0\0", "C:\\t.ini"));
  return codes;
}

CHILD_TEST(PrivateProfileChild, WriteUnreadable) {
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, ERROR_ACCESS_DENIED));
}

TEST(PrivateProfileWrite, AFileThatCannotBeReadIsLeftAsItWas) {
  FreshMachine machine;
  const std::string file = machine.Root() + "/drive_c/t.ini";
  // Mode 000, its owner writing (without root's override, in a child).
  WriteFile(file, kText);
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  EXPECT_EQ(qtest::RunChild("PrivateProfileChild.WriteUnreadable"), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0u);
  EXPECT_EQ(qtest::ReadFileLendingReadBit(file), kText);
  // A folder in its place.
  ASSERT_EQ(unlink(file.c_str()), 0);
  ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
  EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, ERROR_ACCESS_DENIED));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // A file that can be read keeps its permissions through a write.
  ASSERT_EQ(rmdir(file.c_str()), 0);
  WriteFile(file, kText);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, 0));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(file), "[new]\r\nk0=v0\r\n");
}

// A write is an open for writing: a read-only file, or one a handle does not share for
// writing, is left as it was.
TEST(PrivateProfileWrite, ReadOnlyAndUnsharedFilesAreLeft) {
  FreshMachine machine;
  const std::string file = machine.Root() + "/drive_c/t.ini";
  WriteFile(file, kText);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadFile(file), kText);
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);

  struct Case {
    DWORD access;
    DWORD share;
    DWORD error;
  } cases[] = {
      {GENERIC_READ, 0, ERROR_SHARING_VIOLATION},
      {GENERIC_READ, FILE_SHARE_READ, ERROR_SHARING_VIOLATION},
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
  };
  for (const Case& c : cases) {
    WriteFile(file, kText);
    HANDLE open = CreateFileA("C:\\t.ini", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, c.error)) << c.access << " " << c.share;
    CloseHandle(open);
    if (c.error) {
      EXPECT_EQ(ReadFile(file), kText);
    }
  }
  winplat::Faults().LockFile("C:\\t.ini");
  EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, ERROR_SHARING_VIOLATION));
  winplat::Faults().Clear();
}

// A link is written through: the file it names changes (or is made), the link stays.
TEST(PrivateProfileWrite, LinksAreWrittenThrough) {
  FreshMachine machine;
  const std::string c = machine.Root() + "/drive_c/";
  WriteFile(c + "real.ini", kText);
  ASSERT_EQ(mkdir((c + "sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../real.ini", (c + "sub/t.ini").c_str()), 0);
  ASSERT_EQ(symlink("sub/t.ini", (c + "t.ini").c_str()), 0);  // a link to a link
  EXPECT_EQ(WriteEachForm(), std::vector<DWORD>(4, 0));
  struct stat st;
  ASSERT_EQ(lstat((c + "t.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat((c + "sub/t.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(c + "real.ini"), "[new]\r\nk0=v0\r\n");
  // A link to a file not made yet.
  ASSERT_EQ(unlink((c + "real.ini").c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v", "C:\\t.ini")) << GetLastError();
  ASSERT_EQ(lstat((c + "t.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(c + "real.ini"), "[s]\r\nk=v\r\n");
}

// Writes "b=2" into [s] of C:\G\x.ini.
CHILD_TEST(PrivateProfileChild, WriteB) {
  ASSERT_TRUE(WritePrivateProfileStringA("s", "b", "2", "C:\\G\\x.ini")) << GetLastError();
}

// What the handle reads from the start of the file.
std::string ReadThrough(HANDLE file) {
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char text[256] = {};
  DWORD read = 0;
  EXPECT_TRUE(::ReadFile(file, text, sizeof text - 1, &read, nullptr)) << GetLastError();
  return std::string(text, read);
}

// A file another handle holds open is changed in its place: the holder reads the change,
// and what it writes after it stays.
TEST(PrivateProfileWrite, AFileHeldOpenIsWrittenInItsPlace) {
  FreshMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\G", nullptr)) << GetLastError();
  const std::string file = machine.Root() + "/drive_c/G/x.ini";
  WriteFile(file, "[s]\r\na=1\r\n");
  HANDLE held = CreateFileA("C:\\G\\x.ini", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(qtest::RunChild("PrivateProfileChild.WriteB"), 0);
  EXPECT_EQ(ReadThrough(held), "[s]\r\na=1\r\nb=2\r\n");
  DWORD written = 0;
  ASSERT_EQ(SetFilePointer(held, 0, nullptr, FILE_END), 15u);
  EXPECT_TRUE(::WriteFile(held, "c=3\r\n", 5, &written, nullptr)) << GetLastError();
  EXPECT_EQ(ReadThrough(held), "[s]\r\na=1\r\nb=2\r\nc=3\r\n");
  EXPECT_TRUE(CloseHandle(held));
  EXPECT_EQ(ReadFile(file), "[s]\r\na=1\r\nb=2\r\nc=3\r\n");
}

// A file of two names stays one file: both names see the change.
TEST(PrivateProfileWrite, ALinkedFileStaysOneFile) {
  FreshMachine machine;
  const std::string c = machine.Root() + "/drive_c/";
  WriteFile(c + "x.ini", kText);
  ASSERT_EQ(link((c + "x.ini").c_str(), (c + "y.ini").c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("old", "b", "3", "C:\\x.ini")) << GetLastError();
  struct stat x, y;
  ASSERT_EQ(stat((c + "x.ini").c_str(), &x), 0);
  ASSERT_EQ(stat((c + "y.ini").c_str(), &y), 0);
  EXPECT_EQ(x.st_ino, y.st_ino);
  EXPECT_EQ(x.st_nlink, 2u);
  EXPECT_EQ(ReadFile(c + "y.ini"), "[old]\r\na=1\r\nb=3\r\n");
}

// A write in place that the disk has no room for (here a size limit) fails and leaves
// the old text whole.
CHILD_TEST(PrivateProfileChild, WriterUnderASizeLimit) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {sizeof kText + 8, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_FALSE(WritePrivateProfileStringA("old", "b", std::string(200, 'v').c_str(), "C:\\x.ini"));
}

TEST(PrivateProfileWrite, AnInPlaceWriteWithoutRoomKeepsTheOldText) {
  FreshMachine machine;
  const std::string c = machine.Root() + "/drive_c/";
  WriteFile(c + "x.ini", kText);
  ASSERT_EQ(link((c + "x.ini").c_str(), (c + "y.ini").c_str()), 0);
  EXPECT_EQ(qtest::WaitChild(qtest::StartChild("PrivateProfileChild.WriterUnderASizeLimit")), 0);
  EXPECT_EQ(ReadFile(c + "x.ini"), kText);
}

CHILD_TEST(PrivateProfileChild, Writer) {
  const std::string role = qtest::ChildRole();
  for (int i = 0; i < 100; ++i) {
    const std::string key = role + "-" + std::to_string(i);
    ASSERT_TRUE(WritePrivateProfileStringA("Keys", key.c_str(), "v", "C:\\shared.ini")) << GetLastError();
  }
}

TEST(PrivateProfileWrite, FourProcessesWritingOneFileLoseNoKey) {
  FreshMachine machine;
  const std::vector<std::string> writers = {"a", "b", "c", "d"};
  std::vector<pid_t> children;
  for (const std::string& writer : writers) children.push_back(qtest::StartChild("PrivateProfileChild.Writer", writer));
  for (pid_t child : children) EXPECT_EQ(qtest::WaitChild(child), 0);
  std::vector<char> block(65536);
  const DWORD used =
      GetPrivateProfileSectionA("Keys", block.data(), static_cast<DWORD>(block.size()), "C:\\shared.ini");
  std::vector<std::string> lines;
  for (const char* p = block.data(); p < block.data() + used && *p; p += std::strlen(p) + 1) lines.push_back(p);
  EXPECT_EQ(lines.size(), 400u);
  for (const std::string& writer : writers)
    for (int i = 0; i < 100; ++i) {
      const std::string line = writer + "-" + std::to_string(i) + "=v";
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

}  // namespace

}  // namespace private_profile_test
