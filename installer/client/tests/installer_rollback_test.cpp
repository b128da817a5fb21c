// The client installer's failures: a fault at each step rolls the machine back, an
// earlier installation is removed first or stops the run, and a second installation
// replaces the first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "installer/client/trevalane_installer.h"
#include "installer/tests/step_support.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/registry.h"
#include "winplat/security.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace installer_rollback_test {

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using winplat::testing::FreshMachine;

const char kArguments[] = "-installDir=C:\\T -acceptEULA";
const std::string kEntry = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane";
const std::string kHsf = "HKLM\\SOFTWARE\\Classes\\.hsf";

struct Machine {
  Machine() : machine("xp-admin") { machine.SetProfileValue("drives", "host", "none"); }
  FreshMachine machine;
};

steptest::Outcome Install(const std::string& arguments) {
  const std::string line = "\"C:\\Setup\\TrevalaneInstaller.exe\" " + arguments;
  std::u16string wide = winplat::HostToWide(line);
  int code = -1;
  steptest::Outcome outcome = steptest::Caught([&] { code = TrevalaneInstallerRun(wide.data()); });
  outcome.exit = code;
  return outcome;
}

std::string Text(const std::string& key, const std::string& name) {
  const auto value = winplat::Registry().GetValue(key, name);
  if (!value) return "<missing>";
  std::string text(value->data.begin(), value->data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// A failing call at one step.
std::function<void()> Fault(const char* call, const char* match, DWORD code = ERROR_ACCESS_DENIED) {
  return [=] { winplat::Faults().Add(call, code, 1, match); };
}
// A key everybody is denied.
std::function<void()> LockedKey(const std::string& path) {
  return [=] {
    winplat::KeySecurity locked;
    locked.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    locked.dacl.push_back({ACCESS_DENIED_ACE_TYPE, 0, KEY_ALL_ACCESS, winplat::SidFromText("S-1-1-0")});
    ASSERT_TRUE(winplat::Registry().CreateKey(path, &locked));
  };
}

// What changed besides the ProgID trees an association wrote, which a rollback keeps
// (the uninstaller's -delRegKey options remove them).
std::vector<std::string> Changes(const steptest::MachineBefore& before) {
  std::vector<std::string> changes;
  for (const std::string& change : before.Diff())
    if (change.find("key added: HKLM [SOFTWARE\\Classes\\Quarvel.Trevalane.4.29.") != 0) changes.push_back(change);
  return changes;
}

TEST(TrevalaneRollback, AFaultAtEachStep) {
  struct Case {
    const char* step;
    std::function<void()> setup;
    int code;
  } cases[] = {
      {"installation folder", Fault("CreateDirectoryA", "C:\\T"), 102},
      {"component folder", Fault("CreateDirectoryA", "\\Tavrin-5.06"), 102},
      {"archive write", Fault("CreateFileA", "\\vantrope.exe"), 150},
      {"uninstaller file", Fault("CreateFileA", "\\uninst.exe"), 150},
      {"Start-menu folder", Fault("CreateDirectoryA", "\\Quarvel Trevalane"), 102},
      {"a link", Fault("IPersistFile::Save", "\\Keypair Manager.lnk", E_ACCESSDENIED), 105},
      {"the desktop link", Fault("IPersistFile::Save", "\\Desktop\\Trevalane.lnk", E_ACCESSDENIED), 105},
      {"profile association", LockedKey("HKLM\\SOFTWARE\\Classes\\.kpf"), 112},
      {"settings association", LockedKey(kHsf), 112},
      {"registration", Fault("RegSetValueExA", "DisplayName"), 113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Machine machine;
    c.setup();
    steptest::MachineBefore before;
    const steptest::Outcome outcome = Install(kArguments);
    EXPECT_EQ(outcome.exit, c.code) << outcome.printed;
    EXPECT_THAT(outcome.printed, ::testing::Not(HasSubstr("installation completed")));
    EXPECT_THAT(Changes(before), IsEmpty());
    EXPECT_THAT(winplat::Transcript().Texts("Broadcast"), IsEmpty());
  }
}

// Runs with ever more room, 1 KiB more each time from none, until the installation
// fits: each run that does not fit leaves the machine as it was, and its rollback fails
// nowhere.
TEST(TrevalaneRollback, AFillingDisk) {
  std::set<int> codes;
  for (uint64_t room = 0;; room += 1024) {
    SCOPED_TRACE(std::to_string(room) + " bytes free");
    Machine machine;
    steptest::MachineBefore before;
    winplat::Faults().LimitDiskRoom(room);
    const steptest::Outcome outcome = Install(kArguments);
    winplat::Faults().Clear();
    if (outcome.exit == 0) break;
    codes.insert(outcome.exit.value_or(-1));
    EXPECT_THAT(Changes(before), IsEmpty()) << outcome.printed;
    std::string rollback = outcome.printed.substr(std::min(outcome.printed.find("\nRollback"), outcome.printed.size()));
    rollback = rollback.substr(0, rollback.find("\nInstallation error: "));  // the run's own failure
    EXPECT_THAT(rollback, ::testing::Not(HasSubstr("failed"))) << outcome.printed;
    if (room > 64 * 1024) {
      ADD_FAILURE() << "no room is enough";
      break;
    }
  }
  // The disk filled up at the installation folder (its security of its own), a file of
  // the archive, a shortcut, an association and the registration.
  EXPECT_EQ(codes, (std::set<int>{102, 105, 112, 113, 150}));
}

TEST(TrevalaneRollback, DamagedArchive) {
  const std::string archive = qtest::ReadFile(qtest::BuildFile("installer/client/main/trevalane.lzma"));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", archive.substr(0, archive.size() / 2)},
      {"header only", archive.substr(0, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    qtest::TempDir resources("resources");
    std::filesystem::create_directories(resources.File("BINARY"));
    qtest::WriteFile(resources.File("BINARY/148"), c.bytes);
    setenv("WINPLAT_RESOURCE_DIR", resources.Path().c_str(), 1);
    steptest::MachineBefore before;
    const steptest::Outcome outcome = Install(kArguments);
    unsetenv("WINPLAT_RESOURCE_DIR");
    EXPECT_EQ(outcome.exit, 150);
    EXPECT_THAT(outcome.printed, HasSubstr("\nInstallation error: "));
    EXPECT_THAT(Changes(before), IsEmpty());
  }
}

TEST(TrevalaneRollback, NoRollbackKeepsEverything) {
  Machine machine;
  winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 1, "DisplayName");
  const steptest::Outcome outcome = Install(std::string(kArguments) + " -noRollback");
  EXPECT_EQ(outcome.exit, 113);
  EXPECT_THAT(outcome.printed, ::testing::Not(HasSubstr("Rollback")));
  EXPECT_TRUE(steptest::Exists("C:\\T\\trevalane.exe"));
  EXPECT_TRUE(steptest::Exists("C:\\T\\uninst.exe"));
  EXPECT_TRUE(steptest::Exists("C:\\Documents and Settings\\All Users\\Desktop\\Trevalane.lnk"));
  EXPECT_EQ(Text("HKLM\\SOFTWARE\\Classes\\.kpf", ""), "Quarvel.Trevalane.4.29.Profile");
}

// The server's default site owns ".hsf": the warning names it, a rollback gives it back.
TEST(TrevalaneRollback, TheServersSettingsAssociation) {
  Machine machine;
  winplat::Registry().CreateKey(kHsf);
  winplat::Registry().SetString(kHsf, "", "Quarvel.Halvern.4.28.Settings");
  steptest::MachineBefore before;
  winplat::Faults().Add("RegSetValueExA", ERROR_ACCESS_DENIED, 1, "DisplayName");
  const steptest::Outcome outcome = Install(kArguments);
  EXPECT_EQ(outcome.exit, 113);
  EXPECT_THAT(outcome.printed,
              HasSubstr("\nWarning: Replacing file association for extension '.hsf' currently associated with Quarvel "
                        "Halvern 4.28 Settings\n"));
  EXPECT_EQ(Text(kHsf, ""), "Quarvel.Halvern.4.28.Settings");
  EXPECT_THAT(Changes(before), IsEmpty());
}

// An earlier installation's entry; the in-process uninstaller answers `result`.
void Register(const std::string& version, const std::string& command, const std::string& result) {
  winplat::Programs().UseDefaults();
  winplat::Programs().Set("uninstaller", "result", result);
  winplat::Registry().CreateKey(kEntry);
  winplat::Registry().SetString(kEntry, "Version", version);
  winplat::Registry().SetString(kEntry, "UninstallString", command);
}

TEST(TrevalaneEarlierInstallation, Verdicts) {
  const std::string registered = "\"C:\\Old\\uninst.exe\" Trevalane ";
  const std::string handshake = " -unat -result=[0-9A-F]{8} -done=[0-9A-F]{8}";
  const std::string failed = "Uninstaller failed with error code 13: Uninstallation failed partally or completely";
  struct Case {
    const char* version;
    const char* result;
    const char* options;
    int code;
    std::string printed;  // a line printed
    std::string started;  // the pattern of the uninstaller's line
  } cases[] = {
      {"4.28", "13", "", 107, failed + " (use /Force flag to override uninstallation failure); aborting\n",
       R"("C:\\Old\\uninst\.exe" Trevalane )" + handshake},
      {"4.28", "13", " -force", 0, "Warning: " + failed + "\n", R"("C:\\Old\\uninst\.exe" Trevalane )" + handshake},
      {"4.1", "0", "", 0, "Uninstalling the existing Trevalane 4.1 installation\n",
       R"("C:\\Old\\uninst\.exe" Trevalane )" + handshake},
      {"4.06", "0", "", 0, "Uninstalling the existing Trevalane 4.06 installation\n",
       R"("[^"]*\\uninst-[0-9A-F]{8}\\uninst\.exe" Trevalane)" + handshake},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + c.options);
    Machine machine;
    Register(c.version, registered, c.result);
    const steptest::Outcome outcome = Install(kArguments + std::string(c.options));
    EXPECT_EQ(outcome.exit, c.code) << outcome.printed;
    EXPECT_THAT(outcome.printed, HasSubstr(c.printed));
    const auto started = winplat::Transcript().Texts("Program");
    ASSERT_FALSE(started.empty());
    EXPECT_TRUE(std::regex_match(started[0], std::regex(c.started))) << started[0];
    if (c.code != 0) {
      EXPECT_FALSE(steptest::Exists("C:\\T"));
    }
  }
}

TEST(TrevalaneEarlierInstallation, InstallingTwice) {
  Machine machine;
  winplat::Programs().UseDefaults();
  ASSERT_EQ(Install(kArguments).exit, 0);
  steptest::MachineBefore first;
  const steptest::Outcome second = Install(kArguments);
  ASSERT_EQ(second.exit, 0) << second.printed;
  EXPECT_THAT(second.printed, HasSubstr("Uninstalling the existing Trevalane 4.29 installation\n"));
  const auto started = winplat::Transcript().Texts("Program");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_THAT(started[0], ::testing::StartsWith("\"C:\\T\\uninst.exe\" Trevalane  -unat -result="));
  // A shortcut file holds its target's times, which the new copy changed; nothing else
  // differs once the next start has deleted the earlier uninstaller, which waited for it
  // in the temporary folder.
  const std::string temp = "C:\\Documents and Settings\\Administrator\\Local Settings\\Temp\\~un1.tmp";
  EXPECT_TRUE(steptest::Exists(temp));
  winplat::testing::Reboot();
  EXPECT_FALSE(steptest::Exists(temp));
  for (const std::string& change : first.Diff()) EXPECT_THAT(change, ::testing::MatchesRegex("file changed: .*\\.lnk"));
  const auto link = winplat::testing::ReadShortcut("C:\\Documents and Settings\\All Users\\Desktop\\Trevalane.lnk");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, "C:\\T\\trevalane.exe");
}

}  // namespace

}  // namespace installer_rollback_test
