// The client's uninstaller, run from the entry an installation left, killed before each
// of its changes: running it again and restarting leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "installer/client/trevalane_installer.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/step_support.h"
#include "winplat/testing.h"

namespace trevalane_uninstall_test {

namespace {

TEST(TrevalaneUninstall, KilledAtEveryChange) {
  winplat::testing::FreshMachine machine;
  machine.SetProfileValue("drives", "host", "none");
  const steptest::MachineBefore before;
  const unsigned changes = killtest::UninstallKilledAtEveryChange(
      before,
      [] {
        std::u16string line = u"\"C:\\Setup\\TrevalaneInstaller.exe\" -installDir=C:\\T -acceptEULA";
        int code = -1;
        steptest::Caught([&] { code = TrevalaneInstallerRun(line.data()); });
        return code;
      },
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane",
      // The folder stays on the PATH: the uninstaller is not asked to take it off.
      [](const std::string& change) {
        return change == "key changed: HKLM [SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]";
      },
      [](unsigned kill) { return kill % 10 == 1; });
  // Eight files, seven links, two associations' keys, three folders, the deletions it
  // schedules, its entry, its move.
  EXPECT_GE(changes, 20u);
}

}  // namespace

}  // namespace trevalane_uninstall_test
