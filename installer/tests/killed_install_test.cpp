// A site install killed below a parent folder it made: once the user recovers as users
// do, by a restart or by installing again and then uninstalling, nothing of it is left,
// the parent included; a parent the user made stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/step_support.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace killed_install_test {

namespace {

const std::string kLine = " -installDir=C:\\Sites\\Halvern-lab -acceptEULA";
const std::string kEntry = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halvern-lab";

TEST(KilledInstall, RecoveredItLeavesNothing) {
  struct Case {
    const char* what;
    const char* call;  // killed before the first call of it that names `match`
    const char* match;
    bool restart;     // recovered by a restart, else by -force and the uninstaller
    bool userParent;  // C:\Sites was there before
  } cases[] = {
      {"before the site's folder, restarted", "CreateDirectoryA", "C:\\Sites\\Halvern-lab", true, false},
      {"before the site's folder, installed again", "CreateDirectoryA", "C:\\Sites\\Halvern-lab", false, false},
      {"writing the files, installed again", "CreateFileA", "\\Halvern.exe", false, false},
      {"writing the files, the user's parent", "CreateFileA", "\\Halvern.exe", false, true},
      {"before the site's folder, the user's parent restarted", "CreateDirectoryA", "C:\\Sites\\Halvern-lab", true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    if (c.userParent) {
      ASSERT_TRUE(CreateDirectoryA("C:\\Sites", nullptr));
    }
    const steptest::MachineBefore before;
    winplat::testing::KillPoints kills("kills");
    kills.At(c.call, c.match);
    ASSERT_EQ(runtest::RunInstaller(kLine).code, 0);
    winplat::Faults().Clear();
    ASSERT_FALSE(kills.Taken().empty());

    kills.Restore(0);
    winplat::Programs().UseDefaults();
    if (!c.restart) {
      const runtest::Run again = runtest::RunInstaller(kLine + " -force");
      ASSERT_EQ(again.code, 0) << again.out;
      EXPECT_EQ(killtest::RunEntry(kEntry), 0u);
    }
    winplat::testing::Reboot();
    EXPECT_THAT(runtest::Left(before), ::testing::IsEmpty());
  }
}

}  // namespace

}  // namespace killed_install_test
