// Sites and products side by side on one machine. Every site of the server registers the
// same in-process class: removing either of two sites leaves the class registered to
// the other's module, and a further site's failed install leaves it as it was. One
// product installed into the folder the other created: removing or repairing the one
// that created it keeps the folder, and ends well.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "installer/client/tests/both_products.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "testing/source_tree.h"
#include "winplat/programs.h"

namespace side_by_side_test {

namespace {

using bothtest::kClient;
using bothtest::kServer;
using bothtest::Machine;
using bothtest::Product;
using ::testing::HasSubstr;

const std::string kServerKey = "HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}\\InprocServer32";
const std::string kUninstall = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct Site {
  const char* name;
  std::string folder;
  std::string Module() const { return folder + "\\HalvernCfgManip.dll"; }
  std::string Entry() const { return kUninstall + name; }
};

const Site kDefaultSite{"Halvern", kServer.folder};
const Site kLabSite{"Halvern-lab", "C:\\Labs\\Halvern-lab"};

TEST(SideBySide, EitherSiteRemovedLeavesTheOthersClass) {
  const runtest::SmallPayload resources(qtest::BuildFile("installer/main/uninstaller.zlib"));
  struct Case {
    const Site& first;
    const Site& second;
    bool removeFirst;
  } cases[] = {{kDefaultSite, kLabSite, false},
               {kDefaultSite, kLabSite, true},
               {kLabSite, kDefaultSite, false},
               {kLabSite, kDefaultSite, true}};
  for (const Case& c : cases) {
    const Site& removed = c.removeFirst ? c.first : c.second;
    const Site& kept = c.removeFirst ? c.second : c.first;
    SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name + ", " + removed.name + " removed");
    Machine machine;
    ASSERT_EQ(kServer.install(c.first.folder).code, 0);
    ASSERT_EQ(kServer.install(c.second.folder).code, 0);
    EXPECT_EQ(runtest::RegText(kServerKey, ""), c.second.Module());
    EXPECT_EQ(killtest::RunEntry(removed.Entry()), 0u);
    EXPECT_FALSE(winplat::Registry().Exists(removed.Entry()));
    EXPECT_EQ(runtest::RegText(kServerKey, ""), kept.Module());
    EXPECT_EQ(killtest::RunEntry(kept.Entry()), 0u);
    EXPECT_FALSE(winplat::Registry().Exists(kServerKey));
  }
}

// The server's own -install fails (exit code 5) for a further site: the run rolls back,
// and the machine is as it was, the class registered to the installed site's module.
TEST(SideBySide, AFailedFurtherSiteLeavesTheClassAsItWas) {
  const runtest::SmallPayload resources(qtest::BuildFile("installer/main/uninstaller.zlib"));
  const Site further{"Halvern-x", "C:\\Labs\\Halvern-x"};
  for (const size_t installed : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(installed) + " installed");
    Machine machine;
    ASSERT_EQ(kServer.install(kDefaultSite.folder).code, 0);
    if (installed == 2) {
      ASSERT_EQ(kServer.install(kLabSite.folder).code, 0);
    }
    const std::string registered = (installed == 2 ? kLabSite : kDefaultSite).Module();
    winplat::Programs().Set("server", "install", "5");
    const steptest::MachineBefore before;
    const runtest::Run run = kServer.install(further.folder);
    EXPECT_EQ(run.code, 5) << run.out;
    EXPECT_EQ(runtest::RegText(kServerKey, ""), registered);
    // The maker's key, which stays, is written again.
    EXPECT_THAT(runtest::Left(before), ::testing::IsSubsetOf({"key changed: HKLM [SOFTWARE\\Quarvel]"}));
  }
}

// The first product creates the parent of both folders, the second installs beside it.
TEST(SideBySide, AParentFolderHoldingTheOtherProduct) {
  const runtest::SmallPayload resources(qtest::BuildFile("installer/main/uninstaller.zlib"));
  const std::string parent = "C:\\Quarvel";
  struct Case {
    const Product& first;
    const char* firstFolder;
    const Product& second;
    const char* secondFolder;
  } orders[] = {{kClient, "Trevalane", kServer, "Halvern"}, {kServer, "Halvern", kClient, "Trevalane"}};
  for (const Case& c : orders) {
    for (const bool repair : {false, true}) {
      SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name + (repair ? ", repaired" : ", removed"));
      Machine machine;
      const std::string first = parent + "\\" + c.firstFolder, second = parent + "\\" + c.secondFolder;
      ASSERT_EQ(c.first.install(first).code, 0);
      ASSERT_THAT(runtest::RegText(c.first.entry, "UninstallParam"), HasSubstr("\"-delDir=" + parent + "\""));
      ASSERT_EQ(c.second.install(second).code, 0);
      if (repair) {
        const runtest::Run run = c.first.install(first);
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_TRUE(winplat::Registry().Exists(c.first.entry));
        EXPECT_TRUE(steptest::Exists(first + "\\uninst.exe"));
      } else {
        EXPECT_EQ(killtest::RunEntry(c.first.entry), 0u);
        EXPECT_FALSE(winplat::Registry().Exists(c.first.entry));
        EXPECT_FALSE(steptest::Exists(first));
      }
      EXPECT_TRUE(steptest::Exists(second + "\\uninst.exe"));
      EXPECT_EQ(killtest::RunEntry(c.second.entry), 0u);
      EXPECT_FALSE(steptest::Exists(second));
    }
  }
}

}  // namespace

}  // namespace side_by_side_test
