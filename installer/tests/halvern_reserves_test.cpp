// Installs and uninstalls of the server, the machine restarted after each: the reserves
// beside the machine's hive and the file-security store come back to their stores' sizes
// every time, never growing from one cycle to the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace halvern_reserves_test {

namespace {

off_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(HalvernReserves, StayTheSameOverInstallUninstallCycles) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  std::map<std::string, off_t> first;  // each reserve's size after the first cycle
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_EQ(runtest::RunInstaller(runtest::kDefaultLine).code, 0);
    ASSERT_EQ(killtest::RunEntry(runtest::kEntry), 0u);
    // The restart: what it carries out written, and no process left that keeps room
    // (the installer ran in this one).
    winplat::testing::Reboot();
    winplat::ResetInProcessState();
    for (const char* store : {"meta/fs.db", "registry/HKLM.hive"}) {
      const std::string file = winplat::RootFile(store);
      const off_t reserve = SizeOf(file + ".reserve");
      EXPECT_EQ(reserve, SizeOf(file)) << store;
      EXPECT_EQ(reserve, first.emplace(store, reserve).first->second) << store;
    }
  }
}

}  // namespace

}  // namespace halvern_reserves_test
