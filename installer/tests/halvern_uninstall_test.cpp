// The server's uninstaller, run as a program from the entry an installation left, killed
// before each of its changes: running it again and restarting leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/step_support.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace halvern_uninstall_test {

namespace {

// The uninstaller of a build's program: a launcher of the stand-in (the tests' own is
// the stand-in itself).
class LaunchedUninstaller {
 public:
  LaunchedUninstaller() : m_dir("resources") {
    std::filesystem::create_directories(m_dir.File("BINARY"));
    std::filesystem::copy_file(qtest::BuildFile("installer/main/uninstaller.zlib"), m_dir.File("BINARY/110"));
    setenv("WINPLAT_RESOURCE_DIR", m_dir.Path().c_str(), 1);
  }
  ~LaunchedUninstaller() { unsetenv("WINPLAT_RESOURCE_DIR"); }

 private:
  qtest::TempDir m_dir;
};

TEST(HalvernUninstall, KilledAtEveryChange) {
  const LaunchedUninstaller uninstaller;
  runtest::Machine machine;
  const steptest::MachineBefore before;
  const unsigned changes = killtest::UninstallKilledAtEveryChange(
      before, [] { return runtest::RunInstaller(runtest::kDefaultLine).code; }, runtest::kEntry,
      // The maker's key stays.
      [](const std::string& change) { return change == "key added: HKLM [SOFTWARE\\Quarvel]"; },
      [](unsigned kill) { return kill % 10 == 1; });
  // The server, the module, the association, five files, three links, five keys, two
  // folders, the deletions it schedules, its entry, its move.
  EXPECT_GE(changes, 20u);
}

// An uninstall that cannot unregister the in-process server (a full disk, the machine
// hive without its reserve) keeps the module and ends with 13; the next run unregisters
// it, then deletes it.
TEST(HalvernUninstall, AFailedUnregistrationKeepsTheModule) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  ASSERT_EQ(runtest::RunInstaller(runtest::kDefaultLine).code, 0);
  const std::string clsid = "HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}";
  const std::string module = "C:\\Program Files\\Quarvel Halvern\\HalvernCfgManip.dll";
  ASSERT_TRUE(winplat::Registry().Exists(clsid + "\\InprocServer32"));
  ASSERT_EQ(std::remove(winplat::RootFile("registry/HKLM.hive.reserve").c_str()), 0);
  winplat::Faults().LimitDiskRoom(0);
  EXPECT_EQ(killtest::RunEntry(runtest::kEntry), 13u);
  winplat::Faults().Clear();
  EXPECT_TRUE(steptest::Exists(module));
  EXPECT_EQ(killtest::RunEntry(runtest::kEntry), 0u);
  EXPECT_FALSE(winplat::Registry().Exists(clsid));
  EXPECT_FALSE(steptest::Exists(module));
}

}  // namespace

}  // namespace halvern_uninstall_test
