// A commit of several files: its files' gates and the machine's lock are waited for
// while a signal still ends the program; inside it the thread's own calls use what it
// took and never wait for another program; while it holds the console's end, every
// signal is kept and served once it ends, and an end under way keeps it from starting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace file_commit_test {

namespace {

using winplat::testing::FreshMachine;

// The suite's limit for anything a test waits for.
constexpr double kLimit = 120;

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The files of the commits; C:\c\x is none of them.
const LPCSTR kFiles[] = {"C:\\c\\a", "C:\\c\\b", "C:\\c\\t"};
const DWORD kCount = 3;

// C:\c with a, b, t and x, each holding its name.
void MakeFiles() {
  ASSERT_TRUE(CreateDirectoryA("C:\\c", nullptr)) << GetLastError();
  for (const char* name : {"a", "b", "t", "x"}) {
    const std::string path = std::string("C:\\c\\") + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, name, 1, &written, nullptr));
    EXPECT_TRUE(CloseHandle(file));
  }
}

// An flock of a file below the root, as another program (or any host program) takes a
// file's gate; let go with the object.
class HeldGate {
 public:
  explicit HeldGate(const std::string& file) : m_fd(open(RootFile(file).c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(m_fd, 0) << file;
    EXPECT_EQ(flock(m_fd, LOCK_EX), 0) << file;
  }
  ~HeldGate() { close(m_fd); }
  HeldGate(const HeldGate&) = delete;
  HeldGate& operator=(const HeldGate&) = delete;

 private:
  int m_fd;
};

// Inside a commit: its own files opened, renamed and deleted; a file whose gate another
// program holds refused at once by every call.
CHILD_TEST(FileCommitChild, Calls) {
  alarm(60);  // a call that waits for ever ends the child (142)
  ASSERT_TRUE(BeginFileCommit(kFiles, kCount)) << GetLastError();
  HANDLE a = CreateFileA("C:\\c\\a", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(a, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(MoveFileExA("C:\\c\\t", "C:\\c\\a", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      << GetLastError();
  EXPECT_TRUE(DeleteFileA("C:\\c\\b")) << GetLastError();
  const std::vector<std::pair<const char*, std::function<BOOL()>>> refused = {
      {"an open",
       [] {
         HANDLE x = CreateFileA("C:\\c\\x", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         return x != INVALID_HANDLE_VALUE && CloseHandle(x);
       }},
      {"a rename", [] { return MoveFileExA("C:\\c\\x", "C:\\c\\y", 0); }},
      {"a replacement", [] { return MoveFileExA("C:\\c\\a", "C:\\c\\x", MOVEFILE_REPLACE_EXISTING); }},
      {"a deletion", [] { return DeleteFileA("C:\\c\\x"); }},
  };
  for (const auto& [what, call] : refused) {
    SetLastError(0);
    EXPECT_FALSE(call()) << what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << what;
  }
  EndFileCommit();
  qtest::WriteFile(RootFile("done"), "done");
}

TEST(FileCommit, TheThreadsCallsUseWhatItTookAndWaitForNoOtherProgram) {
  FreshMachine machine;
  MakeFiles();
  const HeldGate x("drive_c/c/x");
  EXPECT_EQ(qtest::RunChild("FileCommitChild.Calls"), 0);
  EXPECT_TRUE(Exists(RootFile("done")));
  EXPECT_EQ(qtest::FileText(RootFile("drive_c/c/a")), "t");
  EXPECT_FALSE(Exists(RootFile("drive_c/c/b")));
  EXPECT_EQ(qtest::FileText(RootFile("drive_c/c/x")), "x");
}

// Begins a commit and says so.
CHILD_TEST(FileCommitChild, Begin) {
  ASSERT_TRUE(BeginFileCommit(kFiles, kCount)) << GetLastError();
  qtest::WriteFile(RootFile("begun"), "begun");
  EndFileCommit();
}

// A gate of its files or the machine's lock held by another program: the commit waits
// for it, and the first signal ends the program meanwhile.
TEST(FileCommit, ASignalEndsTheWaitForWhatACommitTakes) {
  FreshMachine machine;
  MakeFiles();
  const struct {
    const char* what;
    std::function<std::shared_ptr<void>()> hold;
  } holders[] = {
      {"a file's gate", [] { return std::make_shared<HeldGate>("drive_c/c/b"); }},
      {"the machine's lock", [] { return std::make_shared<winplat::MachineLock>(); }},
  };
  for (const auto& holder : holders) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(holder.what) + ", signal " + std::to_string(signal));
      const std::shared_ptr<void> held = holder.hold();
      const pid_t child = qtest::StartChild("FileCommitChild.Begin");
      ASSERT_TRUE(qtest::WaitInCall(child, SYS_flock, -1, kLimit));
      ASSERT_EQ(kill(child, signal), 0);
      EXPECT_EQ(qtest::WaitChild(child, kLimit), 0x3A);
      EXPECT_FALSE(Exists(RootFile("begun")));
    }
  }
}

// Holds a commit's stretch, signals itself as the role says ("2 2 1": SIGINT twice, then
// SIGHUP), from this thread and from another, says it is still there, and ends the
// commit; with "take" first, a handler takes Ctrl+C.
BOOL WINAPI TakeControlC(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  qtest::WriteFile(RootFile("taken"), "taken");
  return TRUE;
}

CHILD_TEST(FileCommitChild, Held) {
  std::istringstream role(qtest::ChildRole());
  std::vector<int> signals;
  for (std::string word; role >> word;) {
    if (word == "take")
      ASSERT_TRUE(SetConsoleCtrlHandler(TakeControlC, TRUE));
    else
      signals.push_back(std::stoi(word));
  }
  ASSERT_TRUE(BeginFileCommit(kFiles, kCount)) << GetLastError();
  HoldFileCommit();
  for (size_t i = 0; i < signals.size(); ++i) {
    if (i % 2 == 0)
      raise(signals[i]);
    else
      kill(getpid(), signals[i]);
  }
  qtest::WriteFile(RootFile("held"), "held");
  EndFileCommit();
  // A taken Ctrl+C alone lets the process go on; else the end the kept signals start
  // ends it.
  if (signals == std::vector<int>{SIGINT} && !qtest::ChildRole().rfind("take", 0)) {
    EXPECT_EQ(qtest::WaitForContent(RootFile("taken"), kLimit), "taken");
    qtest::WriteFile(RootFile("went on"), "went on");
    return;
  }
  for (;;) pause();
}

TEST(FileCommit, SignalsWhileItHoldsTheEndAreServedAtItsEnd) {
  FreshMachine machine;
  MakeFiles();
  const struct {
    const char* role;
    int exitCode;
    bool wentOn;
  } cases[] = {
      {"2", 0x3A, false},           {"2 2", 0x3A, false}, {"1 1", 0x3A, false},
      {"15 2 1 2 15", 0x3A, false}, {"take 2", 0, true},  {"take 2 1", 0x3A, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    for (const char* file : {"held", "taken", "went on"}) std::remove(RootFile(file).c_str());
    EXPECT_EQ(qtest::RunChild("FileCommitChild.Held", c.role), c.exitCode);
    EXPECT_TRUE(Exists(RootFile("held")));
    EXPECT_EQ(Exists(RootFile("went on")), c.wentOn);
  }
}

// An end that began before the stretch: it waits for the machine's lock, which the
// commit holds, and the stretch never starts.
CHILD_TEST(FileCommitChild, EndUnderWay) {
  ASSERT_TRUE(BeginFileCommit(kFiles, kCount)) << GetLastError();
  raise(SIGTERM);
  HoldFileCommit();
  qtest::WriteFile(RootFile("stretch"), "stretch");
  EndFileCommit();
}

TEST(FileCommit, AnEndUnderWayKeepsTheStretchFromStarting) {
  FreshMachine machine;
  MakeFiles();
  EXPECT_EQ(qtest::RunChild("FileCommitChild.EndUnderWay"), 0x3A);
  EXPECT_FALSE(Exists(RootFile("stretch")));
}

}  // namespace

}  // namespace file_commit_test
