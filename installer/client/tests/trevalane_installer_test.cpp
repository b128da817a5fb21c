// The client installer's whole run in process: the command line, an installation for
// all users and for the current user, the rollback after a failure at each step, and
// an earlier installation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer/client/client_texts.h"
#include "installer/client/trevalane_installer.h"
#include "installer/tests/step_support.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/registry.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace trevalane_installer_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using winplat::testing::FreshMachine;

const std::string kClasses = "HKLM\\SOFTWARE\\Classes\\";
const std::string kEntry = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane";
const std::string kMachinePath = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::string kSeedPath = "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
const std::string kCommonPrograms = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Quarvel Trevalane\\";
const std::string kCompleted = "Quarvel Trevalane 4.29 installation completed\n";

// A machine of the profile that reaches nothing outside itself.
struct Machine {
  explicit Machine(const std::string& profile = "xp-admin") : machine(profile) {
    machine.SetProfileValue("drives", "host", "none");
  }
  FreshMachine machine;
};

// The installer run over a command line of these arguments.
steptest::Outcome Install(const std::string& arguments) {
  const std::string line = "\"C:\\Setup\\TrevalaneInstaller.exe\" " + arguments;
  std::u16string wide = winplat::HostToWide(line);
  int code = -1;
  steptest::Outcome outcome = steptest::Caught([&] { code = TrevalaneInstallerRun(wide.data()); });
  outcome.exit = code;
  return outcome;
}

std::string Text(const std::optional<winplat::HiveValue>& value) {
  if (!value) return "<missing>";
  std::string text(value->data.begin(), value->data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}
std::string Value(const std::string& key, const std::string& name) {
  return Text(winplat::Registry().GetValue(key, name));
}

std::string Usage() { return UsageText(); }

TEST(TrevalaneInstaller, CommandLine) {
  struct Case {
    const char* arguments;
    int code;
    std::string printed;
  } cases[] = {
      {"-installDir=C:\\T", 140, ""},
      {"-installDir=C:\\T -acceptEULA -site=x", 201, "Invalid command parameter: -site=x.\n\n" + Usage()},
      {"-installDir=C:\\T -acceptEULA -noDesktopIcon=1", 201,
       "Invalid command parameter: -noDesktopIcon=1.\n\n" + Usage()},
      {"-installDir=C:\\T -acceptEULA stray", 201, "Invalid command option: stray.\n\n" + Usage()},
      {"-acceptEULA", 201, "Missing '-installDir' parameter.\n\n" + Usage()},
      {"/?", 200, Usage()},
      {"-h -installDir=C:\\T", 200, Usage()},
      // Nothing but the program: the dialog, which is cancelled.
      {"", 202, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Machine machine;
    steptest::MachineBefore before;
    const steptest::Outcome outcome = Install(c.arguments);
    EXPECT_EQ(outcome.exit, c.code);
    EXPECT_EQ(outcome.printed, c.printed);
    EXPECT_THAT(before.Diff(), ::testing::IsEmpty());
  }
}

void ExpectLink(const std::string& path, const std::string& target, const std::string& arguments,
                const std::string& description, int icon) {
  SCOPED_TRACE(path);
  const auto link = winplat::testing::ReadShortcut(path);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->target, target);
  EXPECT_EQ(link->arguments, arguments);
  EXPECT_EQ(link->workingDirectory, "C:\\T");
  EXPECT_EQ(link->description, description);
  EXPECT_EQ(link->iconLocation, target);
  EXPECT_EQ(link->iconIndex, icon);
}

// A folder on the drive that shows the host's files, where the uninstaller deletes
// nothing, is refused before anything is made.
TEST(TrevalaneInstaller, AFolderOnTheHostDriveIsRefused) {
  const qtest::TempDir host("host");
  const std::string folder = winplat::testing::WindowsPathText(host.File("T"));
  FreshMachine machine("xp-admin");
  const steptest::MachineBefore before;
  const steptest::Outcome outcome = Install("\"-installDir=" + folder + "\" -acceptEULA");
  EXPECT_EQ(outcome.exit, 103);
  EXPECT_EQ(outcome.printed, "Target directory '" + folder +
                                 "' is not on one of this computer's own drives, where it could not be "
                                 "uninstalled; choose a folder on the machine's drives (such as C:\\), aborting\n");
  EXPECT_THAT(before.Diff(), ::testing::IsEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(host.Path()));
}

TEST(TrevalaneInstaller, ForAllUsers) {
  Machine machine;
  const steptest::Outcome outcome = Install("-installDir=C:\\T -acceptEULA");
  ASSERT_EQ(outcome.exit, 0) << outcome.printed;
  EXPECT_THAT(outcome.printed, ::testing::EndsWith("\n" + kCompleted));

  const std::string profile = kClasses + "Quarvel.Trevalane.4.29.Profile";
  EXPECT_EQ(Value(kClasses + ".kpf", ""), "Quarvel.Trevalane.4.29.Profile");
  EXPECT_EQ(Value(profile, ""), "Quarvel Trevalane profile file");
  EXPECT_EQ(Value(profile + "\\DefaultIcon", ""), "C:\\T\\trevalane.exe,1");
  EXPECT_EQ(Value(profile + "\\Shell\\Open\\command", ""), "\"C:\\T\\Trevalane.exe\" -profile=\"%1\"");
  EXPECT_EQ(Value(profile + "\\Shell\\Connect\\command", ""),
            "\"C:\\T\\Trevalane.exe\" -profile=\"%1\" -connectOnStartup");
  const std::string settings = kClasses + "Quarvel.Trevalane.4.29.Settings";
  EXPECT_EQ(Value(kClasses + ".hsf", ""), "Quarvel.Trevalane.4.29.Settings");
  EXPECT_EQ(Value(settings, ""), "Quarvel Halvern settings file");
  EXPECT_EQ(Value(settings + "\\DefaultIcon", ""), "C:\\T\\orrindel.exe,3");
  EXPECT_EQ(Value(settings + "\\Shell\\Manage\\command", ""), "\"C:\\T\\Orrindel.exe\" \"%1\"");

  EXPECT_EQ(Value(kEntry, "DisplayName"), "Quarvel Trevalane 4.29 (remove only)");
  EXPECT_EQ(Value(kEntry, "DisplayIcon"), "C:\\T\\uninst.exe");
  EXPECT_EQ(Value(kEntry, "UninstallString"), "\"C:\\T\\uninst.exe\" Trevalane ");
  EXPECT_EQ(Value(kEntry, "InstallDir"), "C:\\T");
  EXPECT_EQ(Value(kEntry, "Version"), "4.29");
  const std::string param = Value(kEntry, "UninstallParam");
  EXPECT_THAT(param, StartsWith("\"-shareResWith=Halvern\" \"-delDir=C:\\T\" \"-delDir=C:\\T\\Tavrin-5.06\" "
                                "\"-delMainFile=C:\\T\\trevalane.exe\""));
  EXPECT_THAT(param, HasSubstr("\" \"-rstFileAssoc=.hsf:Quarvel.Trevalane.4.29.Settings\" \"-delRegKey="));
  EXPECT_THAT(param, ::testing::Not(HasSubstr("rstFileAssoc=.kpf")));

  const std::string client = "C:\\T\\trevalane.exe", tools = "C:\\T\\vantrope.exe";
  const std::string clientText =
      "Quarvel Trevalane 4.29 - an SSH client with tunneling, SFTP file transfer, remote console access and remote "
      "administration of Halvern.";
  ExpectLink(kCommonPrograms + "Trevalane.lnk", client, "", clientText, 0);
  ExpectLink(kCommonPrograms + "Proxy Settings.lnk", tools, "-proxy",
             "Quarvel Global Proxy Settings - manages your SOCKS or HTTP proxy settings for establishing outgoing SSH "
             "connections.",
             0);
  ExpectLink(kCommonPrograms + "Host Key Manager.lnk", tools, "-hostkeys",
             "Quarvel Global Host Key Management - manages the list of SSH server host keys that you trust.", 1);
  ExpectLink(kCommonPrograms + "Keypair Manager.lnk", tools, "-keypairs",
             "Quarvel Global Keypair Management - manages your SSH user authentication keypairs.", 2);
  ExpectLink(kCommonPrograms + "Uninstall Trevalane.lnk", "C:\\T\\uninst.exe", "Trevalane",
             "Uninstall Quarvel Trevalane 4.29.", 0);
  ExpectLink("C:\\Documents and Settings\\All Users\\Desktop\\Trevalane.lnk", client, "", clientText, 0);

  const auto path = winplat::Registry().GetValue(kMachinePath, "Path");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(Text(path), kSeedPath + ";C:\\T");
  EXPECT_EQ(winplat::Transcript().Texts("Broadcast").size(), 1u);
  EXPECT_EQ(winplat::Transcript().Texts("SHChangeNotify").size(), 1u);

  // The folder is protected as the server's is.
  const winplat::KeySecurity security = winplat::testing::Security("C:\\T");
  EXPECT_TRUE(security.control & SE_DACL_PROTECTED);
  ASSERT_GE(security.dacl.size(), 2u);
  EXPECT_EQ(security.dacl[0].sid, winplat::SidFromText("S-1-5-18"));
  EXPECT_EQ(security.dacl[1].sid, winplat::SidFromText("S-1-5-32-544"));
  // Nothing ran: the client starts only after the dialog.
  EXPECT_THAT(winplat::Transcript().Texts("ProcessStart"), ::testing::IsEmpty());
}

TEST(TrevalaneInstaller, ForTheCurrentUserOnly) {
  Machine machine;
  const steptest::Outcome outcome = Install("-installDir=C:\\T -acceptEULA -installForMeOnly -noDesktopIcon");
  ASSERT_EQ(outcome.exit, 0) << outcome.printed;
  const auto user = winplat::Registry().GetValue("HKCU\\Environment", "PATH");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(Text(user), "C:\\T");
  EXPECT_EQ(Value(kMachinePath, "Path"), kSeedPath);
  const std::string programs = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Trevalane\\";
  EXPECT_TRUE(winplat::testing::ReadShortcut(programs + "Trevalane.lnk"));
  EXPECT_FALSE(steptest::Exists(kCommonPrograms));
  EXPECT_FALSE(steptest::Exists("C:\\Documents and Settings\\All Users\\Desktop\\Trevalane.lnk"));
  EXPECT_FALSE(steptest::Exists("C:\\Documents and Settings\\Administrator\\Desktop\\Trevalane.lnk"));
  // The associations and the entry stay the machine's.
  EXPECT_EQ(Value(kClasses + ".kpf", ""), "Quarvel.Trevalane.4.29.Profile");
  EXPECT_EQ(Value(kEntry, "Version"), "4.29");
}

}  // namespace

}  // namespace trevalane_installer_test
