// The site's shortcuts: where they go, what they start, and their rollback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/store/instance_names.h"
#include "installer/start_menu_shortcuts.h"
#include "installer/tests/step_support.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace {

using steptest::Caught;
using winplat::testing::FreshMachine;
using winplat::testing::ReadShortcut;

const std::string kPrograms = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";
const std::string kAdminTools = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Administrative Tools\\";

struct Link {
  std::string path, target, arguments, description;
};

TEST(StartMenuShortcuts, WhereAndWhatForEachSite) {
  struct Case {
    const char* profile;
    std::string site;
    std::vector<Link> links;
  } cases[] = {
      {"xp-admin",
       "Halvern",
       {{kPrograms + "Quarvel Halvern\\Halvern Control Panel.lnk", "C:\\T\\pelmoth.exe", "",
         "Quarvel Halvern 4.28 Control Panel"},
        {kPrograms + "Quarvel Halvern\\Uninstall Halvern.lnk", "C:\\T\\uninst.exe", "Halvern",
         "Uninstall Quarvel Halvern 4.28"},
        {kAdminTools + "Halvern Control Panel.lnk", "C:\\T\\pelmoth.exe", "", "Quarvel Halvern 4.28 Control Panel"}}},
      {"xp-admin",
       "Halvern-lab",
       {{kPrograms + "Quarvel Halvern-lab\\Halvern-lab Control Panel.lnk", "C:\\T\\pelmoth.exe", "",
         "Quarvel Halvern-lab 4.28 Control Panel"},
        {kPrograms + "Quarvel Halvern-lab\\Uninstall Halvern-lab.lnk", "C:\\T\\uninst.exe", "Halvern-lab",
         "Uninstall Quarvel Halvern 4.28"},
        {kAdminTools + "Halvern-lab Control Panel.lnk", "C:\\T\\pelmoth.exe", "",
         "Quarvel Halvern 4.28 Control Panel"}}},
      // A blank in the site: one argument for the uninstaller.
      {"xp-admin",
       "Halvern-my lab",
       {{kPrograms + "Quarvel Halvern-my lab\\Halvern-my lab Control Panel.lnk", "C:\\T\\pelmoth.exe", "",
         "Quarvel Halvern-my lab 4.28 Control Panel"},
        {kPrograms + "Quarvel Halvern-my lab\\Uninstall Halvern-my lab.lnk", "C:\\T\\uninst.exe", "\"Halvern-my lab\"",
         "Uninstall Quarvel Halvern 4.28"},
        {kAdminTools + "Halvern-my lab Control Panel.lnk", "C:\\T\\pelmoth.exe", "",
         "Quarvel Halvern 4.28 Control Panel"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.site);
    FreshMachine machine(c.profile);
    steptest::SetOptions("C:\\T");
    SetInstanceName(CodePageText(c.site, 0, kTextAll, GetACP()));
    const std::string folder = kPrograms + "Quarvel " + c.site;
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::unique_ptr<StartMenuShortcuts> shortcuts;
    const steptest::Outcome made = Caught([&] { shortcuts = std::make_unique<StartMenuShortcuts>(folder); });
    EXPECT_EQ(made.exit, std::nullopt);
    std::string printed;
    for (const Link& link : c.links) {
      printed += "Creating shortcut " + link.path + "\n";
      const auto file = ReadShortcut(link.path);
      ASSERT_TRUE(file) << link.path;
      EXPECT_EQ(file->target, link.target);
      EXPECT_EQ(file->arguments, link.arguments);
      EXPECT_EQ(file->workingDirectory, "C:\\T");
      EXPECT_EQ(file->description, link.description);
    }
    EXPECT_EQ(made.printed, printed);

    // Rolled back: every link goes, first to last.
    const steptest::Outcome rolledBack = Caught([&] { shortcuts.reset(); });
    std::string removed;
    for (const Link& link : c.links) {
      removed += "Rollback: removing previously created shortcut " + link.path + "\n";
      EXPECT_FALSE(ReadShortcut(link.path)) << link.path;
    }
    EXPECT_EQ(rolledBack.printed, removed);
  }
  SetInstanceName(CodePageText("", 0, kTextAll, GetACP()));
}

TEST(StartMenuShortcuts, CommittedStay) {
  FreshMachine machine;
  steptest::SetOptions("C:\\T");
  SetInstanceName(CodePageText("Halvern", 0, kTextAll, GetACP()));
  const std::string folder = kPrograms + "Quarvel Halvern";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  Caught([&] {
    StartMenuShortcuts shortcuts(folder);
    shortcuts.Commit();
  });
  EXPECT_TRUE(ReadShortcut(folder + "\\Halvern Control Panel.lnk"));
  EXPECT_TRUE(ReadShortcut(folder + "\\Uninstall Halvern.lnk"));
  EXPECT_TRUE(ReadShortcut(kAdminTools + "Halvern Control Panel.lnk"));
}

}  // namespace
