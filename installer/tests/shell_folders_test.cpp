// The special folders over the machines' profiles: the shell's answers, the registry's
// when the browser is older than 4.71.1712 or the shell has none, and the fallbacks.
// Windows and browser versions are read once per process: each case runs in a child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/shell_folders.h"
#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace shell_folders_test {

namespace {

using winplat::testing::FreshMachine;

// Machine-wide CurrentVersion key; the Explorer suffixes below are appended to it or to kHkcu.
const std::string kHklm = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const std::string kShellFolders = "\\Explorer\\Shell Folders";
const std::string kUserShellFolders = "\\Explorer\\User Shell Folders";
const std::string kHkcu = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion";
// Profile root of the XP, 2000 and 2003 machines; kNt4 is the NT 4.0 one.
const std::string kXp = "C:\\Documents and Settings\\";
const std::string kNt4 = "C:\\WINDOWS\\Profiles\\";

// Sets the browser version; the cases show that 4.71.1711 makes the folders come from the registry
// and 4.71.1712 from the shell.
void SetBrowser(const char* version) {
  winplat::Registry().SetString("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version", version);
}

void DeleteValue(const std::string& key, const std::string& name) {
  // The path is split into its hive and the key below it.
  const auto where = winplat::HiveOfPath(key);
  winplat::hive::DeleteValue(where->first, where->second, name);
}

// Values that tell the registry's answers apart from the shell's.
void MarkRegistry() {
  winplat::Registry().SetString(kHklm, "ProgramFilesDir", "D:\\Apps");
  winplat::Registry().SetString(kHkcu + kShellFolders, "Programs", "D:\\My Programs");
  winplat::Registry().SetString(kHklm + kShellFolders, "Common Programs", "D:\\All Programs");
  winplat::Registry().SetString(kHklm + kShellFolders, "Common Administrative Tools", "D:\\Tools");
}

void NoRegistryValues() {
  DeleteValue(kHklm, "ProgramFilesDir");
  DeleteValue(kHkcu + kShellFolders, "Programs");
  DeleteValue(kHkcu + kUserShellFolders, "Programs");
  DeleteValue(kHklm + kShellFolders, "Common Programs");
  DeleteValue(kHklm + kShellFolders, "Common Administrative Tools");
}

// The shell has no Administrative Tools, nor has the registry.
void NoAdminTools() {
  // Makes that shell call fail with ERROR_FILE_NOT_FOUND for the given argument.
  winplat::Faults().Add("SHGetSpecialFolderPathA", ERROR_FILE_NOT_FOUND, 0, "47");
  DeleteValue(kHklm + kShellFolders, "Common Administrative Tools");
}

// role picks the case in the child, profile is the machine it runs on, and setUp, when set, runs
// after the machine is made.
struct Case {
  const char* role;
  const char* profile;
  void (*setUp)();
  // Program Files, the user's Programs, the common Programs, Administrative Tools
  std::string folders[4];
};

const Case kCases[] = {
    {"shell",
     "xp-admin",
     MarkRegistry,
     {"C:\\Program Files", kXp + "Administrator\\Start Menu\\Programs", kXp + "All Users\\Start Menu\\Programs",
      kXp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
    {"shell from 4.71.1712",
     "xp-admin",
     [] {
       MarkRegistry();
       SetBrowser("4.71.1712");
     },
     {"C:\\Program Files", kXp + "Administrator\\Start Menu\\Programs", kXp + "All Users\\Start Menu\\Programs",
      kXp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
    {"registry below 4.71.1712",
     "xp-admin",
     [] {
       MarkRegistry();
       SetBrowser("4.71.1711");
     },
     {"D:\\Apps", "D:\\My Programs", "D:\\All Programs", "D:\\Tools"}},
    {"no shell, no registry",
     "xp-admin",
     [] {
       // Below the threshold with every value gone: Program Files falls back to C:\Program Files,
       // and the others are empty.
       SetBrowser("4.70.1300");
       NoRegistryValues();
     },
     {"C:\\Program Files", "", "", ""}},
    {"User Shell Folders, expanded",
     "xp-admin",
     [] {
       SetBrowser("4.70.1300");
       NoRegistryValues();
       const std::string text = "%USERPROFILE%\\Menu";
       winplat::Registry().SetValue(kHkcu + kUserShellFolders, "Programs", REG_EXPAND_SZ,
                                    std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1));
     },
     {"C:\\Program Files", kXp + "Administrator\\Menu", kXp + "Administrator\\Menu",
      kXp + "Administrator\\Menu\\Administrative Tools"}},
    {"empty values count",
     "xp-admin",
     [] {
       SetBrowser("4.70.1300");
       // Empty strings are taken as answers, not skipped, and Shell Folders wins over User Shell
       // Folders, so "D:\Not Used" never appears.
       winplat::Registry().SetString(kHklm, "ProgramFilesDir", "");
       winplat::Registry().SetString(kHkcu + kShellFolders, "Programs", "");
       winplat::Registry().SetString(kHkcu + kUserShellFolders, "Programs", "D:\\Not Used");
       winplat::Registry().SetString(kHklm + kShellFolders, "Common Programs", "");
       winplat::Registry().SetString(kHklm + kShellFolders, "Common Administrative Tools", "");
     },
     {"", "", "", ""}},
    {"NT 4.0 SP5, browser 4.70",
     "nt4-sp5-admin",
     nullptr,
     {"C:\\Program Files", kNt4 + "Administrator\\Start Menu\\Programs", kNt4 + "All Users\\Start Menu\\Programs",
      kNt4 + "All Users\\Start Menu\\Programs\\Administrative Tools (Common)"}},
    {"NT 4.0 SP6",
     "nt4-sp6-admin",
     nullptr,
     {"C:\\Program Files", kNt4 + "Administrator\\Start Menu\\Programs", kNt4 + "All Users\\Start Menu\\Programs",
      kNt4 + "All Users\\Start Menu\\Programs\\Administrative Tools (Common)"}},
    {"Windows 2000",
     "w2k-admin",
     NoAdminTools,
     {"C:\\Program Files", kXp + "Administrator\\Start Menu\\Programs", kXp + "All Users\\Start Menu\\Programs",
      kXp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
    {"Windows XP",
     "xp-admin",
     NoAdminTools,
     {"C:\\Program Files", kXp + "Administrator\\Start Menu\\Programs", kXp + "All Users\\Start Menu\\Programs",
      kXp + "All Users\\Start Menu\\Programs\\Administrative Tools"}},
    {"Windows 2003",
     "w2003-admin",
     NoAdminTools,
     {"C:\\Program Files", kXp + "Administrator\\Start Menu\\Programs", kXp + "All Users\\Start Menu\\Programs", ""}},
    {"Windows 98",
     "win98",
     nullptr,
     {"C:\\Program Files", "C:\\WINDOWS\\Start Menu\\Programs", "C:\\WINDOWS\\Start Menu\\Programs", ""}},
};

// Runs only the case whose role this child was started with; ran must be 1, so an unknown or
// duplicated role fails.
CHILD_TEST(SpecialFoldersChild, OneMachine) {
  int ran = 0;
  for (const Case& c : kCases) {
    if (qtest::ChildRole() != c.role) continue;
    ++ran;
    FreshMachine machine(c.profile);
    if (c.setUp) c.setUp();
    EXPECT_EQ(GetProgramFilesFolder(), c.folders[0]);
    EXPECT_EQ(GetUserProgramsFolder(), c.folders[1]);
    EXPECT_EQ(GetCommonProgramsFolder(), c.folders[2]);
    EXPECT_EQ(GetCommonAdminToolsFolder(), c.folders[3]);
  }
  EXPECT_EQ(ran, 1);
}

TEST(SpecialFolders, EachSourceInTurn) {
  // Each child makes a machine of its own: they run side by side.
  std::vector<pid_t> children;
  // All children start before any is waited on, so they run side by side.
  for (const Case& c : kCases) children.push_back(qtest::StartChild("SpecialFoldersChild.OneMachine", c.role));
  // An exit code of 0 means all of the child's expectations held; the index matches kCases, which
  // names the failing role.
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(qtest::WaitChild(children[i]), 0) << kCases[i].role;
}

// The desktop folders: the user's, the common one.
struct DesktopCase {
  const char* role;
  const char* profile;
  void (*setUp)();
  std::string user, common;
};

const DesktopCase kDesktopCases[] = {
    {"desktop: shell", "xp-admin", nullptr, kXp + "Administrator\\Desktop", kXp + "All Users\\Desktop"},
    {"desktop: registry below 4.71.1712", "xp-admin",
     [] {
       SetBrowser("4.71.1711");
       winplat::Registry().SetString(kHkcu + kShellFolders, "Desktop", "D:\\Desk");
       winplat::Registry().SetString(kHklm + kShellFolders, "Common Desktop", "D:\\All Desk");
     },
     "D:\\Desk", "D:\\All Desk"},
    {"desktop: User Shell Folders, common falls back", "xp-admin",
     [] {
       SetBrowser("4.70.1300");
       DeleteValue(kHkcu + kShellFolders, "Desktop");
       DeleteValue(kHklm + kShellFolders, "Common Desktop");
       winplat::Registry().SetString(kHkcu + kUserShellFolders, "Desktop", "D:\\Mine");
     },
     "D:\\Mine", "D:\\Mine"},
    {"desktop: none", "xp-admin",
     [] {
       SetBrowser("4.70.1300");
       DeleteValue(kHkcu + kShellFolders, "Desktop");
       DeleteValue(kHklm + kShellFolders, "Common Desktop");
     },
     "", ""},
    {"desktop: Windows 98", "win98", nullptr, "C:\\WINDOWS\\Desktop", "C:\\WINDOWS\\Desktop"},
};

CHILD_TEST(SpecialFoldersChild, OneDesktop) {
  int ran = 0;
  for (const DesktopCase& c : kDesktopCases) {
    if (qtest::ChildRole() != c.role) continue;
    ++ran;
    FreshMachine machine(c.profile);
    if (c.setUp) c.setUp();
    EXPECT_EQ(GetUserDesktopFolder(), c.user);
    EXPECT_EQ(GetCommonDesktopFolder(), c.common);
  }
  EXPECT_EQ(ran, 1);
}

TEST(SpecialFolders, DesktopsFromEachSource) {
  std::vector<pid_t> children;
  for (const DesktopCase& c : kDesktopCases)
    children.push_back(qtest::StartChild("SpecialFoldersChild.OneDesktop", c.role));
  for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(qtest::WaitChild(children[i]), 0) << kDesktopCases[i].role;
}

TEST(SpecialFolders, TheShellMakesAMissingFolder) {
  FreshMachine machine;
  const std::string programs = kXp + "Administrator\\Start Menu\\Programs";
  // The folder exists on a fresh XP machine; removing it lets the test check that the query makes
  // it again.
  ASSERT_TRUE(RemoveDirectoryA(programs.c_str()));
  EXPECT_EQ(GetUserProgramsFolder(), programs);
  // The folder exists again after the query.
  EXPECT_NE(GetFileAttributesA(programs.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

}  // namespace shell_folders_test
