// Deletion at the next start, on NT (the Session Manager's pending operations) and on
// Windows 98 (WININIT.INI), each judged by what the machine holds and by a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/reboot_delete.h"
#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/testing.h"

namespace reboot_delete_test {

namespace {

using winplat::testing::FreshMachine;

const char kSessionManager[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kPending[] = "PendingFileRenameOperations";

// A file of drive C: by its Windows path ("C:\a\b.txt"), made with its folders.
void MakeFile(const std::string& windowsPath) {
  std::string relative = windowsPath.substr(3);
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::filesystem::path host = winplat::RootFile("drive_c/" + relative);
  std::filesystem::create_directories(host.parent_path());
  qtest::WriteFile(host.string(), "x");
}

bool Exists(const std::string& windowsPath) {
  return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Multi(const std::vector<std::string>& strings) {
  std::string bytes;
  for (const std::string& s : strings) bytes += s + std::string(1, '\0');
  return bytes + std::string(1, '\0');
}

void SetPending(const std::vector<std::string>& strings) {
  const std::string bytes = Multi(strings);
  winplat::Registry().SetValue(kSessionManager, kPending, REG_MULTI_SZ, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

// The value's bytes; "(none)" when it is missing.
std::string Pending() {
  auto value = winplat::Registry().GetValue(kSessionManager, kPending);
  return value ? std::string(value->data.begin(), value->data.end()) : "(none)";
}

const std::string kFile = "C:\\Program Files\\Halvern-lab\\Halvern.exe";
const std::string kShortFile = "C:\\PROGRA~1\\HALVER~1\\Halvern.exe";
const std::string kUpperFile = "C:\\PROGRAM FILES\\HALVERN-LAB\\HALVERN.EXE";
const std::string kOther = "C:\\Program Files\\Halvern-lab\\orrindel.exe";

TEST(RebootDelete, NtSchedulesThroughMoveFileEx) {
  FreshMachine machine("xp-admin");
  MakeFile(kFile);
  MakeFile("C:\\Full\\kept.txt");
  EXPECT_TRUE(ScheduleDeleteOnReboot(kFile));
  EXPECT_TRUE(ScheduleDeleteOnReboot("C:\\Full"));
  EXPECT_EQ(Pending(), Multi({"\\??\\" + kFile, "", "\\??\\C:\\Full", ""}));
  machine.Reboot();
  EXPECT_FALSE(Exists(kFile));
  // A folder that still holds files survives the restart.
  EXPECT_TRUE(Exists("C:\\Full\\kept.txt"));
  EXPECT_EQ(Pending(), "(none)");

  // Only a user who may change the Session Manager's key can schedule.
  machine.SetCurrentUser("User");
  MakeFile(kFile);
  SetLastError(0);
  EXPECT_FALSE(ScheduleDeleteOnReboot(kFile));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(RebootDelete, NtClearsDeletionsOfThePathOnly) {
  const std::string deletion = "\\??\\" + kFile;
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> before;
    bool cleared;
    std::vector<std::string> after;  // the value's strings afterwards
  } cases[] = {
      {"a deletion before a rename",
       kFile,
       {deletion, "", "\\??\\C:\\a.txt", "!\\??\\C:\\b.txt"},
       true,
       {"\\??\\C:\\a.txt", "!\\??\\C:\\b.txt"}},
      {"every deletion, in short and upper-case forms",
       kFile,
       {deletion, "", "\\??\\" + kOther, "", "\\??\\" + kShortFile, "", "\\??\\" + kUpperFile, ""},
       true,
       {"\\??\\" + kOther, ""}},
      {"a source without the prefix", kFile, {kFile, ""}, true, {}},
      {"a rename of the same path",
       kFile,
       {deletion, "\\??\\C:\\renamed.exe"},
       false,
       {deletion, "\\??\\C:\\renamed.exe"}},
      {"another file", kOther, {deletion, ""}, false, {deletion, ""}},
      {"a path that does not exist",
       "C:\\missing.exe",
       {"\\??\\C:\\missing.exe", ""},
       false,
       {"\\??\\C:\\missing.exe", ""}},
      {"a lone string", kFile, {deletion}, false, {deletion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine("xp-admin");
    MakeFile(kFile);
    MakeFile(kOther);
    SetPending(c.before);
    EXPECT_EQ(ClearPendingDelete(c.path), c.cleared);
    // The last pair removed leaves an empty list, which a restart ignores.
    EXPECT_EQ(Pending(), c.after.empty() ? std::string(2, '\0') : Multi(c.after));
  }
  FreshMachine machine("xp-admin");
  MakeFile(kFile);
  EXPECT_FALSE(ClearPendingDelete(kFile));  // no value at all
  EXPECT_TRUE(ScheduleDeleteOnReboot(kFile));
  EXPECT_TRUE(ClearPendingDelete(kFile));
  machine.Reboot();
  EXPECT_TRUE(Exists(kFile));
}

// Another program's MoveFileExA while the installer takes its own entry off the list:
// the other's entry stays, and the restart deletes its file but not the installer's.
TEST(RebootDelete, AnotherProgramsEntryMadeMeanwhileStays) {
  FreshMachine machine("xp-admin");
  MakeFile(kFile);
  MakeFile(kOther);
  ASSERT_TRUE(ScheduleDeleteOnReboot(kFile));
  // At the second short name it asks for: the entries of the list it read.
  int calls = 0;
  winplat::Faults().OnCall("GetShortPathNameA", "", [&] {
    if (++calls < 2) return false;
    EXPECT_TRUE(MoveFileExA(kOther.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    return true;
  });
  EXPECT_TRUE(ClearPendingDelete(kFile));
  winplat::Faults().Clear();
  EXPECT_EQ(Pending(), Multi({"\\??\\" + kOther, ""}));
  machine.Reboot();
  EXPECT_TRUE(Exists(kFile));
  EXPECT_FALSE(Exists(kOther));
}

// WININIT.INI's [Rename] lines.
std::vector<std::string> RenameLines() {
  char block[32767];
  const DWORD length = GetPrivateProfileSectionA("Rename", block, sizeof block, "WININIT.INI");
  std::vector<std::string> lines;
  for (DWORD at = 0; at < length; at += static_cast<DWORD>(lines.back().size()) + 1) lines.emplace_back(block + at);
  return lines;
}

void SetRenameLines(const std::vector<std::string>& lines) {
  WritePrivateProfileStringA("Rename", nullptr, nullptr, "WININIT.INI");
  std::string block;
  for (const std::string& line : lines) block += line + std::string(1, '\0');
  block += std::string(1, '\0');
  ASSERT_TRUE(WritePrivateProfileSectionA("Rename", block.c_str(), "WININIT.INI"));
}

// The OS version is read once per process: Windows 98 runs in a process of its own.
CHILD_TEST(RebootDelete9x, Cases) {
  FreshMachine machine("win98");
  MakeFile(kFile);
  const std::string entry = "NUL=" + kShortFile;

  EXPECT_TRUE(ScheduleDeleteOnReboot(kFile));
  EXPECT_TRUE(ScheduleDeleteOnReboot(kFile));
  EXPECT_EQ(RenameLines(), (std::vector<std::string>{entry}));
  machine.Reboot();
  EXPECT_FALSE(Exists(kFile));

  // Every line of the entry goes, in any case; other lines stay.
  MakeFile(kFile);
  SetRenameLines({entry, "C:\\NEW.TXT=C:\\OLD.TXT", "nul=c:\\progra~1\\halver~1\\halvern.exe"});
  EXPECT_TRUE(ClearPendingDelete(kFile));
  EXPECT_EQ(RenameLines(), (std::vector<std::string>{"C:\\NEW.TXT=C:\\OLD.TXT"}));
  EXPECT_FALSE(ClearPendingDelete(kFile));
  EXPECT_FALSE(ClearPendingDelete("C:\\missing.exe"));
  EXPECT_FALSE(ScheduleDeleteOnReboot("C:\\missing.exe"));

  // The section is one block below 32,767 bytes: lines, each with its zero, then the
  // entry and its zero, then the block's final zero.
  const size_t room = 32767 - (entry.size() + 1);
  for (size_t filler : {room - 1, room}) {
    SCOPED_TRACE(filler);
    const std::string line = "C:\\T=C:\\" + std::string(filler - 1 - 8, 'F');
    SetRenameLines({line});
    SetLastError(0);
    const bool fits = filler < room;
    EXPECT_EQ(ScheduleDeleteOnReboot(kFile), fits);
    EXPECT_EQ(RenameLines().size(), fits ? 2u : 1u);
    if (!fits) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    }
  }
}

// WININIT.INI's text.
std::string WininitText() {
  return qtest::FileText(winplat::MapToHost(winplat::WindowsFolder() + u"\\WININIT.INI").path);
}

// The list is replaced in one write: a write that fails (as a program killed in it
// would) leaves the other programs' lines as they were, and one that succeeds leaves
// one [Rename] among the file's other sections.
CHILD_TEST(RebootDelete9x, AFailedWriteKeepsTheOtherLines) {
  FreshMachine machine("win98");
  MakeFile(kFile);
  const std::vector<std::string> others = {"C:\\NEW.TXT=C:\\OLD.TXT", "NUL=C:\\OTHER.TMP"};
  ASSERT_TRUE(WritePrivateProfileStringA("Before", "a", "1", "WININIT.INI"));
  SetRenameLines(others);
  ASSERT_TRUE(WritePrivateProfileStringA("After", "b", "2", "WININIT.INI"));
  const std::string entry = "NUL=" + kShortFile;
  struct Case {
    const char* name;
    std::function<bool()> change;
    std::vector<std::string> done;  // the lines once it succeeded
  } cases[] = {
      {"a deletion scheduled", [] { return ScheduleDeleteOnReboot(kFile); }, {others[0], others[1], entry}},
      {"a deletion taken back", [] { return ClearPendingDelete(kFile); }, others},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = RenameLines();
    winplat::Faults().Add("WritePrivateProfileSectionA", ERROR_DISK_FULL, 1, "WININIT");
    EXPECT_FALSE(c.change());
    winplat::Faults().Clear();
    EXPECT_EQ(RenameLines(), before);
    EXPECT_TRUE(c.change());
    EXPECT_EQ(RenameLines(), c.done);
    const std::string text = WininitText();
    EXPECT_EQ(text.find("[Rename]"), text.rfind("[Rename]")) << text;
    EXPECT_NE(text.find("[Before]"), std::string::npos) << text;
    EXPECT_NE(text.find("[After]"), std::string::npos) << text;
  }
}

TEST(RebootDelete, Windows98KeepsWininitIni) {
  for (const char* name : {"RebootDelete9x.Cases", "RebootDelete9x.AFailedWriteKeepsTheOtherLines"}) {
    EXPECT_EQ(qtest::RunChild(name, "win98"), 0) << name;
  }
}

}  // namespace

}  // namespace reboot_delete_test
