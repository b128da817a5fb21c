// The PATH edit: the list and AUTOEXEC.BAT rules as tables, then the registry forms on
// Windows XP and the batch-file form on Windows 98 (in a child: the Windows version is
// read once per process), and the client started when done.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/client/path_edit.h"
#include "installer/install_options.h"
#include "testing/child_case.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/registry.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace path_edit_test {

namespace {

using winplat::testing::FreshMachine;

// The machine-wide PATH value's key; kUserKey holds the per-user one.
const std::string kMachineKey = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::string kUserKey = "HKCU\\Environment";
// The machine PATH the xp-admin profile starts with, as the rows that expect it unchanged show.
const std::string kSeedPath = "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";

// PathListHolds splits the value on ';', skips empty entries and compares each entry whole, with
// ASCII letters matched in either case. It does not trim blanks, drop a trailing backslash or
// expand %variables%.
TEST(PathList, EntriesMatchWholeAndIgnoringCase) {
  struct Case {
    std::string value, folder;
    bool holds;
  } cases[] = {
      {"C:\\WINNT\\system32;C:\\Prog\\T", "c:\\prog\\t", true},
      {"C:\\Prog\\T ;D:\\X", "C:\\Prog\\T", false},  // no trimming
      {"C:\\Prog\\T\\", "C:\\Prog\\T", false},       // a trailing backslash counts
      {"%ProgramFiles%\\T", "C:\\Program Files\\T", false},
      {"", "C:\\T", false},
      {";;C:\\T;", "C:\\T", true},
      {"C:\\T\xC9", "c:\\t\xE9", false},  // ASCII letters only
  };
  for (const Case& c : cases) EXPECT_EQ(PathListHolds(c.value, c.folder), c.holds) << c.value;
  // AppendPathEntry adds a ';' only when the value is not empty and keeps what is already there,
  // so "C:\A;" becomes "C:\A;;C:\T".
  EXPECT_EQ(AppendPathEntry("", "C:\\T"), "C:\\T");
  EXPECT_EQ(AppendPathEntry("C:\\A", "C:\\T"), "C:\\A;C:\\T");
  EXPECT_EQ(AppendPathEntry("C:\\A;", "C:\\T"), "C:\\A;;C:\\T");
}

// From the rows: the registry form refuses ';', '%' and control bytes such as tab and 0x7F, while
// the batch form also refuses '&' but lets ';' through. Both accept bytes at 0x80 and above.
TEST(PathList, FoldersThatWouldChangeOtherEntriesAreRefused) {
  struct Case {
    std::string folder;
    bool list, batch;
  } cases[] = {
      {"C:\\Program Files\\Quarvel Trevalane", true, true},
      {"C:\\A;D:\\Evil", false, true},
      {"C:\\%WINDIR%", false, false},
      {"C:\\A&B", true, false},
      {"C:\\A\tB", false, false},
      {"C:\\A\x7F", false, false},
      {"C:\\Caf\xE9", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainPathEntry(c.folder), c.list) << c.folder;
    EXPECT_EQ(IsPlainBatchEntry(c.folder), c.batch) << c.folder;
  }
}

// AutoexecHasFolder follows the PATH lines in order: a line needs '='; leading blanks, blanks
// around '=' and quotes are ignored, and case does not matter. A later plain assignment or an
// empty "PATH=" drops what came before, while "%PATH%;..." extends it. Lines may end in LF alone,
// and "SET PATH" lines are not read.
TEST(Autoexec, PathLinesThatAlreadyNameTheFolder) {
  const std::string folder = "C:\\Program Files\\T";
  const std::string shortForm = "C:\\PROGRA~1\\T";
  struct Case {
    const char* what;
    std::string text;
    bool found;
  } cases[] = {
      {"empty", "", false},
      {"no equals sign", "PATH C:\\DOS\r\n", false},
      {"the folder", "@ECHO OFF\r\nPATH=C:\\DOS;c:\\program files\\t\r\n", true},
      {"later plain assignment", "PATH=C:\\PROGRA~1\\T\r\nPATH=C:\\DOS\r\n", false},
      {"later extension", "PATH=C:\\PROGRA~1\\T\r\nPATH=%PATH%;C:\\DOS\r\n", true},
      {"later extension, any case", "PATH=C:\\PROGRA~1\\T\r\npath=%path%;C:\\DOS\r\n", true},
      {"quoted short form", "PATH=\"C:\\PROGRA~1\\T\"\r\n", true},
      {"blanks around", "  \tPath =  C:\\PROGRA~1\\T  \r\n", true},
      {"blank after equals", "PATH= C:\\PROGRA~1\\T\r\n", true},
      {"SET PATH", "SET PATH=C:\\PROGRA~1\\T\r\n", false},
      {"equals sign last", "PATH=C:\\PROGRA~1\\T\r\nPATH=\r\n", false},
      {"PATHEXT counts as a PATH line", "PATHX=C:\\PROGRA~1\\T\r\n", true},
      {"extension first", "PATH=%PATH%;C:\\PROGRA~1\\T\nPATH C:\\X\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(AutoexecHasFolder(c.text, folder, shortForm), c.found) << c.what;
  // The line is framed by CRLF on both sides, so it starts on a line of its own even after a last
  // line without an ending.
  EXPECT_EQ(AutoexecPathLine(shortForm), "\r\nPATH=%PATH%;C:\\PROGRA~1\\T\r\n");
}

// Stores the text with its terminating zero under the key's PATH value, as REG_EXPAND_SZ unless
// another type is given.
void SetPath(const std::string& key, const std::string& text, DWORD type = REG_EXPAND_SZ) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  bytes.push_back(0);
  winplat::Registry().SetValue(key, "PATH", type, bytes);
}

struct RegistryCase {
  const char* what;
  const char* profile;
  std::string folder;
  bool allUsers;
  void (*setUp)();
  // Expected text after the call; nullopt means the value must keep its exact bytes, or stay
  // absent.
  std::optional<std::string> machine, user;  // afterwards, as text; nullopt: no value
  // How many environment-change broadcasts the call must send.
  size_t broadcasts;
};

// The rows show the fallbacks: when the machine PATH cannot be written (an access-denied fault, or
// a plain user) or does not hold text (a DWORD), the folder goes to the user's PATH instead. A
// user PATH of another type, two failed writes, or a folder with ';' or '%' leave everything as it
// was with no broadcast.
const RegistryCase kRegistryCases[] = {
    {"all users", "xp-admin", "C:\\T", true, nullptr, kSeedPath + ";C:\\T", std::nullopt, 1},
    {"all users, already there", "xp-admin", "c:\\prog\\t", true,
     [] { SetPath(kMachineKey, "C:\\WINNT\\system32;C:\\Prog\\T"); }, "C:\\WINNT\\system32;C:\\Prog\\T", std::nullopt,
     0},
    {"per user, on the machine PATH", "xp-admin", "c:\\prog\\t", false,
     [] { SetPath(kMachineKey, "C:\\WINNT\\system32;C:\\Prog\\T"); }, "C:\\WINNT\\system32;C:\\Prog\\T", std::nullopt,
     0},
    {"per user, no user PATH", "xp-admin", "C:\\T", false, nullptr, kSeedPath, "C:\\T", 1},
    {"per user, empty user PATH", "xp-admin", "C:\\T", false, [] { SetPath(kUserKey, ""); }, kSeedPath, "C:\\T", 1},
    {"per user, already in the user's", "xp-admin", "C:\\T", false, [] { SetPath(kUserKey, "D:\\X;c:\\t"); }, kSeedPath,
     "D:\\X;c:\\t", 0},
    {"machine PATH ending in ;", "xp-admin", "C:\\T", true, [] { SetPath(kMachineKey, "C:\\A;"); }, "C:\\A;;C:\\T",
     std::nullopt, 1},
    {"machine PATH missing", "xp-admin", "C:\\T", true,
     [] {
       // Removes PATH straight from the machine hive, so the result is the folder alone with no
       // separator.
       const auto where = winplat::HiveOfPath(kMachineKey);
       winplat::hive::DeleteValue(where->first, where->second, "PATH");
     },
     "C:\\T", std::nullopt, 1},
    {"machine write fails: the user's instead", "xp-admin", "C:\\T", true,
     [] { winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 1); }, kSeedPath, "C:\\T", 1},
    {"plain user, all users: the user's", "xp-user", "C:\\T", true, nullptr, kSeedPath, "C:\\T", 1},
    {"machine PATH unreadable: the user's", "xp-admin", "C:\\T", true,
     [] { winplat::Registry().SetDword(kMachineKey, "PATH", 1); }, std::nullopt, "C:\\T", 1},
    {"user PATH of another type: nothing", "xp-admin", "C:\\T", false,
     [] { winplat::Registry().SetDword(kUserKey, "PATH", 1); }, kSeedPath, std::nullopt, 0},
    {"both writes fail", "xp-admin", "C:\\T", true,
     [] { winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 2); }, kSeedPath, std::nullopt, 0},
    {"a folder with ;", "xp-admin", "C:\\T;D:\\X", true, nullptr, kSeedPath, std::nullopt, 0},
    {"a folder with %", "xp-admin", "C:\\%TEMP%", false, nullptr, kSeedPath, std::nullopt, 0},
};

// Each row gets a fresh machine, so fault counts and values do not carry over between rows.
TEST(RegistryPath, EachCase) {
  for (const RegistryCase& c : kRegistryCases) {
    FreshMachine machine(c.profile);
    if (c.setUp) c.setUp();
    // Snapshots taken after setUp, so rows that expect no change compare against the set-up
    // values.
    const auto machineBefore = winplat::Registry().GetValue(kMachineKey, "PATH");
    const auto userBefore = winplat::Registry().GetValue(kUserKey, "PATH");
    AddInstallDirToPath(c.folder, c.allUsers);
    const auto machineAfter = winplat::Registry().GetValue(kMachineKey, "PATH");
    const auto userAfter = winplat::Registry().GetValue(kUserKey, "PATH");
    // Reads a value as text only when it is REG_EXPAND_SZ ending in a zero byte, so a write of
    // another type or without the terminator fails the comparison.
    auto text = [](const std::optional<winplat::HiveValue>& v) -> std::optional<std::string> {
      if (!v || v->type != REG_EXPAND_SZ || v->data.empty() || v->data.back() != 0) return std::nullopt;
      return std::string(v->data.begin(), v->data.end() - 1);
    };
    if (c.machine) {
      EXPECT_EQ(text(machineAfter), c.machine) << c.what;
    } else {
      // Left exactly as it was.
      ASSERT_EQ(machineAfter.has_value(), machineBefore.has_value()) << c.what;
      if (machineAfter) {
        EXPECT_EQ(machineAfter->data, machineBefore->data) << c.what;
      }
    }
    if (c.user) {
      EXPECT_EQ(text(userAfter), c.user) << c.what;
    } else {
      ASSERT_EQ(userAfter.has_value(), userBefore.has_value()) << c.what;
      if (userAfter) {
        EXPECT_EQ(userAfter->data, userBefore->data) << c.what;
      }
    }
    // Unchanged values keep their bytes and type.
    if (machineBefore && machineAfter && text(machineAfter) == text(machineBefore)) {
      EXPECT_EQ(machineAfter->type, machineBefore->type) << c.what;
    }
    const auto broadcasts = winplat::Transcript().Texts("Broadcast");
    EXPECT_EQ(broadcasts.size(), c.broadcasts) << c.what;
    // Each broadcast is WM_SETTINGCHANGE (0x001A) naming "Environment".
    for (const std::string& b : broadcasts) EXPECT_EQ(b, "0x001A 0 \"Environment\" 2000") << c.what;
  }
}

// Windows 98: the folder's short form on a PATH line of C:\AUTOEXEC.BAT.
struct BatchCase {
  const char* what;
  std::string folder;
  // nullopt means the machine has no AUTOEXEC.BAT before the call.
  std::optional<std::string> before;  // AUTOEXEC.BAT; nullopt: none
  // nullopt means the file must end up byte for byte as it was before.
  std::optional<std::string> after;   // nullopt: as before
};

const std::string kFolder = "C:\\Program Files\\Quarvel Trevalane";
// The CRLF-framed line AutoexecPathLine builds from the short form of kFolder.
const std::string kLine = "\r\nPATH=%PATH%;C:\\PROGRA~1\\QUARVE~1\r\n";

// "replaced later" has no line ending after "PATH=C:\DOS", so kLine's leading CRLF keeps the new
// line apart. "missing folder" has no short form to add, and the "&" row is refused by the batch
// rule, so both leave the file unchanged.
const BatchCase kBatchCases[] = {
    {"no file: made", kFolder, std::nullopt, kLine},
    {"a PATH line without =", kFolder, "PATH C:\\DOS\r\n", "PATH C:\\DOS\r\n" + kLine},
    {"already there, quoted", kFolder, "PATH=\"C:\\PROGRA~1\\QUARVE~1\"\r\n", std::nullopt},
    {"replaced later", kFolder, "PATH=C:\\PROGRA~1\\QUARVE~1\r\nPATH=C:\\DOS",
     "PATH=C:\\PROGRA~1\\QUARVE~1\r\nPATH=C:\\DOS" + kLine},
    {"missing folder", "C:\\Nowhere", "REM\r\n", std::nullopt},
    {"a short form with &", "C:\\A&B", "REM\r\n", std::nullopt},
};

// Turns a Windows path on the simulated machine into the host file that stands behind it, so the
// test can read and write AUTOEXEC.BAT directly.
std::string HostPath(const std::string& windowsPath) {
  return winplat::MapToHost(winplat::AnsiToWide(windowsPath.c_str())).path;
}

// Runs in a child because the Windows version is read only once per process and this machine is
// Windows 98.
CHILD_TEST(BatchPathChild, OneMachine) {
  int ran = 0;
  for (const BatchCase& c : kBatchCases) {
    if (qtest::ChildRole() != c.what) continue;
    ++ran;
    FreshMachine machine("win98");
    // Both folders are made so that short forms exist, which shows the "&" row is refused for its
    // character and not because the folder is missing.
    ASSERT_TRUE(CreateDirectoryA(kFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\A&B", nullptr));
    const std::string file = HostPath("C:\\AUTOEXEC.BAT");
    if (c.before) qtest::WriteFile(file, *c.before);
    AddInstallDirToPath(c.folder, true);
    if (c.after) {
      EXPECT_EQ(qtest::ReadFile(file), *c.after);
    } else if (c.before) {
      EXPECT_EQ(qtest::ReadFile(file), *c.before);
    }
    // No registry value and no broadcast on this platform.
    EXPECT_FALSE(winplat::Registry().GetValue(kUserKey, "PATH"));
    EXPECT_TRUE(winplat::Transcript().Texts("Broadcast").empty());
  }
  // Exactly one row matched this child's role.
  EXPECT_EQ(ran, 1);
}

TEST(BatchPath, EachCase) {
  std::vector<pid_t> children;
  // Starts all children first, then waits for each; the index ties child i to kBatchCases[i].
  for (const BatchCase& c : kBatchCases) children.push_back(qtest::StartChild("BatchPathChild.OneMachine", c.what));
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(qtest::WaitChild(children[i]), 0) << kBatchCases[i].what;
}

TEST(RunClient, StartsTheClientUnwaitedOrNotAtAll) {
  FreshMachine machine;
  // Registers a program for the client's file name so that a start can succeed and be recorded.
  winplat::Programs().Register("trevalane.exe", [](winplat::ProgramContext&) -> DWORD { return 0; });
  InstallOptions& options = InstallOptions::Global();
  // The install folder is global, so it is saved and restored at the end for later tests.
  const CodePageText saved = options.m_installDir;
  struct Case {
    std::string folder;
    bool starts;
  } cases[] = {
      {"C:\\T", true},
      {"C:\\" + std::string(260 - 3 - 14 - 2, 'a'), true},   // 260: fills the buffer
      {"C:\\" + std::string(261 - 3 - 14 - 2, 'a'), false},  // 261: no room for the zero
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CreateDirectoryA(c.folder.c_str(), nullptr)) << c.folder;
    qtest::WriteFile(HostPath(c.folder + "\\trevalane.exe"), "");
    // Clearing the transcript makes each row count only its own starts.
    winplat::Transcript().Clear();
    // The folder's bytes are read in the ANSI code page, matching the narrow path the expectation
    // prints.
    options.m_installDir = CodePageText(c.folder.data(), c.folder.size(), GetACP());
    RunClientProgram();
    const auto starts = winplat::Transcript().Texts("ProcessStart");
    if (c.starts) {
      ASSERT_EQ(starts.size(), 1u) << c.folder.size();
      EXPECT_EQ(starts[0], "inherit=0 detached=0 \"" + c.folder + "\\trevalane.exe\"");
    } else {
      EXPECT_TRUE(starts.empty()) << c.folder.size();
    }
  }
  options.m_installDir = saved;
}

}  // namespace

}  // namespace path_edit_test
