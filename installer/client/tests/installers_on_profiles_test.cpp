// Both installers as built, run from a shell on a fresh machine of every profile, as
// `winplat-machine create --profile NAME` makes it: where the system is one they
// install on, the exit code 0 and every file and link in the folders of that system;
// elsewhere their refusal, and nothing installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "installer/tests/step_support.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace installers_on_profiles_test {

namespace {

using winplat::testing::FreshMachine;

const std::string kXp = "C:\\Documents and Settings\\";
const std::string kNt4 = "C:\\WINDOWS\\Profiles\\";
const std::string kServerFolder = "C:\\Program Files\\Quarvel Halvern";
const std::string kClientFolder = "C:\\Program Files\\Quarvel Trevalane";

struct ProfileCase {
  const char* profile;
  int serverCode;  // HalvernInstaller's exit code
  int clientCode;  // TrevalaneInstaller's
  // The folders of the links: the user's Start-menu programs, the common Administrative
  // Tools, the client's Start-menu programs and desktop.
  std::string userPrograms, adminTools, clientPrograms, clientDesktop;
};

const ProfileCase kCases[] = {
    {"xp-admin", 0, 0, kXp + "Administrator\\Start Menu\\Programs",
     kXp + "All Users\\Start Menu\\Programs\\Administrative Tools", kXp + "All Users\\Start Menu\\Programs",
     kXp + "All Users\\Desktop"},
    {"w2k-admin", 0, 0, kXp + "Administrator\\Start Menu\\Programs",
     kXp + "All Users\\Start Menu\\Programs\\Administrative Tools", kXp + "All Users\\Start Menu\\Programs",
     kXp + "All Users\\Desktop"},
    {"w2003-admin", 0, 0, kXp + "Administrator\\Start Menu\\Programs",
     kXp + "All Users\\Start Menu\\Programs\\Administrative Tools", kXp + "All Users\\Start Menu\\Programs",
     kXp + "All Users\\Desktop"},
    {"nt4-sp6-admin", 0, 0, kNt4 + "Administrator\\Start Menu\\Programs",
     kNt4 + "All Users\\Start Menu\\Programs\\Administrative Tools (Common)", kNt4 + "All Users\\Start Menu\\Programs",
     kNt4 + "All Users\\Desktop"},
    // The browser of NT 4.0 SP5 (3.0) is older than the client's 4.0.
    {"nt4-sp5-admin", 0, 130, kNt4 + "Administrator\\Start Menu\\Programs",
     kNt4 + "All Users\\Start Menu\\Programs\\Administrative Tools (Common)", "", ""},
    // One user for the whole machine; no server before Windows NT 4.0.
    {"win98", 130, 0, "", "", "C:\\WINDOWS\\Start Menu\\Programs", "C:\\WINDOWS\\Desktop"},
    // No server for a user who is not an administrator. The client for a power user,
    // who may write the machine's keys (the file associations) as on Windows 2000 and
    // XP, in his own menu and desktop; none for a user, who may not.
    {"xp-poweruser", 131, 0, "", "", kXp + "User\\Start Menu\\Programs", kXp + "User\\Desktop"},
    {"xp-user", 131, 112, "", "", "", ""},
};

// The built program with `arguments` on the machine in force; its exit code, and what
// it printed kept in `out`.
int RunProgram(const std::string& program, const std::string& arguments, std::string& out) {
  const qtest::TempDir dir("run");
  int status = -1;
  winplat::testing::RunCommand(
      qtest::Quote(qtest::BuildFile(program)) + " " + arguments + " >" + qtest::Quote(dir.File("out")) + " 2>&1",
      &status);
  out = qtest::ReadFile(dir.File("out"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The link's target, "" when there is no link.
std::string LinkTarget(const std::string& path) {
  const auto link = winplat::testing::ReadShortcut(path);
  return link ? link->target : "";
}

TEST(InstallersOnProfiles, TheServer) {
  for (const ProfileCase& c : kCases) {
    SCOPED_TRACE(c.profile);
    FreshMachine machine(c.profile);
    machine.SetProfileValue("drives", "host", "none");
    std::string out;
    EXPECT_EQ(RunProgram("installer/main/HalvernInstaller", "'-installDir=" + kServerFolder + "' -acceptEULA", out),
              c.serverCode)
        << out;
    if (c.serverCode != 0) {
      EXPECT_FALSE(steptest::Exists(kServerFolder));
      continue;
    }
    EXPECT_THAT(out, ::testing::EndsWith("\nQuarvel Halvern 4.28 installation completed.\n"));
    for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll", "uninst.exe"})
      EXPECT_TRUE(steptest::Exists(kServerFolder + "\\" + name)) << name;
    const std::string menu = c.userPrograms + "\\Quarvel Halvern\\";
    EXPECT_EQ(LinkTarget(menu + "Halvern Control Panel.lnk"), kServerFolder + "\\pelmoth.exe");
    EXPECT_EQ(LinkTarget(menu + "Uninstall Halvern.lnk"), kServerFolder + "\\uninst.exe");
    EXPECT_EQ(LinkTarget(c.adminTools + "\\Halvern Control Panel.lnk"), kServerFolder + "\\pelmoth.exe");
  }
}

TEST(InstallersOnProfiles, TheClient) {
  for (const ProfileCase& c : kCases) {
    SCOPED_TRACE(c.profile);
    FreshMachine machine(c.profile);
    machine.SetProfileValue("drives", "host", "none");
    std::string out;
    EXPECT_EQ(
        RunProgram("installer/client/main/TrevalaneInstaller", "'-installDir=" + kClientFolder + "' -acceptEULA", out),
        c.clientCode)
        << out;
    if (c.clientCode != 0) {
      EXPECT_FALSE(steptest::Exists(kClientFolder));
      continue;
    }
    EXPECT_THAT(out, ::testing::EndsWith("\nQuarvel Trevalane 4.29 installation completed\n"));
    for (const char* name : {"trevalane.exe", "vantrope.exe", "orrindel.exe", "uninst.exe"})
      EXPECT_TRUE(steptest::Exists(kClientFolder + "\\" + name)) << name;
    const std::string menu = c.clientPrograms + "\\Quarvel Trevalane\\";
    const std::string tools = kClientFolder + "\\vantrope.exe";
    EXPECT_EQ(LinkTarget(menu + "Trevalane.lnk"), kClientFolder + "\\trevalane.exe");
    for (const char* name : {"Proxy Settings.lnk", "Host Key Manager.lnk", "Keypair Manager.lnk"})
      EXPECT_EQ(LinkTarget(menu + name), tools) << name;
    EXPECT_EQ(LinkTarget(menu + "Uninstall Trevalane.lnk"), kClientFolder + "\\uninst.exe");
    EXPECT_EQ(LinkTarget(c.clientDesktop + "\\Trevalane.lnk"), kClientFolder + "\\trevalane.exe");
  }
}

}  // namespace

}  // namespace installers_on_profiles_test
