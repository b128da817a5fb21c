// A program stopped while it holds the machine's lock: another process's registry write
// says once, on standard error and in the transcript, which process holds the lock and
// that it is stopped, and is made once the holder goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace machine_lock_test {

namespace {

using winplat::testing::FreshMachine;

// Files under the folder WINPLAT_ROOT names are how this test and its child processes signal each
// other.
std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// Keeps the lock object alive through the whole wait, so the lock is held from writing "held"
// until "release" says "go".
CHILD_TEST(MachineLockChild, Holder) {
  winplat::MachineLock lock;
  ASSERT_EQ(lock.Error(), 0);
  qtest::WriteFile(RootFile("held"), "held");
  EXPECT_EQ(qtest::WaitForContent(RootFile("release"), 120), "go");
}

// Writes HKLM\SOFTWARE\Quarvel\LockWait "Value", its standard error in ROOT/writer.err.
CHILD_TEST(MachineLockChild, Writer) {
  // Standard error goes to writer.err so the parent can find the waiting notice there while this
  // child is still blocked.
  const int err = open(RootFile("writer.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(err, 0);
  ASSERT_EQ(dup2(err, STDERR_FILENO), STDERR_FILENO);
  HKEY key = nullptr;
  // This registry write needs the machine's lock, so it waits while the stopped holder keeps it.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\LockWait", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const char text[] = "written";
  EXPECT_EQ(RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Children that a failed assertion leaves behind go on and are ended.
struct Children {
  // A value of -1 means there is no child to end; the test sets each back to -1 once it has waited
  // for that child.
  pid_t holder = -1, writer = -1;
  ~Children() {
    for (const pid_t pid : {holder, writer})
      if (pid > 0) {
        // The child is killed and then continued, the second for a holder still stopped by the
        // test, and WaitChild collects it.
        kill(pid, SIGKILL);
        kill(pid, SIGCONT);
        qtest::WaitChild(pid);
      }
  }
};

TEST(MachineLockWait, AStoppedHolderIsNamedOnceAndTheWaitGoesOn) {
  FreshMachine machine;
  Children children;
  children.holder = qtest::StartChild("MachineLockChild.Holder");
  ASSERT_EQ(qtest::WaitForContent(RootFile("held"), 120), "held");
  // The holder is stopped only after it reports the lock held, so the writer meets a lock taken by
  // a stopped process.
  ASSERT_EQ(kill(children.holder, SIGSTOP), 0);
  children.writer = qtest::StartChild("MachineLockChild.Writer");

  // For a holder with pid 4321 this reads "...held by process 4321 (stopped)".
  const std::string line =
      "waiting for the machine's lock, held by process " + std::to_string(children.holder) + " (stopped)";
  // On standard error the line carries the "winplat: " prefix; in the transcript it follows "]
  // Machine: ".
  ASSERT_NE(qtest::WaitForText(RootFile("writer.err"), line, 120).find("winplat: " + line + "\n"), std::string::npos);
  EXPECT_NE(qtest::WaitForText(RootFile("transcript.log"), line, 120).find("] Machine: " + line + "\n"),
            std::string::npos);

  // The holder is continued before "release" is written, since a stopped process could not read
  // it.
  ASSERT_EQ(kill(children.holder, SIGCONT), 0);
  qtest::WriteFile(RootFile("release"), "go");
  EXPECT_EQ(qtest::WaitChild(children.holder), 0);
  // Resetting keeps the destructor from signalling a pid that has already been collected and may
  // be reused.
  children.holder = -1;
  EXPECT_EQ(qtest::WaitChild(children.writer), 0);
  children.writer = -1;

  // Exactly one notice over the whole wait, in each place.
  EXPECT_EQ(qtest::Occurrences(qtest::FileText(RootFile("writer.err")), "waiting for the machine's lock"), 1u);
  EXPECT_EQ(qtest::Occurrences(qtest::FileText(RootFile("transcript.log")), "waiting for the machine's lock"), 1u);
  // The value read back shows the write was made after the holder went on.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\LockWait", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  char value[16] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_STREQ(value, "written");
}

}  // namespace

}  // namespace machine_lock_test
