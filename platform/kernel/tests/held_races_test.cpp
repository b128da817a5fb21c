// Files held by one process while another deletes, replaces, writes or opens them: a file
// open without sharing is never deleted nor replaced under its holder, however the calls of
// the two interleave; a program stopped while it holds files (and the machine's lock)
// holds up no other program's opens; a child forked without exec holds nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/files.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace held_races_test {

namespace {

using qtest::WriteFile;
using winplat::testing::FreshMachine;

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// Opens C:\race.txt without sharing, over and over, making it when it is missing; each
// time it writes a mark of its own through the handle and looks whether the file the
// name gives on the host still has it (a file deleted or replaced under the handle does
// not). Writes "<opens> <lost>" to ROOT/opener.done.
CHILD_TEST(HeldRacesChild, Opener) {
  int opens = 0, lost = 0;
  for (int i = 0; i < 1500; ++i) {
    HANDLE file = CreateFileA("C:\\race.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      continue;
    }
    ++opens;
    char mark[32];
    const int n = std::snprintf(mark, sizeof mark, "held %012d", i);
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, mark, static_cast<DWORD>(n), &written, nullptr));
    std::string seen;
    winplat::ReadFileWhole(RootFile("drive_c/race.txt"), seen);
    if (seen.compare(0, static_cast<size_t>(n), mark) != 0) ++lost;
    CloseHandle(file);
  }
  WriteFile(RootFile("opener.done.new"), std::to_string(opens) + " " + std::to_string(lost));
  ASSERT_EQ(rename(RootFile("opener.done.new").c_str(), RootFile("opener.done").c_str()), 0);
}

TEST(HeldRaces, AFileOpenWithoutSharingIsNeverDeletedNorReplaced) {
  struct Case {
    const char* name;
    BOOL (*deed)();
  } cases[] = {
      {"delete", [] { return DeleteFileA("C:\\race.txt"); }},
      {"replace",
       [] {
         WriteFile(RootFile("drive_c/new.txt"), "replacement");
         return MoveFileExA("C:\\new.txt", "C:\\race.txt", MOVEFILE_REPLACE_EXISTING);
       }},
      // Onto a name found missing: the file made meanwhile is the one the call meets.
      {"replace a missing file",
       [] {
         DeleteFileA("C:\\race.txt");
         WriteFile(RootFile("drive_c/new.txt"), "replacement");
         return MoveFileExA("C:\\new.txt", "C:\\race.txt", MOVEFILE_REPLACE_EXISTING);
       }},
      {"write a missing INI file",
       [] {
         DeleteFileA("C:\\race.txt");
         return WritePrivateProfileStringA("s", "k", "v", "C:\\race.txt");
       }},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    const pid_t child = qtest::StartChild("HeldRacesChild.Opener");
    int done = 0;
    struct stat st;
    while (stat(RootFile("opener.done").c_str(), &st) != 0) done += c.deed() ? 1 : 0;
    EXPECT_EQ(qtest::WaitChild(child), 0) << c.name;
    int opens = 0, lost = -1;
    ASSERT_EQ(std::sscanf(qtest::ReadFile(RootFile("opener.done")).c_str(), "%d %d", &opens, &lost), 2) << c.name;
    EXPECT_EQ(lost, 0) << c.name << ": " << opens << " opens, " << done << " done";
  }
}

// Holds C:\held.txt open for reading, sharing reading, and the machine's lock; says so
// and stops itself.
CHILD_TEST(HeldRacesChild, Stopped) {
  winplat::MachineLock lock;
  ASSERT_EQ(lock.Error(), 0);
  HANDLE file = CreateFileA("C:\\held.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  WriteFile(RootFile("ready"), "ready");
  raise(SIGSTOP);
  CloseHandle(file);
}

// What an open answers: 0, or its code.
DWORD OpenAndClose(const char* name, DWORD access, DWORD share, DWORD disposition) {
  HANDLE file = CreateFileA(name, access, share, nullptr, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  const BOOL wrote = (access & GENERIC_WRITE) == 0 || ::WriteFile(file, "x", 1, &written, nullptr);
  const BOOL closed = CloseHandle(file);
  return wrote && closed ? 0 : GetLastError();
}

TEST(HeldRaces, AStoppedProgramHoldsUpNoOtherProgramsOpens) {
  FreshMachine machine;
  WriteFile(machine.Root() + "/drive_c/held.txt", "held");
  WriteFile(machine.Root() + "/drive_c/other.txt", "other");
  const pid_t child = qtest::StartChild("HeldRacesChild.Stopped");
  ASSERT_EQ(qtest::WaitForContent(machine.Root() + "/ready", 120), "ready");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));

  auto opens = std::async(std::launch::async, [] {
    return std::vector<DWORD>{
        OpenAndClose("C:\\other.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING),
        OpenAndClose("C:\\new.txt", GENERIC_WRITE, 0, CREATE_NEW),
        OpenAndClose("C:\\held.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
        // The stopped program still holds its file.
        OpenAndClose("C:\\held.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
    };
  });
  // A generous limit: the opens wait on nothing when they are right.
  const bool answered = opens.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(answered) << "the opens wait on the stopped program";
  ASSERT_EQ(kill(child, SIGKILL), 0);
  qtest::WaitChild(child);
  EXPECT_EQ(opens.get(), (std::vector<DWORD>{0, 0, 0, ERROR_SHARING_VIOLATION}));
}

// A child forked without exec (a program's work after its end) holds none of the
// files its parent holds: once the parent closes them, they are free.
TEST(HeldRaces, AChildForkedWithoutExecHoldsNothing) {
  FreshMachine machine;
  WriteFile(machine.Root() + "/drive_c/held.txt", "held");
  HANDLE file = CreateFileA("C:\\held.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    winplat::ForgetHeldFilesAfterFork();
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(OpenAndClose("C:\\held.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING), 0u);
  EXPECT_TRUE(DeleteFileA("C:\\held.txt")) << GetLastError();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

}  // namespace held_races_test
