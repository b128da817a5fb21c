// The site's shortcuts: where they go, what they start, and their rollback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/store/instance_names.h"
#include "installer/start_menu_shortcuts.h"
#include "installer/tests/step_support.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace start_menu_shortcuts_test {

namespace {

using steptest::Caught;
using winplat::testing::FreshMachine;
using winplat::testing::ReadShortcut;

const std::string kPrograms = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";
const std::string kAdminTools = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Administrative Tools\\";

// What one link must hold when read back.
struct Link {
  std::string path, target, arguments, description;
};

// A site's three links, in the order they are made. The Administrative Tools link's
// description names the product, not the site.
std::vector<Link> LinksOf(const std::string& site, const std::string& uninstallArguments) {
  // The site's own folder under the profile's Programs. The third link goes to the All Users
  // Administrative Tools folder instead.
  const std::string folder = kPrograms + "Quarvel " + site + "\\";
  // For site "Halvern-lab", the first link is ...\Quarvel Halvern-lab\Halvern-lab Control
  // Panel.lnk, described as "Quarvel Halvern-lab 4.28 Control Panel".
  return {{folder + site + " Control Panel.lnk", "C:\\T\\pelmoth.exe", "", "Quarvel " + site + " 4.28 Control Panel"},
          {folder + "Uninstall " + site + ".lnk", "C:\\T\\uninst.exe", uninstallArguments,
           "Uninstall Quarvel Halvern 4.28"},
          {kAdminTools + site + " Control Panel.lnk", "C:\\T\\pelmoth.exe", "", "Quarvel Halvern 4.28 Control Panel"}};
}

TEST(StartMenuShortcuts, WhereAndWhatForEachSiteAndTheirRollback) {
  struct Case {
    std::string site;
    std::string uninstallArguments;
    bool commit;  // committed links stay; others are removed, first to last
  } cases[] = {
      {"Halvern", "Halvern", false},
      {"Halvern-lab", "Halvern-lab", false},
      // A blank in the site: one argument for the uninstaller.
      {"Halvern-my lab", "\"Halvern-my lab\"", false},
      {"Halvern", "Halvern", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site + (c.commit ? " committed" : ""));
    FreshMachine machine("xp-admin");
    steptest::SetOptions("C:\\T");
    // The site reaches the code as the instance name, in the ANSI code page like the options set
    // above.
    SetInstanceName(CodePageText(c.site, 0, kTextAll, GetACP()));
    const std::string folder = kPrograms + "Quarvel " + c.site;
    // Only the site's folder is made here; StartMenuShortcuts is given that folder and makes its
    // links.
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::vector<Link> links = LinksOf(c.site, c.uninstallArguments);

    std::unique_ptr<StartMenuShortcuts> shortcuts;
    const steptest::Outcome made = Caught([&] { shortcuts = std::make_unique<StartMenuShortcuts>(folder); });
    EXPECT_EQ(made.exit, std::nullopt);
    std::string printed;
    for (const Link& link : links) {
      printed += "Creating shortcut " + link.path + "\n";
      const auto file = ReadShortcut(link.path);
      ASSERT_TRUE(file) << link.path;
      EXPECT_EQ(file->target, link.target);
      EXPECT_EQ(file->arguments, link.arguments);
      EXPECT_EQ(file->workingDirectory, "C:\\T");
      EXPECT_EQ(file->description, link.description);
    }
    // The lines must come in the order of LinksOf, which is the order in which the links are made.
    EXPECT_EQ(made.printed, printed);

    const steptest::Outcome ended = Caught([&] {
      // Commit runs inside Caught, so any line it printed would fail the comparison.
      if (c.commit) shortcuts->Commit();
      shortcuts.reset();
    });
    std::string removed;
    for (const Link& link : links) {
      // Uncommitted links are removed first to last, with one rollback line each.
      if (!c.commit) removed += "Rollback: removing previously created shortcut " + link.path + "\n";
      EXPECT_EQ(ReadShortcut(link.path).has_value(), c.commit) << link.path;
    }
    EXPECT_EQ(ended.printed, removed);
  }
  // Resets the instance name to empty text so that later tests do not see the last site.
  SetInstanceName(CodePageText("", 0, kTextAll, GetACP()));
}

}  // namespace

}  // namespace start_menu_shortcuts_test
