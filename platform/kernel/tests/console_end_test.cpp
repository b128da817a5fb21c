// The first Ctrl+C, SIGTERM or SIGHUP ends a program whatever its main thread does:
// blocked reading a line or writing to a pipe nobody reads, waiting for the machine's
// lock that a stopped program holds, or holding that lock in a deletion while a change
// of the file-security store is pending. The machine's next program then runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace console_end_test {

namespace {

using winplat::testing::FreshMachine;

// The suite's limit for anything a test waits for.
constexpr double kLimit = 120;

const struct {
  int signal;
  const char* name;
} kSignals[] = {{SIGINT, "Ctrl+C"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "a closed console"}};

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

// The stream `fd` of this process on the pipe ROOT/`name`, opened `flags`.
void StreamOn(const std::string& name, int fd, int flags) {
  const int opened = open(RootFile(name).c_str(), flags | O_CLOEXEC, 0600);
  ASSERT_GE(opened, 0) << name;
  ASSERT_EQ(dup2(opened, fd), fd);
  close(opened);
}

// A pipe ROOT/`name` this process holds open at both ends (nobody reads what it is
// given); closed with the object.
class HeldPipe {
 public:
  explicit HeldPipe(const std::string& name) {
    const std::string path = RootFile(name);
    unlink(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    m_fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(m_fd, 0);
  }
  ~HeldPipe() { close(m_fd); }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;

 private:
  int m_fd = -1;
};

// Children that a failed assertion leaves behind go on and are ended.
struct Children {
  pid_t holder = -1, blocked = -1;
  ~Children() {
    for (const pid_t pid : {holder, blocked})
      if (pid > 0) {
        kill(pid, SIGKILL);
        kill(pid, SIGCONT);
        qtest::WaitChild(pid);
      }
  }
};

// The exit codes of the machine's transcript.
std::vector<std::string> Exits() {
  std::vector<std::string> exits;
  for (const auto& entry : winplat::testing::MachineTranscript())
    if (entry.kind == "Exit") exits.push_back(entry.text);
  return exits;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The pids a reserve records as holders of room (its lines "<pid> <start> <bytes>").
std::vector<std::string> Holders(const std::string& reserve) {
  std::vector<std::string> pids;
  const std::string text = qtest::FileText(reserve);
  if (text.rfind("holders of room\n", 0) != 0) return pids;
  for (size_t at = text.find('\n') + 1; at > 0 && at < text.size() && text[at] != '.';) {
    const size_t end = text.find('\n', at);
    pids.push_back(text.substr(at, text.find(' ', at) - at));
    at = end == std::string::npos ? 0 : end + 1;
  }
  return pids;
}

// Blocks as its role says: "reading" a line of standard input (an open pipe),
// "writing" to standard output (a pipe nobody reads), "waiting" for the machine's lock
// to make a file whose security waits for its close.
CHILD_TEST(ConsoleEndChild, Blocked) {
  const std::string role = qtest::ChildRole();
  if (role == "reading") {
    StreamOn("in", STDIN_FILENO, O_RDONLY);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  } else if (role == "writing") {
    StreamOn("out", STDOUT_FILENO, O_WRONLY);
    std::cout << std::string(1 << 20, 'x') << std::flush;
  } else {
    StreamOn("waiting.err", STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    CreateFileA("C:\\Secured\\waited.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  qtest::WriteFile(RootFile("unblocked"), role);
}

// Holds the machine's lock until ROOT/release says "go".
CHILD_TEST(ConsoleEndChild, Holder) {
  winplat::MachineLock lock;
  ASSERT_EQ(lock.Error(), 0);
  qtest::WriteFile(RootFile("held"), "held");
  EXPECT_EQ(qtest::WaitForContent(RootFile("release"), kLimit), "go");
}

// A new file's security pending (its room claimed), then a deletion under the
// machine's lock, held as a caller may hold it around its file calls, once the end of
// the program is under way; the lock is let go after it.
CHILD_TEST(ConsoleEndChild, Deleting) {
  HANDLE pending = CreateFileA("C:\\Secured\\pending.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(pending, INVALID_HANDLE_VALUE) << GetLastError();
  {
    winplat::MachineLock machine;
    ASSERT_EQ(machine.Error(), 0);
    qtest::WriteFile(RootFile("held"), "held");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (winplat::Transcript().Texts("Exit").empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(DeleteFileA("C:\\Secured\\kept.txt")) << GetLastError();
  }
  for (;;) pause();
}

class ConsoleEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder whose files inherit security of its own, as the machine keeps it.
    ASSERT_TRUE(CreateDirectoryA("C:\\Secured", nullptr));
    winplat::KeySecurity admins;
    admins.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    admins.dacl = {{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 0x001F01FF,
                    winplat::SidFromText("S-1-5-32-544")}};
    ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Secured", admins), 0u);
  }

  // A file made and closed by this process: it takes the machine's lock.
  static bool Make(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    return CloseHandle(file) != FALSE;
  }

  FreshMachine m_machine;
};

// Standard input's lock is the main thread's while it waits for a line, standard
// output's while it waits for the pipe to take its bytes: the end takes neither.
TEST_F(ConsoleEnd, AProgramBlockedOnItsStreamsEndsOnTheFirstSignal) {
  const struct {
    const char* role;
    const char* pipe;
    long call;
    int fd;
  } blocks[] = {{"reading", "in", SYS_read, STDIN_FILENO}, {"writing", "out", SYS_write, STDOUT_FILENO}};
  for (const auto& block : blocks) {
    for (const auto& s : kSignals) {
      SCOPED_TRACE(std::string(block.role) + ", " + s.name);
      const HeldPipe pipe(block.pipe);
      Children children;
      children.blocked = qtest::StartChild("ConsoleEndChild.Blocked", block.role);
      ASSERT_TRUE(qtest::WaitInCall(children.blocked, block.call, block.fd, kLimit));
      ASSERT_EQ(kill(children.blocked, s.signal), 0);
      EXPECT_EQ(qtest::WaitChild(children.blocked, kLimit), 0x3A);
      children.blocked = -1;
      EXPECT_FALSE(Exists(RootFile("unblocked")));
    }
  }
}

// A program waits for the machine's lock that a stopped program holds; the first
// signal ends it, and it says nothing but what it waited for.
TEST_F(ConsoleEnd, AProgramWaitingForAStoppedHoldersLockEndsOnTheFirstSignal) {
  Children children;
  children.holder = qtest::StartChild("ConsoleEndChild.Holder");
  ASSERT_EQ(qtest::WaitForContent(RootFile("held"), kLimit), "held");
  ASSERT_EQ(kill(children.holder, SIGSTOP), 0);
  const std::string notice =
      "winplat: waiting for the machine's lock, held by process " + std::to_string(children.holder) + " (stopped)\n";
  for (const auto& s : kSignals) {
    SCOPED_TRACE(s.name);
    children.blocked = qtest::StartChild("ConsoleEndChild.Blocked", "waiting");
    ASSERT_TRUE(qtest::WaitInCall(children.blocked, SYS_flock, -1, kLimit));
    ASSERT_EQ(kill(children.blocked, s.signal), 0);
    EXPECT_EQ(qtest::WaitChild(children.blocked, kLimit), 0x3A);
    children.blocked = -1;
    EXPECT_EQ(Exits().back(), "0xC000013A");
    const std::string said = qtest::FileText(RootFile("waiting.err"));
    EXPECT_TRUE(said.empty() || said == notice) << said;
    EXPECT_FALSE(Exists(RootFile("unblocked")));
    std::remove((m_machine.Root() + "/drive_c/Secured/waited.txt").c_str());  // what a kill leaves too
  }
  ASSERT_EQ(kill(children.holder, SIGCONT), 0);
  qtest::WriteFile(RootFile("release"), "go");
  EXPECT_EQ(qtest::WaitChild(children.holder, kLimit), 0);
  children.holder = -1;
  EXPECT_TRUE(Make("C:\\Secured\\after.txt")) << GetLastError();
}

// The deletion needs the store the end flushes, the end needs the machine's lock the
// deletion holds: the end waits for that lock only so long, and the program ends. What
// the deletion wrote stays; the next program takes the lock, and the room the ended one
// held in the store's reserve goes at its first write.
TEST_F(ConsoleEnd, ASignalInsideADeletionWithAChangePendingEndsTheProgram) {
  const std::string reserve = m_machine.Root() + "/meta/fs.db.reserve";
  for (const auto& s : kSignals) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Make("C:\\Secured\\kept.txt")) << GetLastError();
    std::remove(RootFile("held").c_str());
    Children children;
    children.blocked = qtest::StartChild("ConsoleEndChild.Deleting");
    ASSERT_EQ(qtest::WaitForContent(RootFile("held"), kLimit), "held");
    ASSERT_EQ(kill(children.blocked, s.signal), 0);
    const pid_t ended = children.blocked;
    EXPECT_EQ(qtest::WaitChild(children.blocked, kLimit), 0x3A);
    children.blocked = -1;
    EXPECT_EQ(Exits().back(), "0xC000013A");

    EXPECT_FALSE(Exists(m_machine.Root() + "/drive_c/Secured/kept.txt"));
    EXPECT_TRUE(winplat::StoredFileSecurity(u"C:\\Secured\\pending.txt").has_value());
    EXPECT_FALSE(winplat::StoredFileSecurity(u"C:\\Secured\\kept.txt").has_value());
    ASSERT_TRUE(DeleteFileA("C:\\Secured\\pending.txt")) << GetLastError();
    for (const std::string& pid : Holders(reserve)) EXPECT_NE(pid, std::to_string(ended));
  }
}

}  // namespace

}  // namespace console_end_test
