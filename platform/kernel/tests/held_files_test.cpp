// Files held by another process of the machine: its open handles' share modes and the
// images of the programs it started bind every process, until it closes them, ends or
// is killed (that process, not another that has its pid since). A rename that changes only the letter case of a name is
// made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/host_processes.h"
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

// Holds C:\held.ini open with the access and share mode its role names ("<access>
// <share>", in hex), then waits; "... drop" gives up root's power over files first.
CHILD_TEST(HeldFilesChild, Holder) {
  unsigned access = 0, share = 0;
  char drop[8] = "";
  ASSERT_GE(std::sscanf(qtest::ChildRole().c_str(), "%x %x %7s", &access, &share, drop), 2);
  if (std::string(drop) == "drop") {
    ASSERT_TRUE(qtest::DropFileAccessOverride());
  }
  HANDLE file = CreateFileA(kHeld, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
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

// What another process may do with the held file: 0, or the code it fails with. What
// succeeds is put back as it was.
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

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

const Attempt kAttempts[] = {
    {"read, sharing all", [] { return Open(GENERIC_READ, kShareAll); }},
    {"write, sharing all", [] { return Open(GENERIC_WRITE, kShareAll); }},
    {"read, sharing reading", [] { return Open(GENERIC_READ, FILE_SHARE_READ); }},
    {"read and write, sharing all", [] { return Open(GENERIC_READ | GENERIC_WRITE, kShareAll); }},
    {"no access, sharing nothing", [] { return Open(0, 0); }},
    {"rename",
     [] {
       return MoveFileExA(kHeld, "C:\\moved.ini", 0) && MoveFileExA("C:\\moved.ini", kHeld, 0) ? DWORD{0}
                                                                                               : GetLastError();
     }},
    {"delete",
     [] {
       if (!DeleteFileA(kHeld)) return GetLastError();
       WriteFile(RootFile("drive_c/held.ini"), "[s]\r\nk=old\r\n");
       return DWORD{0};
     }},
    {"replace",
     [] {
       WriteFile(RootFile("drive_c/new.ini"), "[s]\r\nk=new\r\n");
       return MoveFileExA("C:\\new.ini", kHeld, MOVEFILE_REPLACE_EXISTING) ? DWORD{0} : GetLastError();
     }},
    // Last: it writes a new file in the place of one that shares writing.
    {"profile write", [] { return WritePrivateProfileStringA("s", "k", "v", kHeld) ? DWORD{0} : GetLastError(); }},
};

// Without root's power over files, a file its user may neither read nor write: it is
// opened for its size alone, and for nothing more.
CHILD_TEST(HeldFilesChild, SizeOfAFileNotToBeRead) {
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  for (const DWORD access : {DWORD{0}, DWORD{FILE_READ_ATTRIBUTES}, DWORD{FILE_READ_ATTRIBUTES | SYNCHRONIZE}}) {
    HANDLE file = CreateFileA(kHeld, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << access << ": " << GetLastError();
    EXPECT_EQ(GetFileSize(file, nullptr), 12u) << access;
    char byte = 0;
    DWORD done = 0;
    EXPECT_FALSE(ReadFile(file, &byte, 1, &done, nullptr)) << access;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << access;
    CloseHandle(file);
  }
  EXPECT_EQ(Open(GENERIC_READ, kShareAll), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CreateFileA("C:\\none.ini", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

class HeldFiles : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(m_machine.Root() + "/drive_c/held.ini", "[s]\r\nk=old\r\n"); }

  // Starts the child case and waits until it holds what it holds.
  pid_t Start(const std::string& test, const std::string& role) {
    const pid_t child = qtest::StartChild(test, role);
    EXPECT_EQ(qtest::WaitForContent(m_machine.Root() + "/ready", 120), "ready");
    unlink((m_machine.Root() + "/ready").c_str());
    return child;
  }
  void Release(pid_t child) {
    WriteFile(m_machine.Root() + "/release", "go");
    EXPECT_EQ(qtest::WaitChild(child), 0);
    unlink((m_machine.Root() + "/release").c_str());
  }

  FreshMachine m_machine;
};

// Another process's open binds every call of this one, in both directions (its share
// mode against this one's access, this one's share mode against its access), until it
// is killed; whatever an older machine left in meta/shares, and whoever may read it.
TEST_F(HeldFiles, AnotherProcesssOpenBindsEveryCallUntilItIsKilled) {
  struct Holder {
    const char* role;          // access and share mode in hex
    std::vector<DWORD> codes;  // of kAttempts, in order
  } holders[] = {
      {"c0000000 0", {32, 32, 32, 32, 0, 32, 32, 32, 32}},  // reads and writes, shares nothing
      {"80000000 1", {0, 32, 0, 32, 0, 32, 32, 32, 32}},    // reads, shares reading
      {"40000000 3", {0, 0, 32, 0, 0, 32, 32, 32, 0}},      // writes, shares both
      {"0 0", {0, 0, 0, 0, 0, 0, 0, 0, 0}},                 // neither: takes no part
      {"80 0", {0, 0, 0, 0, 0, 0, 0, 0, 0}},                // its attributes alone
      {"80000000 3", {0, 0, 0, 0, 0, 32, 32, 32, 0}},       // reads, shares both
      {"c0000000 3", {0, 0, 32, 0, 0, 32, 32, 32, 0}},      // reads and writes, shares both
      {"80000000 2", {32, 0, 32, 32, 0, 32, 32, 32, 32}},   // reads, shares writing
      {"40000000 1", {0, 32, 32, 32, 0, 32, 32, 32, 32}},   // writes, shares reading
  };
  const std::string meta = m_machine.Root() + "/meta", shares = meta + "/shares";
  struct Leftover {
    const char* name;
    std::function<void()> make;
    const char* holderDrops = "";  // the holder may not read or write it
  } leftovers[] = {
      {"none", [] {}},
      {"garbage", [&] { WriteFile(shares, "\x01\xff garbage\n12 34 x\n"); }},
      {"a cut line", [&] { WriteFile(shares, "1 2 3 4"); }},
      {"a folder", [&] { ASSERT_EQ(mkdir(shares.c_str(), 0755), 0); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(shares.c_str(), 0600), 0); }},
      {"a link", [&] { ASSERT_EQ(symlink("/nowhere/shares", shares.c_str()), 0); }},
      {"another user's file",
       [&] {
         WriteFile(shares, "");
         ASSERT_EQ(chmod(shares.c_str(), 0), 0);
         ASSERT_EQ(chmod(meta.c_str(), 0555), 0);
       },
       " drop"},
  };
  for (const Leftover& leftover : leftovers) {
    for (const Holder& holder : holders) {
      mkdir(meta.c_str(), 0755);
      ASSERT_EQ(chmod(meta.c_str(), 0755), 0);
      std::filesystem::remove_all(shares);
      leftover.make();
      const std::string role = std::string(holder.role) + leftover.holderDrops;
      const pid_t child = Start("HeldFilesChild.Holder", role);
      for (size_t i = 0; i < std::size(kAttempts); ++i)
        EXPECT_EQ(kAttempts[i].run(), holder.codes[i]) << leftover.name << ", " << role << ": " << kAttempts[i].name;
      // Killed, it holds nothing.
      ASSERT_EQ(kill(child, SIGKILL), 0);
      qtest::WaitChild(child);
      for (const Attempt& attempt : kAttempts)
        EXPECT_EQ(attempt.run(), 0u) << leftover.name << ", " << role << " killed: " << attempt.name;
    }
  }
  // What is held is kept on the files themselves: nothing machine-wide was written.
  ASSERT_EQ(chmod(meta.c_str(), 0755), 0);
  std::filesystem::remove_all(shares);
  const pid_t child = Start("HeldFilesChild.Holder", "c0000000 0");
  struct stat st;
  EXPECT_NE(lstat(shares.c_str(), &st), 0);
  Release(child);
}

// A file its holders may only read, or only write (without root's power over files),
// binds the others as any does; two that only write it share it.
TEST_F(HeldFiles, AFileItsHoldersMayOnlyReadOrOnlyWriteIsHeldToo) {
  struct Case {
    unsigned mode;
    std::vector<const char*> holders;
    std::vector<DWORD> codes;        // of the first five kAttempts
    std::vector<DWORD> codesUnread;  // where this process may not read it (no root)
  } cases[] = {
      {0444, {"80000000 0 drop"}, {32, 5, 32, 5, 0}, {32, 5, 32, 5, 0}},  // read-only: written by none
      {0200, {"40000000 3 drop", "40000000 3 drop"}, {0, 0, 32, 0, 0}, {5, 0, 5, 5, 0}},
  };
  const std::string held = m_machine.Root() + "/drive_c/held.ini";
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(held.c_str(), c.mode), 0);
    const bool readable = faccessat(AT_FDCWD, held.c_str(), R_OK, AT_EACCESS) == 0;
    const std::vector<DWORD>& codes = readable ? c.codes : c.codesUnread;
    std::vector<pid_t> children;
    for (const char* role : c.holders) children.push_back(Start("HeldFilesChild.Holder", role));
    for (size_t i = 0; i < codes.size(); ++i)
      EXPECT_EQ(kAttempts[i].run(), codes[i]) << c.mode << ": " << kAttempts[i].name;
    if (c.mode == 0200) {
      EXPECT_EQ(kAttempts[6].run(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "delete";
    }
    for (const pid_t child : children) {
      ASSERT_EQ(kill(child, SIGKILL), 0);
      qtest::WaitChild(child);
    }
    ASSERT_EQ(chmod(held.c_str(), 0644), 0);
    EXPECT_EQ(Open(GENERIC_READ, 0), 0u) << c.mode;
  }
}

// An open for the file's size or attributes alone neither checks nor records share
// access: sharing nothing, it binds no other open of this process (those of the others
// are in the table above), and it needs no permission to read the file.
TEST_F(HeldFiles, AnOpenForTheSizeAloneTakesNoPartInSharing) {
  for (const DWORD access : {DWORD{0}, DWORD{FILE_READ_ATTRIBUTES}}) {
    HANDLE size = CreateFileA(kHeld, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(size, INVALID_HANDLE_VALUE) << access << ": " << GetLastError();
    EXPECT_EQ(GetFileSize(size, nullptr), 12u) << access;
    HANDLE alone = CreateFileA(kHeld, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << access << ": " << GetLastError();
    // A second such open, sharing nothing, while one reads and writes sharing nothing.
    HANDLE again = CreateFileA(kHeld, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << access << ": " << GetLastError();
    CloseHandle(again);
    CloseHandle(alone);
    EXPECT_EQ(kAttempts[6].run(), 0u) << access << ": delete";
    CloseHandle(size);
  }
  const std::string held = m_machine.Root() + "/drive_c/held.ini";
  ASSERT_EQ(chmod(held.c_str(), 0), 0);
  EXPECT_EQ(qtest::RunChild("HeldFilesChild.SizeOfAFileNotToBeRead"), 0);
  ASSERT_EQ(chmod(held.c_str(), 0644), 0);
}

// A program ends, and what it started runs on: the program's file is free as on Windows.
TEST_F(HeldFiles, AProgramsFileIsFreeOnceItEndsThoughWhatItStartedRuns) {
  const std::string pid = m_machine.Root() + "/sleeper.pid";
  mkdir((m_machine.Root() + "/drive_c/T").c_str(), 0755);
  WriteFile(m_machine.Root() + "/drive_c/T/starter.exe",
            "#!/bin/sh\nsleep 600 </dev/null >/dev/null 2>&1 &\necho $! > " + qtest::Quote(pid + ".new") + "\nmv " +
                qtest::Quote(pid + ".new") + " " + qtest::Quote(pid) + "\n");
  char line[] = "C:\\T\\starter.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  const pid_t sleeper = std::atoi(qtest::WaitForContent(pid, 120).c_str());
  ASSERT_GT(sleeper, 0);
  struct Ender {
    pid_t pid;
    ~Ender() { kill(pid, SIGKILL); }
  } ender{sleeper};
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(kill(sleeper, 0), 0);
  HANDLE written = CreateFileA("C:\\T\\starter.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(written, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(written);
  EXPECT_TRUE(DeleteFileA("C:\\T\\starter.exe")) << GetLastError();
}

// Why this process cannot have a child at a pid of its choosing: "" when it may set
// the pid the next child gets (ns_last_pid, root's), else the reason. Cycling through
// every pid instead would take up to pid_max forks.
std::string WhyNoPidCanBeChosen() {
  // Its mode lets everyone open it; a write of the value it holds tells.
  const std::string file = "/proc/sys/kernel/ns_last_pid";
  const std::string last = qtest::Chomp(qtest::ReadFile(file));
  const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  const bool written = fd >= 0 && write(fd, last.data(), last.size()) == static_cast<ssize_t>(last.size());
  const int error = errno;
  if (fd >= 0) close(fd);
  return written ? "" : file + " cannot be written: " + std::strerror(error);
}

// A child of this process at `pid`, which no process has now, that waits to be killed
// and did not start at `start` (clock ticks after boot); -1 when other processes took
// the pid each time, or it cannot be chosen (WhyNoPidCanBeChosen).
pid_t ProcessAtPid(pid_t pid, unsigned long long start) {
  const auto steer = [pid] {
    const int fd = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    const std::string last = std::to_string(pid - 1);
    const bool done = fd >= 0 && write(fd, last.data(), last.size()) == static_cast<ssize_t>(last.size());
    if (fd >= 0) close(fd);
    return done;
  };
  for (int i = 0; i < 1000; ++i) {
    if (!steer()) return -1;
    const pid_t child = fork();
    if (child == 0) {
      pause();
      _exit(0);
    }
    if (child < 0) return -1;
    if (child == pid) {
      const std::optional<winplat::HostProcess> process = winplat::HostProcessInfo(child);
      if (process && process->start != start) return child;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return -1;
}

// A program ends, what it started runs on and holds its descriptors, and another
// process takes the program's pid: the program's file is still free.
TEST_F(HeldFiles, AProgramsFileIsFreeThoughAnotherProcessHasItsPid) {
  if (const std::string why = WhyNoPidCanBeChosen(); !why.empty())
    GTEST_SKIP() << "another process cannot be given the program's pid (root only): " << why;
  const std::string info = m_machine.Root() + "/starter.info", go = m_machine.Root() + "/go";
  mkdir((m_machine.Root() + "/drive_c/T").c_str(), 0755);
  WriteFile(m_machine.Root() + "/drive_c/T/other.exe", "another file");
  WriteFile(m_machine.Root() + "/drive_c/T/starter.exe",
            "#!/bin/sh\nsleep 600 </dev/null >/dev/null 2>&1 &\necho $! $$ > " + qtest::Quote(info + ".new") + "\nmv " +
                qtest::Quote(info + ".new") + " " + qtest::Quote(info) + "\nwhile [ ! -e " + qtest::Quote(go) +
                " ]; do sleep 0.01; done\n");
  char line[] = "C:\\T\\starter.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  pid_t sleeper = 0, starter = 0;
  ASSERT_EQ(std::sscanf(qtest::WaitForContent(info, 120).c_str(), "%d %d", &sleeper, &starter), 2);
  struct Ender {
    pid_t pid;
    ~Ender() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, WNOHANG);
    }
  } sleeperEnder{sleeper}, reuserEnder{-1};
  const std::optional<winplat::HostProcess> started = winplat::HostProcessInfo(starter);
  ASSERT_TRUE(started);
  WriteFile(go, "go");
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  reuserEnder.pid = ProcessAtPid(starter, started->start);
  if (reuserEnder.pid < 0) GTEST_SKIP() << "no process could be had at pid " << starter;
  ASSERT_EQ(kill(sleeper, 0), 0);
  struct Attempt {
    const char* name;
    std::function<BOOL()> run;
  } attempts[] = {
      {"write",
       [] {
         HANDLE written = CreateFileA("C:\\T\\starter.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         return written != INVALID_HANDLE_VALUE && CloseHandle(written);
       }},
      {"replace", [] { return MoveFileExA("C:\\T\\other.exe", "C:\\T\\starter.exe", MOVEFILE_REPLACE_EXISTING); }},
      {"delete", [] { return DeleteFileA("C:\\T\\starter.exe"); }},
  };
  for (const Attempt& a : attempts) EXPECT_TRUE(a.run()) << a.name << ": " << GetLastError();
}

// A program another process started: its file is neither deleted nor written while it
// runs (renaming it is allowed, as on Windows); once it is killed, it is.
TEST_F(HeldFiles, AProgramAnotherProcessStartedIsInUse) {
  const std::string script = m_machine.Root() + "/drive_c/T/server.exe";
  mkdir((m_machine.Root() + "/drive_c/T").c_str(), 0755);
  WriteFile(script, "#!/bin/sh\necho $$ > " + qtest::Quote(m_machine.Root() + "/server.pid.new") + "\nmv " +
                        qtest::Quote(m_machine.Root() + "/server.pid.new") + " " +
                        qtest::Quote(m_machine.Root() + "/server.pid") + "\nexec sleep 600\n");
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
  // Its folder keeps its name.
  EXPECT_FALSE(MoveFileExA("C:\\T", "C:\\U", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Killed, the program holds nothing; its starter still runs.
  ASSERT_EQ(kill(server, SIGKILL), 0);
  for (int i = 0; i < 1200 && kill(server, 0) == 0 && DeleteFileA("C:\\T\\server.old") == FALSE; ++i) usleep(100000);
  EXPECT_EQ(GetFileAttributesA("C:\\T\\server.old"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(MoveFileExA("C:\\T", "C:\\U", 0)) << GetLastError();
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
