// Command lines, finding the program a line names, in-process stand-ins, exit codes,
// the files of running programs, inheritance, shared memory and waits on the virtual
// clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/judges.h"
#include "win/win.h"
#include "winplat/command_line.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace process_start_test {

namespace {

using winplat::ProgramContext;
using winplat::testing::FreshMachine;

// Checks SplitCommandLine against fixed lines, then that QuoteCommandArgument round-trips through
// it. For example, in a\\b "c d"e the backslashes are not before a quote, so they stay as written
// and give a\\b, while the quotes join "c d" with the e that follows to give "c de".
TEST(CommandLines, SplitAndQuote) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> arguments;
  } cases[] = {
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" -install", {u"C:\\Program Files\\x.exe", u"-install"}},
      {u"a\\\\b \"c d\"e", {u"a\\\\b", u"c de"}},
      {u"\"a\\\"b\" \\\\\"c\"", {u"a\"b", u"\\c"}},
      {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
      {u"x \"\"", {u"x", u""}},
      {u"  ", {}},
  };
  // Each split must equal its list exactly; the last case shows that a line of blanks alone gives
  // no arguments, not one empty one.
  for (const Case& c : cases) EXPECT_EQ(winplat::SplitCommandLine(c.line), c.arguments);

  // Round trip: quoting an argument, prefixing "x " and splitting must give back x and the
  // argument unchanged, for an empty argument, blanks, a tab, an inner quote and trailing or
  // quote-adjacent backslashes.
  for (std::u16string argument : {u"plain", u"", u"two words", u"tab\there", u"q\"uote", u"C:\\dir\\", u"a\\\"b"}) {
    std::u16string quoted = winplat::QuoteCommandArgument(argument);
    EXPECT_EQ(winplat::SplitCommandLine(u"x " + quoted), (std::vector<std::u16string>{u"x", argument}));
  }
  // The argument has a blank, so it is quoted. Its last backslash comes just before the closing
  // quote, so it is doubled to keep that quote from being escaped; the backslashes not before a
  // quote stay single.
  EXPECT_EQ(winplat::QuoteCommandArgument(u"C:\\dir\\ x\\"), u"\"C:\\dir\\ x\\\\\"");
  // The process's own command line names the test program.
  EXPECT_NE(std::u16string(GetCommandLineW()).find(u"winplat_kernel_tests"), std::u16string::npos);
}

// Runs a line to its end: the exit code, or the Windows error when it could not start.
DWORD RunLine(const std::string& line, BOOL inherit = FALSE, DWORD* startError = nullptr) {
  // CreateProcessA takes its command line as a writable LPSTR, so a mutable copy of the line is
  // passed.
  std::string buffer = line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process)) {
    if (startError) *startError = GetLastError();
    // STILL_ACTIVE marks "did not start"; callers tell it from a real exit code by the error
    // written to startError.
    return STILL_ACTIVE;
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  // Once the process is signalled, its thread must already be signalled too, so a zero-timeout
  // wait is enough.
  EXPECT_EQ(WaitForSingleObject(process.hThread, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Cleared on a successful start, so a caller's error variable reads 0 rather than a stale value.
  if (startError) *startError = 0;
  return code;
}

// What the last stand-in run saw.
struct Seen {
  std::mutex lock;
  std::string image;
  std::vector<std::string> arguments;
  std::vector<HANDLE> inherited;
};

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    winplat::Programs().Register("Halvern.exe", [this](ProgramContext& context) -> DWORD {
      std::lock_guard<std::mutex> guard(m_seen.lock);
      m_seen.image = context.image;
      m_seen.arguments = context.arguments;
      m_seen.inherited = context.inherited;
      return 7;
    });
  }
  std::string Host(const std::string& relative) { return m_machine.Root() + "/drive_c/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) {
    // Parent folders are made first, so a nested path such as T/notes.exe can be written on a
    // fresh machine.
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  FreshMachine m_machine;
  Seen m_seen;
};

TEST_F(Programs, TheLineNamesTheProgram) {
  Write("T/notes.exe", "not a program");
  Write("T/Halvern.exe", "placeholder");
  // kind*.exe is mapped to a registered kind that exits with 3. unknown.exe is mapped to a kind
  // never registered, which the case table expects to fail with ERROR_BAD_EXE_FORMAT.
  winplat::RegisterProgramKind("test-kind", [](ProgramContext&) -> DWORD { return 3; });
  winplat::Programs().Set("programs", "kind*.exe", "test-kind");
  winplat::Programs().Set("programs", "unknown.exe", "no-such-kind");
  struct Case {
    std::string line;
    DWORD code;  // STILL_ACTIVE: did not start, with `error`
    DWORD error;
    std::string image;
  } cases[] = {
      {"C:\\Program Files\\T x\\Halvern.exe -install", 7, 0, "C:\\Program Files\\T x\\Halvern.exe"},
      {"\"C:\\Program Files\\T x\\Halvern.exe\" -install", 7, 0, "C:\\Program Files\\T x\\Halvern.exe"},
      {"c:\\T\\HALVERN a", 7, 0, "C:\\T\\HALVERN.exe"},
      {"C:\\T\\kind1 x", 3, 0, ""},
      {"C:\\T\\notes.exe", STILL_ACTIVE, ERROR_BAD_EXE_FORMAT, ""},
      {"C:\\T\\unknown.exe", STILL_ACTIVE, ERROR_BAD_EXE_FORMAT, ""},
      {"C:\\T\\missing.exe", STILL_ACTIVE, ERROR_FILE_NOT_FOUND, ""},
      {"C:\\nowhere\\missing.exe -x", STILL_ACTIVE, ERROR_PATH_NOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    m_seen.image.clear();
    DWORD error = 0;
    EXPECT_EQ(RunLine(c.line, FALSE, &error), c.code) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
    std::lock_guard<std::mutex> guard(m_seen.lock);
    EXPECT_EQ(m_seen.image, c.image) << c.line;
  }
  RunLine("C:\\Program Files\\T x\\Halvern.exe -install");
  EXPECT_EQ(m_seen.arguments, (std::vector<std::string>{"C:\\Program", "Files\\T", "x\\Halvern.exe", "-install"}));

  // Blank by blank: a file "C:\Program.exe" takes the unquoted line; quotes keep it whole.
  Write("Program.exe", "a text file in the way");
  DWORD error = 0;
  // With C:\Program.exe present, the first candidate of the unquoted line ("C:\Program") matches
  // that file. Since it is not a program, the start fails with ERROR_BAD_EXE_FORMAT instead of
  // trying the longer candidates.
  EXPECT_EQ(RunLine("C:\\Program Files\\T x\\Halvern.exe -install", FALSE, &error), STILL_ACTIVE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(RunLine("\"C:\\Program Files\\T x\\Halvern.exe\" -install"), 7u);

  char bad[] = "C:\\T\\Halvern.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The creation flag 0x10 is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(CreateProcessA(nullptr, bad, nullptr, nullptr, FALSE, 0x10, nullptr, nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(
      CreateProcessA("C:\\T\\Halvern.exe", bad, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  winplat::Faults().Add("CreateProcessA", ERROR_NOT_ENOUGH_MEMORY, 1, "halvern");
  EXPECT_FALSE(CreateProcessA(nullptr, bad, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(Programs, ExitCodesWaitsAndTheTranscript) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A terminated stand-in's thread runs on: it owns what it reads, and the test ends
  // only once its body has returned.
  struct Body {
    std::mutex lock;
    std::condition_variable returned;
    DWORD code = 0;
    int returns = 0;
  };
  auto body = std::make_shared<Body>();
  // Matches waiter.exe: it blocks on go, counts its return under the lock and exits with whatever
  // code the loop last set.
  winplat::Programs().Register("wait*.exe", [go, body](ProgramContext&) -> DWORD {
    WaitForSingleObject(go, INFINITE);
    std::lock_guard<std::mutex> guard(body->lock);
    ++body->returns;
    body->returned.notify_all();
    return body->code;
  });
  // The codes include 259, equal to STILL_ACTIVE, and 0xC0000005, each of which must come back
  // unchanged from GetExitCodeProcess.
  const DWORD exits[] = {0u, 259u, 300u, 0xC0000005u};
  for (DWORD exit : exits) {
    {
      std::lock_guard<std::mutex> guard(body->lock);
      body->code = exit;
    }
    ResetEvent(go);
    char line[] = "C:\\T\\waiter.exe now";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup, &process));
    DWORD now = 0;
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &now));
    EXPECT_EQ(now, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10), WAIT_TIMEOUT);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &now));
    EXPECT_EQ(now, exit);
    // Terminating a process that has already ended fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(TerminateProcess(process.hProcess, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  auto starts = winplat::Transcript().Texts("ProcessStart");
  ASSERT_FALSE(starts.empty());
  // A transcript start entry gives the inherit and detached flags, then the line. The last run
  // passed TRUE and DETACHED_PROCESS, and its exit entry shows 0xC0000005 in hex.
  EXPECT_EQ(starts.back(), "inherit=1 detached=1 C:\\T\\waiter.exe now");
  EXPECT_EQ(winplat::Transcript().Texts("ProcessExit").back(), "0xC0000005 C:\\T\\waiter.exe now");

  // A stand-in that never ends: TerminateProcess gives its code.
  ResetEvent(go);
  char line[] = "C:\\T\\waiter.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  EXPECT_TRUE(TerminateProcess(process.hProcess, 9));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_OBJECT_0);
  DWORD now = 0;
  GetExitCodeProcess(process.hProcess, &now);
  EXPECT_EQ(now, 9u);
  SetEvent(go);
  {
    std::unique_lock<std::mutex> guard(body->lock);
    EXPECT_TRUE(body->returned.wait_for(guard, std::chrono::seconds(120),
                                        [&] { return body->returns == static_cast<int>(std::size(exits)) + 1; }));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(go);
  // Once the handle is closed, it is refused with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(GetExitCodeProcess(go, &now));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A host child's exit status keeps its low 8 bits (300 & 0xFF = 44). A child killed by a signal
// gives 128 plus the signal number: SIGTERM 15 gives 143 and SIGKILL 9 gives 137.
TEST_F(Programs, LinuxChildrenGiveTheLow8BitsOrTheSignal) {
  struct Case {
    const char* name;
    std::string script;
    bool executable;
    DWORD code;  // STILL_ACTIVE: did not start, with `error`
    DWORD error;
  } cases[] = {
      {"zero", "#!/bin/sh\nexit 0\n", true, 0, 0},
      {"300", "#!/bin/sh\nexit 300\n", true, 44, 0},
      {"sigterm", "#!/bin/sh\nkill -TERM $$\n", true, 143, 0},
      {"sigkill", "#!/bin/sh\nkill -KILL $$\n", true, 137, 0},
      {"unmarked", "#!/bin/sh\nexit 5\n", false, 5, 0},  // an installed file: given its execute bit
  };
  for (const Case& c : cases) {
    const std::string relative = std::string("T/") + c.name + ".exe";
    Write(relative, c.script);
    std::filesystem::permissions(
        Host(relative), c.executable ? std::filesystem::perms::owner_all
                                     : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    DWORD error = 0;
    EXPECT_EQ(RunLine(std::string("C:\\T\\") + c.name, FALSE, &error), c.code) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }

  // TerminateProcess ends a child that runs on, with the code it gives.
  Write("T/sleeper.exe", "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(Host("T/sleeper.exe"), std::filesystem::perms::owner_all);
  char line[] = "C:\\T\\sleeper.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // TerminateProcess ends the sleeping child with the code it is given. A second call then fails,
  // since the child has already ended.
  EXPECT_TRUE(TerminateProcess(process.hProcess, 9));
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_FALSE(TerminateProcess(process.hProcess, 1));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// A running program's file, as on Windows: it may be read and renamed, not deleted,
// written or replaced, whoever runs it: a stand-in, a Linux child, this program itself.
TEST_F(Programs, ARunningProgramsFile) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  winplat::Programs().Register("wait*.exe", [go](ProgramContext&) -> DWORD {
    WaitForSingleObject(go, INFINITE);
    return 0;
  });
  Write("T/waiter.exe", "a stand-in plays it");
  // The shell opens its script by name: the file is renamed only once it has begun.
  const std::string started = Host("T/sleeper.started");
  // The script writes its marker before exec, so the marker's presence shows the shell has already
  // opened the script by name.
  Write("T/sleeper.exe", "#!/bin/sh\n: > " + qtest::Quote(started) + "\nexec sleep 60\n");
  Write("T/self.exe", "this program");
  Write("T/other.exe", "another file");
  struct Running {
    const char* file;
    std::function<void()> end;
    HANDLE process;  // ended by `end`; null for this program
  };
  PROCESS_INFORMATION waiter{}, sleeper{};
  auto start = [](std::string line, PROCESS_INFORMATION& process) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
  };
  start("C:\\T\\waiter.exe", waiter);
  start("C:\\T\\sleeper.exe", sleeper);
  // Polls for at most 3000 × 10 ms = 30 s, so the rename below happens only after the shell has
  // opened its script.
  for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(started));
  // This names C:\T\self.exe as this program's own file; that case's end unsets it, which ends its
  // "running" state.
  setenv("WINPLAT_MODULE_PATH", "C:\\T\\self.exe", 1);
  const Running cases[] = {
      {"waiter.exe", [&] { SetEvent(go); }, waiter.hProcess},
      {"sleeper.exe", [&] { TerminateProcess(sleeper.hProcess, 1); }, sleeper.hProcess},
      {"self.exe", [] { unsetenv("WINPLAT_MODULE_PATH"); }, nullptr},
  };
  for (const Running& c : cases) {
    const std::string file = std::string("C:\\T\\") + c.file;
    EXPECT_FALSE(DeleteFileA(file.c_str())) << c.file;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.file;
    // Every way of opening the file for writing, whether existing, always created or truncated, is
    // refused with ERROR_SHARING_VIOLATION.
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
      EXPECT_EQ(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr), INVALID_HANDLE_VALUE)
          << c.file;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.file;
    }
    HANDLE read = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(read, INVALID_HANDLE_VALUE) << c.file;
    CloseHandle(read);
    EXPECT_FALSE(MoveFileExA("C:\\T\\other.exe", file.c_str(), MOVEFILE_REPLACE_EXISTING)) << c.file;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.file;
    // Renamed, it is still the running program's file; once the program ends it goes.
    ASSERT_TRUE(MoveFileExA(file.c_str(), "C:\\T\\renamed.exe", 0)) << c.file;
    // The new name is protected too, even when given in another letter case.
    EXPECT_FALSE(DeleteFileA("c:\\t\\RENAMED.EXE")) << c.file;
    c.end();
    if (c.process) {
      EXPECT_EQ(WaitForSingleObject(c.process, INFINITE), WAIT_OBJECT_0) << c.file;
    }
    // Only after the program has ended and been waited for can the renamed file be deleted.
    EXPECT_TRUE(DeleteFileA("C:\\T\\renamed.exe")) << c.file << ": " << GetLastError();
  }
  EXPECT_TRUE(DeleteFileA("C:\\T\\other.exe"));
  for (HANDLE h : {waiter.hProcess, sleeper.hProcess, go}) CloseHandle(h);
}

TEST_F(Programs, OnlyInheritableHandlesReachAndOnlyWhenInherited) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, 4, nullptr);
  HANDLE event = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
  HANDLE own = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(mapping && event && own);
  // Only the two handles made with inheritable attributes reach the child, in the order they were
  // made, and only when the start inherits; own never does.
  RunLine("C:\\T\\Halvern.exe", TRUE);
  EXPECT_EQ(m_seen.inherited, (std::vector<HANDLE>{mapping, event}));
  RunLine("C:\\T\\Halvern.exe", FALSE);
  EXPECT_TRUE(m_seen.inherited.empty());
  for (HANDLE h : {mapping, event, own}) CloseHandle(h);
}

TEST(Mappings, SharedMemory) {
  FreshMachine machine;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* write = static_cast<DWORD*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4));
  // A size of 0 maps the whole 4-byte mapping.
  auto* read = static_cast<const DWORD*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(write && read);
  *write = 13;
  CloseHandle(mapping);  // views outlive the handle
  EXPECT_EQ(*read, 13u);
  // The injected fault fails the first unmap only, with its error; the next call on the same view
  // succeeds.
  winplat::Faults().Add("UnmapViewOfFile", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(UnmapViewOfFile(write));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(UnmapViewOfFile(write));
  EXPECT_TRUE(UnmapViewOfFile(read));
  // A view already unmapped is refused with ERROR_INVALID_ADDRESS.
  EXPECT_FALSE(UnmapViewOfFile(read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));

  struct Case {
    HANDLE file;
    DWORD protect, size;
    const char* name;
  } refused[] = {
      {nullptr, PAGE_READWRITE, 4, nullptr},
      {INVALID_HANDLE_VALUE, 0x02, 4, nullptr},
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, nullptr},
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 4, "Named"},
  };
  // Each case is refused with ERROR_INVALID_PARAMETER: a null file handle, protection 0x02, a zero
  // size with no file, and a name.
  for (const Case& c : refused) {
    EXPECT_EQ(CreateFileMappingA(c.file, nullptr, c.protect, 0, c.size, c.name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, nullptr);
  // A view larger than the 4-byte mapping is refused.
  EXPECT_EQ(MapViewOfFile(small, FILE_MAP_READ, 0, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A handle that is not a mapping, here an event, is refused with ERROR_INVALID_HANDLE.
  EXPECT_EQ(MapViewOfFile(event, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(small);
  CloseHandle(event);
}

TEST(Waits, VirtualClockEndsFiniteWaitsAtOnce) {
  FreshMachine machine;
  // Sets a fixed starting time, so the clock differences below are exact.
  winplat::Clock().SetUnix(1000000000);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const uint64_t before = winplat::Clock().NowFileTime();
  // The event is unsignalled, so a 10-minute wait times out at once while the virtual clock moves
  // forward by the full wait: 600 × kFileTimePerSecond.
  EXPECT_EQ(WaitForSingleObject(event, 10 * 60 * 1000), WAIT_TIMEOUT);
  EXPECT_EQ(winplat::Clock().NowFileTime() - before, 10ull * 60 * winplat::kFileTimePerSecond);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 10 * 60 * 1000), WAIT_OBJECT_0);
  // A wait on a signalled event returns at once without moving the clock, so the difference is
  // still the first wait's 10 minutes.
  EXPECT_EQ(winplat::Clock().NowFileTime() - before, 10ull * 60 * winplat::kFileTimePerSecond);
  CloseHandle(event);
}

}  // namespace

}  // namespace process_start_test
