// INI writes in a file's place (a file a handle holds open, or one of two names) are
// whole for every reader of any process, for a kill at any step and for a write that
// fails: each later read gives the old text or the new one, never NULs, a stale tail
// or a key twice, and the next write goes on from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace profile_rewrites_test {

namespace {

using qtest::ReadFile;
using qtest::WriteFile;
using ::testing::AnyOf;
using winplat::testing::FreshMachine;

const char kFile[] = "C:\\r.ini";

std::string OldValue(size_t size) { return std::string(size, 'o'); }
std::string NewValue(size_t size) { return std::string(size, 'n'); }

// The file with [s] k=<value> (and `more` lines) between two other sections.
std::string Text(const std::string& value, const std::string& more = "") {
  return "[a]\r\nx=1\r\n[s]\r\nk=" + value + "\r\n" + more + "[z]\r\ny=2\r\n";
}

// A section as GetPrivateProfileSectionA gives it, a line feed after each line.
std::string Section(const char* name = "s") {
  std::vector<char> block(1 << 20);
  const DWORD used = GetPrivateProfileSectionA(name, block.data(), static_cast<DWORD>(block.size()), kFile);
  std::string lines;
  for (const char* p = block.data(); p < block.data() + used && *p; p += std::strlen(p) + 1)
    lines += std::string(p) + "\n";
  return lines;
}

// What the profile calls read of the file: each of its sections, as Text has them.
std::string Profile() { return "[a]\n" + Section("a") + "[s]\n" + Section("s") + "[z]\n" + Section("z"); }

std::string ProfileOf(const std::string& value) { return "[a]\nx=1\n[s]\nk=" + value + "\n[z]\ny=2\n"; }

// A long text for a failure's message: its size, its start and its end.
std::string Brief(const std::string& text) {
  const std::string part = text.size() <= 80 ? text : text.substr(0, 40) + "..." + text.substr(text.size() - 40);
  std::string shown;
  for (const char c : part) shown += c == '\0' ? "\\0" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return std::to_string(text.size()) + " bytes \"" + shown + "\"";
}

// What a read of the file gave: "old", "new", or the text itself.
std::string Named(const std::string& read, const std::string& oldValue, const std::string& newValue) {
  if (read == ProfileOf(oldValue)) return "old";
  if (read == ProfileOf(newValue)) return "new";
  return Brief(read);
}

// The role "<from> <to>": the sizes of the old and the new value.
std::pair<size_t, size_t> Sizes(const std::string& role) {
  size_t from = 0, to = 0;
  EXPECT_EQ(std::sscanf(role.c_str(), "%zu %zu", &from, &to), 2) << role;
  return {from, to};
}

// C:\r.ini, written in its place: a handle of this process holds it open, or it has a
// second name, C:\r2.ini.
class InPlaceFile {
 public:
  InPlaceFile(const FreshMachine& machine, bool linked, const std::string& text)
      : m_root(machine.Root()), m_linked(linked) {
    WriteFile(Host("r.ini"), text);
    if (linked) {
      EXPECT_EQ(link(Host("r.ini").c_str(), Host("r2.ini").c_str()), 0);
    } else {
      m_held = CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_NE(m_held, INVALID_HANDLE_VALUE) << GetLastError();
    }
  }
  ~InPlaceFile() { Release(); }
  // The handle that holds the file lets it go: it is replaced whole.
  void Release() {
    if (m_held != INVALID_HANDLE_VALUE) CloseHandle(m_held);
    m_held = INVALID_HANDLE_VALUE;
  }
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;

  std::string Host(const std::string& name) const { return m_root + "/drive_c/" + name; }

  // The file holds `text`, one file still: through its other name, or its handle; and no
  // rewrite of it is left under way.
  void ExpectHolds(const std::string& text) const {
    const auto expect = [&](const std::string& read, const char* how) {
      EXPECT_TRUE(read == text) << how << " holds " << Brief(read) << ", not " << Brief(text);
    };
    expect(ReadFile(Host("r.ini")), "the file");
    if (m_linked) {
      struct stat st;
      ASSERT_EQ(stat(Host("r2.ini").c_str(), &st), 0);
      EXPECT_EQ(st.st_nlink, 2u);
      expect(ReadFile(Host("r2.ini")), "its other name");
    } else {
      std::string read(text.size() + 1, '\0');
      DWORD got = 0;
      EXPECT_EQ(SetFilePointer(m_held, 0, nullptr, FILE_BEGIN), 0u);
      EXPECT_TRUE(::ReadFile(m_held, read.data(), static_cast<DWORD>(read.size()), &got, nullptr));
      read.resize(got);
      expect(read, "its handle");
    }
    const std::filesystem::path journals = m_root + "/meta/rewrites";
    EXPECT_TRUE(!std::filesystem::exists(journals) || std::filesystem::is_empty(journals));
  }

 private:
  std::string m_root;
  bool m_linked;
  HANDLE m_held = INVALID_HANDLE_VALUE;
};

// A write from a value of `from` characters to one of `to`, killed at a step of its
// rewrite, under a file-size limit when `limit` is not 0; with `then`, the next write
// is killed too, at that step of settling what the first one left.
struct KillCase {
  const char* name;
  size_t from;
  size_t to;
  const char* at;
  rlim_t limit;
  const char* then;
};

const KillCase kKills[] = {
    {"a shrinking write at its truncate", 20000, 100, "truncate", 0, nullptr},
    {"a growing write at its first write", 100, 20000, "write", 0, nullptr},
    {"a shrinking write under ulimit -f 8 at its truncate", 3000, 10, "truncate", 8192, nullptr},
    {"a growing write under ulimit -f 8 at its first write", 10, 3000, "write", 8192, nullptr},
    {"a growing write while its journal is written", 100, 20000, "journal", 0, nullptr},
    {"a growing write at its first write, the next one as it puts the old text back", 100, 20000, "write", 0,
     "put back"},
};

void LimitFileSize(rlim_t bytes) {
  if (bytes == 0) return;
  const rlimit limit = {bytes, RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// The role "<case>" writes the case's new value, "<case> then" the next write.
CHILD_TEST(ProfileRewriteChild, KilledWriter) {
  const std::string role = qtest::ChildRole();
  const KillCase& c = kKills[std::stoul(role)];
  const bool then = role.ends_with(" then");
  winplat::Faults().OnCall("RewriteOpenFile", then ? c.then : c.at, [] {
    raise(SIGKILL);
    return true;
  });
  LimitFileSize(c.limit);
  if (then)
    WritePrivateProfileStringA("s", "j", "x", kFile);
  else
    WritePrivateProfileStringA("s", "k", NewValue(c.to).c_str(), kFile);
}

CHILD_TEST(ProfileRewriteChild, Reader) {
  const auto [from, to] = Sizes(qtest::ChildRole());
  EXPECT_THAT(Named(Profile(), OldValue(from), NewValue(to)), AnyOf("old", "new"));
}

TEST(ProfileRewrites, AKilledWriteLeavesTheOldOrTheNewText) {
  for (size_t i = 0; i < std::size(kKills); ++i) {
    for (const bool linked : {false, true}) {
      const KillCase& c = kKills[i];
      SCOPED_TRACE(std::string(c.name) + (linked ? ", the file linked" : ", the file held"));
      FreshMachine machine;
      const std::string oldValue = OldValue(c.from), newValue = NewValue(c.to);
      InPlaceFile file(machine, linked, Text(oldValue));
      EXPECT_EQ(qtest::WaitChild(qtest::StartChild("ProfileRewriteChild.KilledWriter", std::to_string(i))), -1)
          << "not killed";
      if (c.then) {
        const std::string role = std::to_string(i) + " then";
        EXPECT_EQ(qtest::WaitChild(qtest::StartChild("ProfileRewriteChild.KilledWriter", role)), -1) << "not killed";
      }
      // Every later read, of another process and of this one, and the file itself.
      const std::string sizes = std::to_string(c.from) + " " + std::to_string(c.to);
      EXPECT_EQ(qtest::RunChild("ProfileRewriteChild.Reader", sizes), 0);
      const std::string read = Named(Profile(), oldValue, newValue);
      ASSERT_THAT(read, AnyOf("old", "new"));
      const std::string& value = read == "old" ? oldValue : newValue;
      file.ExpectHolds(Text(value));
      // The next write goes on from it.
      ASSERT_TRUE(WritePrivateProfileStringA("s", "j", "x", kFile)) << GetLastError();
      file.ExpectHolds(Text(value, "j=x\r\n"));
    }
  }
}

// A write that fails, past a size limit or at a step of its rewrite (`fails`), answers
// `error` and leaves the old text; 0: it succeeds.
struct FailCase {
  const char* name;
  size_t from;
  size_t to;
  rlim_t limit;
  const char* fails;
  DWORD error;
};

const FailCase kFails[] = {
    {"a shrinking write past ulimit -f 8", 18000, 9000, 8192, nullptr, ERROR_FILE_TOO_LARGE},
    {"a growing write past ulimit -f 8", 100, 18000, 8192, nullptr, ERROR_FILE_TOO_LARGE},
    {"a shrinking write within ulimit -f 8", 18000, 100, 8192, nullptr, 0},
    {"a shrinking write that fails at its truncate", 20000, 100, 0, "truncate", ERROR_GEN_FAILURE},
    {"a growing write that fails at its first write", 100, 20000, 0, "write", ERROR_GEN_FAILURE},
};

CHILD_TEST(ProfileRewriteChild, FailedWriter) {
  const FailCase& c = kFails[std::stoul(qtest::ChildRole())];
  if (c.fails) winplat::Faults().Add("RewriteOpenFile", ERROR_GEN_FAILURE, 0, c.fails);
  LimitFileSize(c.limit);
  const BOOL written = WritePrivateProfileStringA("s", "k", NewValue(c.to).c_str(), kFile);
  EXPECT_EQ(written ? 0 : GetLastError(), c.error);
}

TEST(ProfileRewrites, AFailedWriteLeavesTheOldText) {
  for (size_t i = 0; i < std::size(kFails); ++i) {
    for (const bool linked : {false, true}) {
      const FailCase& c = kFails[i];
      SCOPED_TRACE(std::string(c.name) + (linked ? ", the file linked" : ", the file held"));
      FreshMachine machine;
      InPlaceFile file(machine, linked, Text(OldValue(c.from)));
      EXPECT_EQ(qtest::RunChild("ProfileRewriteChild.FailedWriter", std::to_string(i)), 0);
      EXPECT_EQ(Named(Profile(), OldValue(c.from), NewValue(c.to)), c.error ? "old" : "new");
      file.ExpectHolds(Text(c.error ? OldValue(c.from) : NewValue(c.to)));
    }
  }
}

constexpr size_t kShort = 2000, kLong = 400000;
constexpr int kAlternations = 40;

// Writes [s] k= long and short by turns, ending short.
CHILD_TEST(ProfileRewriteChild, Alternator) {
  for (int i = 0; i < kAlternations; ++i) {
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", NewValue(kLong).c_str(), kFile)) << GetLastError();
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", OldValue(kShort).c_str(), kFile)) << GetLastError();
  }
}

TEST(ProfileRewrites, ReadersBesideAnInPlaceWriterGetOneTextOrTheOther) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the file linked" : "the file held");
    FreshMachine machine;
    InPlaceFile file(machine, linked, Text(OldValue(kShort)));
    const pid_t writer = qtest::StartChild("ProfileRewriteChild.Alternator");
    size_t reads = 0, mixed = 0;
    std::string first;
    int status = 0;
    while (waitpid(writer, &status, WNOHANG) == 0) {
      const std::string read = Named(Profile(), OldValue(kShort), NewValue(kLong));
      ++reads;
      if (read != "old" && read != "new" && mixed++ == 0) first = read;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(mixed, 0u) << "of " << reads << " reads, the first " << first;
    file.ExpectHolds(Text(OldValue(kShort)));
  }
}

// Reads C:\r.ini in a loop until ROOT/stop is there, as the role says: "<n> <old size>
// <new size>", then "bound" for a process that may not take the machine's lock (its
// lock file another user's, and root's powers over modes given up), or "slow" for one
// that takes 10 ms under the file's gate. Each read gives the old or the new text.
// ROOT/reading.<n> says the first read is done.
CHILD_TEST(ProfileRewriteChild, LoopingReader) {
  const std::string root = std::getenv("WINPLAT_ROOT");
  std::istringstream role(qtest::ChildRole());
  std::string n, how;
  size_t from = 0, to = 0;
  role >> n >> from >> to >> how;
  if (how == "bound") {
    ASSERT_TRUE(qtest::DropFileAccessOverride());
  }
  if (how == "slow")
    winplat::Faults().OnCall("GetPrivateProfileSectionA", "under the gate", [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return false;
    });
  size_t reads = 0, mixed = 0;
  std::string first;
  for (struct stat st; stat((root + "/stop").c_str(), &st) != 0; ++reads) {
    const std::string read = Named(Profile(), OldValue(from), NewValue(to));
    if (read != "old" && read != "new" && mixed++ == 0) first = read;
    if (reads == 0) WriteFile(root + "/reading." + n, "yes");
  }
  EXPECT_EQ(mixed, 0u) << "of " << reads << " reads, the first " << first;
}

// Readers started and reading, told to stop and waited for at the end.
class Readers {
 public:
  Readers(const FreshMachine& machine, int count, const std::string& sizes) : m_root(machine.Root()) {
    std::filesystem::remove(m_root + "/stop");
    for (int n = 0; n < count; ++n)
      m_pids.push_back(qtest::StartChild("ProfileRewriteChild.LoopingReader", std::to_string(n) + " " + sizes));
    for (int n = 0; n < count; ++n)
      EXPECT_EQ(qtest::WaitForContent(m_root + "/reading." + std::to_string(n), 120), "yes");
  }
  ~Readers() {
    WriteFile(m_root + "/stop", "stop");
    for (const pid_t pid : m_pids) EXPECT_EQ(qtest::WaitChild(pid, 120), 0);
    for (size_t n = 0; n < m_pids.size(); ++n) std::filesystem::remove(m_root + "/reading." + std::to_string(n));
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

 private:
  std::string m_root;
  std::vector<pid_t> m_pids;
};

// Writes of the file, and an open, beside 24 processes that read it in a loop, each
// taking its time under the file's gate so that some reader always holds it, get their
// turn: the readers who come while a write waits keep out of the gate. (make bench-profile
// measures the time with readers at full speed.)
TEST(ProfileRewrites, AWriterBesideManyReadersGetsItsTurn) {
  constexpr size_t kSmall = 40, kLarge = 4000;
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "the file linked" : "the file replaced whole");
    FreshMachine machine;
    InPlaceFile file(machine, linked, Text(OldValue(kSmall)));
    file.Release();
    std::future<BOOL> written;
    {
      const Readers readers(machine, 24, std::to_string(kSmall) + " " + std::to_string(kLarge) + " slow");
      written = std::async(std::launch::async, [] {
        for (int n = 0; n < 10; ++n)
          if (!WritePrivateProfileStringA("s", "k", (n % 2 ? OldValue(kSmall) : NewValue(kLarge)).c_str(), kFile))
            return FALSE;
        // An open waits for the file's gate as a write does.
        HANDLE opened =
            CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        return opened != INVALID_HANDLE_VALUE && CloseHandle(opened) ? TRUE : FALSE;
      });
      // A generous limit: each write waits for the reads under way only.
      EXPECT_EQ(written.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the writer starves";
    }
    EXPECT_TRUE(written.get()) << GetLastError();
  }
}

// A reader that may not take the machine's lock waits for the file's gate: beside an
// in-place writer, and after writes killed at each step, it reads the old or the new
// text.
TEST(ProfileRewrites, AReaderWithoutTheMachinesLockGetsOneTextOrTheOther) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give the machine's lock to another user";
  FreshMachine machine;
  InPlaceFile file(machine, true, Text(OldValue(kShort)));
  { const winplat::MachineLock made; }
  ASSERT_EQ(chown((machine.Root() + "/meta/machine.lock").c_str(), 65534, 65534), 0);
  {
    const Readers readers(machine, 2, std::to_string(kShort) + " " + std::to_string(kLong) + " bound");
    EXPECT_EQ(qtest::RunChild("ProfileRewriteChild.Alternator"), 0);
  }
  for (size_t i = 0; i < std::size(kKills); ++i) {
    const KillCase& c = kKills[i];
    if (c.limit || c.then) continue;
    SCOPED_TRACE(c.name);
    WriteFile(file.Host("r.ini"), Text(OldValue(c.from)));
    EXPECT_EQ(qtest::WaitChild(qtest::StartChild("ProfileRewriteChild.KilledWriter", std::to_string(i))), -1)
        << "not killed";
    const Readers readers(machine, 1, std::to_string(c.from) + " " + std::to_string(c.to) + " bound");
  }
}

// Takes the gate of C:\r.ini, says so in ROOT/held, and keeps it until ROOT/release
// says "go".
CHILD_TEST(ProfileRewriteChild, GateHolder) {
  const std::string root = std::getenv("WINPLAT_ROOT");
  const int fd = open((root + "/drive_c/r.ini").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  WriteFile(root + "/held", "held");
  EXPECT_EQ(qtest::WaitForContent(root + "/release", 120), "go");
  close(fd);
}

// A reader does not wait for a program stopped inside the file's gate, nor does a read
// while this thread holds the machine's lock.
TEST(ProfileRewrites, AReaderIsNotHeldUpByAStoppedGate) {
  FreshMachine machine;
  InPlaceFile file(machine, true, Text("v"));
  struct Holder {
    pid_t pid = qtest::StartChild("ProfileRewriteChild.GateHolder");
    ~Holder() {
      kill(pid, SIGKILL);
      qtest::WaitChild(pid);
    }
  } holder;
  ASSERT_EQ(qtest::WaitForContent(machine.Root() + "/held", 120), "held");
  ASSERT_EQ(kill(holder.pid, SIGSTOP), 0);
  EXPECT_EQ(Profile(), ProfileOf("v"));
  winplat::MachineLock lock;
  EXPECT_EQ(Profile(), ProfileOf("v"));
}

}  // namespace

}  // namespace profile_rewrites_test
