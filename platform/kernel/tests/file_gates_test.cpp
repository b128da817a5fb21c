// A program stopped inside a file's gate (an flock of the file, as any host program may
// take): a wait on that file says once, on standard error and in the transcript, which
// process holds it and that it is stopped; a deletion or a restart waiting on it holds
// up no write of the registry or of another file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/testing.h"

namespace file_gates_test {

namespace {

using winplat::testing::FreshMachine;

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// Takes the gate of the file its role names below the root, says so, and keeps it
// until ROOT/release says "go".
CHILD_TEST(FileGatesChild, Holder) {
  const int fd = open(RootFile(qtest::ChildRole()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  qtest::WriteFile(RootFile("held"), "held");
  EXPECT_EQ(qtest::WaitForContent(RootFile("release"), 120), "go");
  close(fd);
}

// Opens C:\G\g.txt, its standard error in ROOT/opener.err.
CHILD_TEST(FileGatesChild, Opener) {
  const int err = open(RootFile("opener.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(err, 0);
  ASSERT_EQ(dup2(err, STDERR_FILENO), STDERR_FILENO);
  HANDLE file = CreateFileA("C:\\G\\g.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(CloseHandle(file));
}

// A holder stopped in the gate of `file` below the root (C:\G\g.txt, else one written
// with `text`), C:\G made first; it goes on and ends with the fixture, or earlier with
// Release.
class StoppedHolder {
 public:
  explicit StoppedHolder(const std::string& file = "drive_c/G/g.txt", const std::string& text = "gated") {
    EXPECT_TRUE(CreateDirectoryA("C:\\G", nullptr)) << GetLastError();
    qtest::WriteFile(RootFile(file), text);
    m_pid = qtest::StartChild("FileGatesChild.Holder", file);
    EXPECT_EQ(qtest::WaitForContent(RootFile("held"), 120), "held");
    EXPECT_EQ(kill(m_pid, SIGSTOP), 0);
  }
  ~StoppedHolder() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    kill(m_pid, SIGCONT);
    qtest::WaitChild(m_pid);
  }
  pid_t Pid() const { return m_pid; }
  // Lets the holder go on and end; its exit status.
  int Release() {
    kill(m_pid, SIGCONT);
    qtest::WriteFile(RootFile("release"), "go");
    const int status = qtest::WaitChild(m_pid);
    m_pid = -1;
    return status;
  }

 private:
  pid_t m_pid = -1;
};

TEST(FileGates, AWaitOnAStoppedHolderNamesItOnce) {
  FreshMachine machine;
  StoppedHolder holder;
  const pid_t opener = qtest::StartChild("FileGatesChild.Opener");
  const std::string line = "waiting for C:\\G\\g.txt, held by process " + std::to_string(holder.Pid()) + " (stopped)";
  EXPECT_NE(qtest::WaitForText(RootFile("opener.err"), line, 60).find("winplat: " + line + "\n"), std::string::npos);
  EXPECT_NE(qtest::WaitForText(RootFile("transcript.log"), line, 60).find("] Machine: " + line + "\n"),
            std::string::npos);
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(qtest::WaitChild(opener), 0);
  EXPECT_EQ(qtest::Occurrences(qtest::FileText(RootFile("opener.err")), "waiting for C:\\G\\g.txt"), 1u);
  EXPECT_EQ(qtest::Occurrences(qtest::FileText(RootFile("transcript.log")), "waiting for C:\\G\\g.txt"), 1u);
}

// Writes of the registry and of another file: 0, or the code of each.
std::vector<DWORD> OtherWrites() {
  HKEY key = nullptr;
  LONG code = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\GateWait", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr);
  if (code == ERROR_SUCCESS) {
    code = RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>("written"), 8);
    RegCloseKey(key);
  }
  const BOOL ini = WritePrivateProfileStringA("s", "k", "v", "C:\\G\\x.ini");
  return {static_cast<DWORD>(code), ini ? 0 : GetLastError()};
}

TEST(FileGates, ADeletionWaitingOnAFileHoldsUpNoOtherWrite) {
  FreshMachine machine;
  std::future<BOOL> deleted;
  std::future<std::vector<DWORD>> writes;
  StoppedHolder holder;  // ended before the futures are waited for
  deleted = std::async(std::launch::async, [] { return DeleteFileA("C:\\G\\g.txt"); });
  // The deletion waits on the gate, and says so.
  EXPECT_NE(qtest::WaitForText(RootFile("transcript.log"), "waiting for C:\\G\\g.txt", 60).find("held by process"),
            std::string::npos);
  writes = std::async(std::launch::async, OtherWrites);
  // A generous limit: the writes wait on nothing when they are right.
  EXPECT_EQ(writes.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the writes wait on the deletion";
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_TRUE(deleted.get()) << GetLastError();
  EXPECT_EQ(writes.get(), (std::vector<DWORD>{0, 0}));
  struct stat st;
  EXPECT_NE(stat(RootFile("drive_c/G/g.txt").c_str(), &st), 0);
}

// A restart beside a program stopped in WININIT.INI's gate: it waits for the file
// outside the machine's lock, as every change of a file does, and finishes once the
// file is free.
TEST(FileGates, ARestartWaitingOnWininitHoldsUpNoOtherWrite) {
  FreshMachine machine("win98");
  std::future<DWORD> restarted;
  std::future<std::vector<DWORD>> writes;
  StoppedHolder holder("drive_c/WINDOWS/WININIT.INI", "[Rename]\r\nNUL=C:\\G\\old.txt\r\n");
  qtest::WriteFile(RootFile("drive_c/G/old.txt"), "old");
  restarted = std::async(std::launch::async, [] { return winplat::CarryOutPendingRenames(); });
  EXPECT_NE(qtest::WaitForText(RootFile("transcript.log"), "waiting for C:\\WINDOWS\\WININIT.INI", 60)
                .find("held by process"),
            std::string::npos);
  writes = std::async(std::launch::async, OtherWrites);
  // A generous limit: the writes wait on nothing when they are right.
  EXPECT_EQ(writes.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the writes wait on the restart";
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_EQ(restarted.get(), 0u);
  EXPECT_EQ(writes.get(), (std::vector<DWORD>{0, 0}));
  struct stat st;
  EXPECT_NE(stat(RootFile("drive_c/G/old.txt").c_str(), &st), 0);
  char section[64] = "unread";
  EXPECT_EQ(GetPrivateProfileSectionA("Rename", section, sizeof section, "WININIT.INI"), 0u);
}

}  // namespace

}  // namespace file_gates_test
