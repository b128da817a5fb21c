// The installed sites read from the uninstall entries, and site names of folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/installed_sites.h"
#include "win/win.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace installed_sites_test {

namespace {

using winplat::testing::FreshMachine;

// The root is spelled "HKLM" here because winplat::Registry takes whole paths.
const std::string kUninstall = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

struct Entry {
  const char* name;
  const char* version;          // null: no "Version"
  const char* installDir;       // null: no "InstallDir"
  const char* uninstallString;  // null: no "UninstallString"
};

// The key is created even when every value is null, as for "Halvern-nothing".
void Add(const Entry& e) {
  const std::string key = kUninstall + e.name;
  winplat::Registry().CreateKey(key);
  if (e.version) winplat::Registry().SetString(key, "Version", e.version);
  if (e.installDir) winplat::Registry().SetString(key, "InstallDir", e.installDir);
  if (e.uninstallString) winplat::Registry().SetString(key, "UninstallString", e.uninstallString);
}

// One "name|folder|version" line per site, in the order returned.
std::string Show(const std::vector<InstalledSite>& sites) {
  std::string text;
  for (const InstalledSite& s : sites) text += s.name + "|" + s.installDir + "|" + s.version + "\n";
  return text;
}

TEST(InstalledSites, TheProductsSitesInListingOrder) {
  FreshMachine machine;
  EXPECT_TRUE(ReadInstalledSites("Halvern").empty());  // no entry yet

  const Entry entries[] = {
      {"Halvern", "4.28", "C:\\Program Files\\Quarvel Halvern", "\"C:\\Elsewhere\\uninst.exe\" Halvern "},
      {"HALVERN-lab", "4.07", "D:\\Lab", nullptr},
      {"HalvernX", "4.28", "C:\\X", nullptr},
      {"Trevalane", "4.28", "C:\\T", nullptr},
      {"Halvern-noversion", nullptr, "C:\\N", nullptr},
      {"Halvern-y", "4.28", nullptr, "\"C:\\X\\uninst.exe\" Halvern-y "},
      {"Halvern-unclosed", "4.28", nullptr, "\"C:\\U\\uninst.exe Halvern-unclosed"},
      {"Halvern-noquote", "4.28", nullptr, "C:\\Q\\uninst.exe Halvern-noquote "},
      {"Halvern-empty", "4.28", nullptr, ""},
      {"Halvern-bare", "4.28", nullptr, "\"uninst.exe\" Halvern-bare"},
      {"Halvern-atroot", "4.28", nullptr, "\"\\uninst.exe\" Halvern-atroot"},
      {"Halvern-nothing", "4.28", nullptr, nullptr},
  };
  for (const Entry& e : entries) Add(e);
  // An expandable folder comes back expanded.
  winplat::Registry().SetValue(kUninstall + "Halvern-lab", "InstallDir", REG_EXPAND_SZ,
                               {'%', 'S', 'y', 's', 't', 'e', 'm', 'D', 'r', 'i', 'v', 'e', '%', '\\', 'L', 0});

  // The order is by name without regard to case: Halvern, Halvern-bare, HALVERN-lab,
  // Halvern-unclosed, Halvern-y.
  EXPECT_EQ(Show(ReadInstalledSites("Halvern")),
            "Halvern|C:\\Program Files\\Quarvel Halvern|4.28\n"
            "Halvern-bare|uninst.exe|4.28\n"
            "HALVERN-lab|C:\\L|4.07\n"
            "Halvern-unclosed|C:\\U|4.28\n"
            "Halvern-y|C:\\X|4.28\n");
  // The product word itself is matched regardless of case.
  EXPECT_EQ(Show(ReadInstalledSites("halvern")), Show(ReadInstalledSites("Halvern")));
}

TEST(InstalledSites, AnUnreadableListGivesNone) {
  FreshMachine machine;
  Add({"Halvern", "4.28", "C:\\H", nullptr});
  // A DACL without entries: nobody may list the key.
  winplat::KeySecurity closed;
  // A present DACL with no entries grants nothing, so listing the Uninstall key fails.
  closed.control = SE_DACL_PRESENT;
  ASSERT_TRUE(winplat::hive::SetKeySecurity("HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", closed));
  // A list that cannot be read yields no sites rather than an error.
  EXPECT_TRUE(ReadInstalledSites("Halvern").empty());
}

// The last folder of the path decides, and a trailing backslash is ignored. If that folder starts
// with the default site plus "-", ignoring case, the result is the default site's spelling plus
// the suffix as written: "halvern-Lab Two" gives "Halvern-Lab Two". A path without a backslash, an
// empty one, or a folder that doesn't match gives the default site.
TEST(InstalledSites, SiteNamesOfFolders) {
  struct Case {
    const char* defaultSite;
    const char* folder;
    const char* site;
  } cases[] = {
      {"Halvern", "C:\\Program Files\\HALVERN-lab", "Halvern-lab"},
      {"Halvern", "C:\\Program Files\\HALVERN-lab\\", "Halvern-lab"},
      {"Halvern", "D:\\halvern-Lab Two", "Halvern-Lab Two"},
      {"HALVERN", "C:\\Halvern-x", "HALVERN-x"},
      {"Halvern", "C:\\Program Files\\Halvern", "Halvern"},
      {"Halvern", "C:\\Program Files\\Quarvel Halvern", "Halvern"},
      {"Halvern", "C:\\Program Files\\HalvernLab", "Halvern"},
      {"Halvern", "Halvern-x", "Halvern"},
      {"Halvern", "", "Halvern"},
  };
  FreshMachine machine;
  for (const Case& c : cases) EXPECT_EQ(SiteNameFromDirectory(c.defaultSite, c.folder), c.site) << c.folder;
}

}  // namespace

}  // namespace installed_sites_test
