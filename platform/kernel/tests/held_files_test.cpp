// Files held by another process of the machine: its open handles' share modes and the
// images of the programs it started bind every process, until it closes them, ends or
// is killed. A rename that changes only the letter case of a name is made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace held_files_test {

namespace {

using qtest::WriteFile;
using winplat::testing::FreshMachine;

const char kHeld[] = "C:\\held.ini";

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// The child's side of a hold: it says it is ready, then waits until the test lets go.
void ReadyAndWait() {
  WriteFile(RootFile("ready"), "ready");
  EXPECT_EQ(qtest::WaitForContent(RootFile("release"), 120), "go");
}

// Holds C:\held.ini open: for reading and writing with share mode 0 ("none"), or for
// reading with FILE_SHARE_READ ("read").
CHILD_TEST(HeldFilesChild, Holder) {
  const bool shared = qtest::ChildRole() == "read";
  HANDLE file = CreateFileA(kHeld, shared ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, shared ? FILE_SHARE_READ : 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  ReadyAndWait();
  CloseHandle(file);
}

// Starts C:\T\server.exe (a script that writes its host pid and sleeps) and leaves it.
CHILD_TEST(HeldFilesChild, Starter) {
  char line[] = "C:\\T\\server.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  qtest::WaitForContent(RootFile("server.pid"), 120);
  ReadyAndWait();
}

// What another process may do with the held file: 0, or the code it fails with.
struct Attempt {
  const char* name;
  DWORD (*run)();
};

DWORD Open(DWORD access, DWORD share) {
  HANDLE file = CreateFileA(kHeld, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

const Attempt kAttempts[] = {
    {"read, sharing all", [] { return Open(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE); }},
    {"write, sharing all", [] { return Open(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE); }},
    {"read, sharing nothing", [] { return Open(GENERIC_READ, 0); }},
    {"profile write", [] { return WritePrivateProfileStringA("s", "k", "v", kHeld) ? DWORD{0} : GetLastError(); }},
    {"rename",
     [] {
       return MoveFileExA(kHeld, "C:\\moved.ini", 0) && MoveFileExA("C:\\moved.ini", kHeld, 0) ? DWORD{0}
                                                                                               : GetLastError();
     }},
    {"delete", [] { return DeleteFileA(kHeld) ? DWORD{0} : GetLastError(); }},
};

class HeldFiles : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(m_machine.Root() + "/drive_c/held.ini", "[s]\r\nk=old\r\n"); }

  // Starts the child case and waits until it holds what it holds.
  pid_t Start(const std::string& test, const std::string& role) {
    const pid_t child = qtest::StartChild(test, role);
    EXPECT_EQ(qtest::WaitForContent(m_machine.Root() + "/ready", 120), "ready");
    return child;
  }
  void Release(pid_t child) {
    WriteFile(m_machine.Root() + "/release", "go");
    EXPECT_EQ(qtest::WaitChild(child), 0);
    unlink((m_machine.Root() + "/ready").c_str());
    unlink((m_machine.Root() + "/release").c_str());
  }

  FreshMachine m_machine;
};

TEST_F(HeldFiles, AnotherProcesssOpenBindsEveryCallUntilItEnds) {
  struct Case {
    const char* role;
    std::vector<DWORD> codes;  // of kAttempts, in order
  } cases[] = {
      {"none", {32, 32, 32, 32, 32, 32}},
      // A reader that shares reading lets in readers that share reading with it.
      {"read", {0, 32, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) {
    const pid_t child = Start("HeldFilesChild.Holder", c.role);
    for (size_t i = 0; i < std::size(kAttempts); ++i)
      EXPECT_EQ(kAttempts[i].run(), c.codes[i]) << c.role << ": " << kAttempts[i].name;
    Release(child);
  }
  // A holder that is killed holds nothing afterwards.
  const pid_t child = Start("HeldFilesChild.Holder", "none");
  ASSERT_EQ(kill(child, SIGKILL), 0);
  qtest::WaitChild(child);
  for (const Attempt& attempt : kAttempts) EXPECT_EQ(attempt.run(), 0u) << attempt.name;
}

// A program another process started: its file is neither deleted nor written while it
// runs (renaming it is allowed, as on Windows); once it is killed, it is.
TEST_F(HeldFiles, AProgramAnotherProcessStartedIsInUse) {
  const std::string script = m_machine.Root() + "/drive_c/T/server.exe";
  mkdir((m_machine.Root() + "/drive_c/T").c_str(), 0755);
  WriteFile(script, "#!/bin/sh\necho $$ > '" + m_machine.Root() + "/server.pid.new'\nmv '" + m_machine.Root() +
                        "/server.pid.new' '" + m_machine.Root() + "/server.pid'\nexec sleep 600\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  const pid_t child = Start("HeldFilesChild.Starter", "");
  const pid_t server = std::atoi(qtest::WaitForContent(m_machine.Root() + "/server.pid", 120).c_str());
  ASSERT_GT(server, 0);
  EXPECT_FALSE(DeleteFileA("C:\\T\\server.exe"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CreateFileA("C:\\T\\server.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(MoveFileExA("C:\\T\\server.exe", "C:\\T\\server.old", 0));
  EXPECT_FALSE(DeleteFileA("C:\\T\\server.old"));
  // Killed, the program holds nothing; its starter still runs.
  ASSERT_EQ(kill(server, SIGKILL), 0);
  for (int i = 0; i < 1200 && kill(server, 0) == 0 && DeleteFileA("C:\\T\\server.old") == FALSE; ++i) usleep(100000);
  EXPECT_EQ(GetFileAttributesA("C:\\T\\server.old"), INVALID_FILE_ATTRIBUTES);
  Release(child);
}

// Only the letter case of the name changes: the entry takes the new spelling.
TEST(CaseRename, ANewSpellingOfTheSameNameIsTaken) {
  FreshMachine machine;
  WriteFile(machine.Root() + "/drive_c/name.txt", "text");
  ASSERT_EQ(mkdir((machine.Root() + "/drive_c/folder").c_str(), 0755), 0);
  EXPECT_TRUE(MoveFileExA("C:\\name.txt", "C:\\Name.TXT", 0)) << GetLastError();
  EXPECT_TRUE(MoveFileExA("C:\\folder", "C:\\FOLDER", 0)) << GetLastError();
  struct stat st;
  EXPECT_EQ(stat((machine.Root() + "/drive_c/Name.TXT").c_str(), &st), 0);
  EXPECT_NE(stat((machine.Root() + "/drive_c/name.txt").c_str(), &st), 0);
  EXPECT_EQ(stat((machine.Root() + "/drive_c/FOLDER").c_str(), &st), 0);
  EXPECT_EQ(qtest::ReadFile(machine.Root() + "/drive_c/Name.TXT"), "text");
  // Another file of that name is still refused.
  WriteFile(machine.Root() + "/drive_c/other.txt", "other");
  EXPECT_FALSE(MoveFileExA("C:\\other.txt", "C:\\NAME.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

}  // namespace

}  // namespace held_files_test
