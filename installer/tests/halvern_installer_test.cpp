// The server installer's run in this process: the command lines it refuses, the checks
// before anything changes, a whole installation, and the rollback of a failure at each
// step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/product_texts.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/step_support.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/programs.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace halvern_installer_test {

namespace {

using runtest::kCompleted;
using runtest::kDefaultLine;
using runtest::kEntry;
using runtest::Left;
using runtest::Lines;
using runtest::RegText;
using runtest::RunInstaller;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char kFolder[] = "C:\\Program Files\\Quarvel Halvern";

// Each refused command line must exit with its own code, print its complaint and then the whole
// usage text on standard output, write nothing on standard error and leave the machine as it was.
// A refusal therefore has to come before any step that changes the machine.
TEST(HalvernInstaller, RefusedCommandLinesChangeNothing) {
  const std::string usage = UsageText();
  // In the cases, a help flag wins over unknown options and -acceptEULA (200, no complaint).
  // Several bad parameters are each reported on a line of their own, in the order shown:
  // -force=yes comes before -zz=1 though they were typed the other way round.
  struct Case {
    std::string line;
    int code;
    std::string printed;  // before the usage text
  } cases[] = {
      {" -h", 200, ""},
      {" /HELP -zz=1 -acceptEULA", 200, ""},
      {" -installDir=C:\\H stray -acceptEULA", 201, "Invalid command option: stray.\n\n"},
      {" -installDir=C:\\H -zz=1 -force=yes", 201,
       "Invalid command parameter: -force=yes.\nInvalid command parameter: -zz=1.\n\n"},
      {" -acceptEULA", 201, "Missing '-installDir' or '-site' parameter.\n\n"},
      {" -installDir=C:\\Halvern -site=Halvern-x -acceptEULA", 201,
       "Mismatching '-installDir' and '-site' parameters.\n\n"},
      {" -site=lab -acceptEULA", 201, "Invalid '-site' parameter.\n\n"},
      {" -site=Halvern-.. -acceptEULA", 201, "Invalid '-site' parameter.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh machine for each case, with the snapshot taken right after it, so Diff sees only
    // what this one run changed.
    runtest::Machine machine;
    const steptest::MachineBefore before;
    const runtest::Run run = RunInstaller(c.line);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, c.printed + usage);
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
  // The usage is the 18 lines alone, also for a user who may not install.
  runtest::Machine machine("xp-user");
  const runtest::Run run = RunInstaller(" -h");
  EXPECT_EQ(run.code, 200);
  // The usage is counted as 18 lines as well as compared whole, so a change in its length fails
  // here too.
  EXPECT_EQ(Lines(run.out).size(), 18u);
  EXPECT_EQ(run.out, usage);
}

// A run that fails a check before the steps must end with that check's code and change nothing. A
// user without administrator rights ends with 131, Windows 98 with 130, and a missing -acceptEULA
// with 140. The EULA complaint goes to standard error, unlike the others. A bad command line is
// judged before the user, so it still gets 201 for "xp-user".
TEST(HalvernInstaller, ChecksBeforeAnythingChanges) {
  const std::string eula =
      "Missing -acceptEULA parameter to indicate your acceptance of the Halvern End-User License Agreement. Please "
      "run this installer without parameters to read the EULA, then supply the -acceptEULA parameter for unattended "
      "installation.\n";
  struct Case {
    const char* profile;
    std::string line;
    int code;
    std::string out;
    std::string err;
  } cases[] = {
      {"xp-user", kDefaultLine, 131, "This program must be run by a user with administrator privileges, aborting.\n",
       ""},
      {"win98", kDefaultLine, 130,
       "Halvern requires Windows NT 4.0, or higher (use /Force flag to override version checking), aborting\n", ""},
      {"xp-admin", " -installDir=C:\\H", 140, "", eula},
      // A folder ending in a backslash escapes its closing quote: -acceptEULA is in it.
      {"xp-admin", " \"-installDir=C:\\A\\\" -acceptEULA", 140, "", eula},
      // The command line is judged before the user.
      {"xp-user", " -installDir=C:\\H -zz", 201, "Invalid command parameter: -zz.\n\n" + UsageText(), ""},
      // Without options the dialog would run; until it exists the run ends as cancelled.
      {"xp-admin", "", 202, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + c.line);
    runtest::Machine machine(c.profile);
    const steptest::MachineBefore before;
    const runtest::Run run = RunInstaller(c.line);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_THAT(before.Diff(), IsEmpty());
    // The maker's registry key is checked by name as well as by the snapshot, and no message box
    // may appear, so an unattended run never waits on the user.
    EXPECT_FALSE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Quarvel"));
    EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), IsEmpty());
  }
  // On Windows 98 -force goes on with a warning.
  runtest::Machine machine("win98");
  winplat::Programs().UseDefaults();
  const runtest::Run run = RunInstaller(std::string(kDefaultLine) + " -force");
  // Only the first output line is checked. With -force the version refusal becomes a warning
  // carrying the same text up to the comma, without the override hint or "aborting".
  EXPECT_EQ(Lines(run.out).front(), "Warning: Halvern requires Windows NT 4.0, or higher");
}

// A whole run with the default line must exit with 0 and end its output with the completion line.
// It is then checked against what it leaves: the uninstall entry, the file association, the
// service, the in-process server, the Start-menu links, the folder's access list, and the programs
// it started.
TEST(HalvernInstaller, InstallsTheDefaultSite) {
  runtest::Machine machine;
  const runtest::Run run = RunInstaller(kDefaultLine);
  // ASSERT, so a failed run stops here and prints its output instead of failing every check below.
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Lines(run.out).back(), kCompleted);
  EXPECT_EQ(run.err, "");

  const std::string folder = kFolder;
  EXPECT_EQ(RegText(kEntry, "DisplayName"), "Quarvel Halvern 4.28 (remove only)");
  // The uninstaller's path is quoted because the folder contains spaces; the site name follows
  // with a trailing space.
  EXPECT_EQ(RegText(kEntry, "UninstallString"), "\"" + folder + "\\uninst.exe\" Halvern ");
  EXPECT_EQ(RegText(kEntry, "DisplayIcon"), folder + "\\uninst.exe");
  EXPECT_EQ(RegText(kEntry, "InstallDir"), folder);
  EXPECT_EQ(RegText(kEntry, "Version"), "4.28");
  // The start and the end of the parameter string are fixed, with the entry's own key as the last
  // option. The middle is checked piece by piece with HasSubstr, so the order of those options is
  // not pinned. The values after -unregSvc= and -unregSvr= are not checked.
  const std::string param = RegText(kEntry, "UninstallParam");
  EXPECT_TRUE(param.starts_with("\"-shareResWith=Trevalane\" \"-delDir=C:\\Program Files\\Quarvel Halvern\" "))
      << param;
  EXPECT_TRUE(
      param.ends_with("\"-delRegKey=HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                      "Uninstall\\Halvern\""))
      << param;
  for (const std::string& part : std::vector<std::string>{
           "\"-delDir=C:\\Program Files\\Quarvel Halvern\"", "\"-delMainFile=" + folder + "\\Halvern.exe\"",
           "\"-rstFileAssoc=.hsf:Quarvel.Halvern.4.28.Settings\"", "\"-unregSvc=", "\"-unregSvr="})
    EXPECT_THAT(param, HasSubstr(part));

  // The .hsf extension names a versioned ProgID. Its icon is index 3 of orrindel.exe, and its
  // Manage verb opens the file with that program, with "%1" quoted so paths with spaces pass
  // whole.
  EXPECT_EQ(RegText("HKLM\\SOFTWARE\\Classes\\.hsf", ""), "Quarvel.Halvern.4.28.Settings");
  const std::string progId = "HKLM\\SOFTWARE\\Classes\\Quarvel.Halvern.4.28.Settings";
  EXPECT_EQ(RegText(progId + "\\DefaultIcon", ""), folder + "\\orrindel.exe,3");
  EXPECT_EQ(RegText(progId + "\\Shell\\Manage\\command", ""), "\"" + folder + "\\orrindel.exe\" \"%1\"");
  // Exactly one service is registered, and its path is Halvern.exe in the install folder.
  EXPECT_THAT(winplat::Services(), ElementsAre(folder + "\\Halvern.exe"));
  EXPECT_EQ(RegText("HKLM\\SOFTWARE\\Classes\\CLSID\\{6F1C2B4E-93A7-4D8E-B5F0-2C7A9E41D3B8}\\InprocServer32", ""),
            folder + "\\HalvernCfgManip.dll");

  // The control panel and uninstall links go to the Administrator's own Start-menu folder. One
  // more control-panel link goes to All Users' Administrative Tools and is only checked for being
  // readable.
  const std::string menu = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Halvern\\";
  const auto panel = winplat::testing::ReadShortcut(menu + "Halvern Control Panel.lnk");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->target, folder + "\\pelmoth.exe");
  EXPECT_EQ(panel->description, "Quarvel Halvern 4.28 Control Panel");
  const auto uninstall = winplat::testing::ReadShortcut(menu + "Uninstall Halvern.lnk");
  ASSERT_TRUE(uninstall);
  EXPECT_EQ(uninstall->target, folder + "\\uninst.exe");
  // The uninstall link passes the site name as its only argument, as UninstallString does.
  EXPECT_EQ(uninstall->arguments, "Halvern");
  EXPECT_TRUE(winplat::testing::ReadShortcut(
      "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Administrative Tools\\Halvern Control Panel.lnk"));

  // The folder's list is protected, so it does not inherit from Program Files. It holds exactly
  // three entries, in this order: full access for LocalSystem (S-1-5-18), full access for
  // Administrators (S-1-5-32-544), and read and execute for Authenticated Users (S-1-5-11). Each
  // entry passes on to files and subfolders.
  const winplat::KeySecurity security = winplat::testing::Security(folder);
  EXPECT_TRUE(security.control & SE_DACL_PROTECTED);
  const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  EXPECT_EQ(security.dacl,
            (std::vector<winplat::Ace>{
                {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, winplat::SidFromText("S-1-5-18")},
                {ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, winplat::SidFromText("S-1-5-32-544")},
                {ACCESS_ALLOWED_ACE_TYPE, inherit, GENERIC_READ | GENERIC_EXECUTE, winplat::SidFromText("S-1-5-11")}}));

  // The server registered as a service, then installed, its path quoted; the shell told.
  const std::string quoted = "\"" + folder + "\\Halvern.exe\"";
  // The transcript holds each started process's command line. The server must be started exactly
  // twice, with -service before -install.
  const std::vector<std::string> programs = winplat::Transcript().Texts("ProcessStart");
  EXPECT_THAT(programs, ElementsAre(HasSubstr(quoted + " -service"), HasSubstr(quoted + " -install")));
  // A single shell change notification is sent for the whole run.
  EXPECT_EQ(winplat::Transcript().Texts("SHChangeNotify").size(), 1u);
}

// Where the file system refuses the one-step rename that never replaces (and links), an
// installation runs as anywhere: its shortcuts take their free names, nothing beside.
TEST(HalvernInstaller, InstallsWhereRenamesCannotRefuseToReplace) {
  runtest::Machine machine;
  // Every no-replace rename fails with ERROR_NOT_SUPPORTED for the length of the run, so the
  // installer has to place its files and links another way.
  winplat::Faults().Add("RenameNoReplace", ERROR_NOT_SUPPORTED, 0, "renameat2");
  const runtest::Run run = RunInstaller(kDefaultLine);
  // Cleared right after the run, so the listing and the shortcut read below use the normal file
  // system.
  winplat::Faults().Clear();
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Lines(run.out).back(), kCompleted);
  const std::string menu = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Halvern";
  // The host directory behind the Start-menu folder is listed and sorted. Any temporary or extra
  // file left by the other way of renaming makes ElementsAre fail.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(steptest::HostPath(menu)))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_THAT(entries, ElementsAre("Halvern Control Panel.lnk", "Uninstall Halvern.lnk"));
  EXPECT_TRUE(winplat::testing::ReadShortcut(menu + "\\Halvern Control Panel.lnk"));
}

// On NT 4.0 the list still has three entries, but the third trustee is Everyone (S-1-1-0) instead
// of Authenticated Users.
TEST(HalvernInstaller, OnWindowsNt4EveryoneReads) {
  runtest::Machine machine("nt4-sp6-admin");
  winplat::Programs().UseDefaults();
  const runtest::Run run = RunInstaller(kDefaultLine);
  ASSERT_EQ(run.code, 0) << run.out;
  const winplat::KeySecurity security = winplat::testing::Security(kFolder);
  ASSERT_EQ(security.dacl.size(), 3u);
  EXPECT_EQ(security.dacl[2].sid, winplat::SidFromText("S-1-1-0"));
}

// Each case makes one step fail. The run must end with that step's code, print its line and never
// print the completion line, and Left(before) must be empty: everything the run did is undone.
// Examples: 102 for a folder that cannot be made, 150 for a file write that throws, 105 for a
// link, 112 for the association, 110 for the service, 111 for the in-process server, 113 for the
// uninstall entry. The server's own exit code 5 from -install is passed through.
TEST(HalvernInstaller, EveryFailedStepRollsBack) {
  const std::string folder = kFolder;
  struct Case {
    const char* what;
    void (*fault)();
    int code;
    const char* printed;  // a line of the run's output
  } cases[] = {
      {"install folder", [] { winplat::Faults().Add("CreateDirectoryA", 5, 0, "Quarvel Halvern"); }, 102, ""},
      {"archive write", [] { winplat::Faults().Add("CreateFileA", 5, 0, "orrindel.exe"); }, 150,
       "std::exception caught: "},
      {"uninstaller file", [] { winplat::Faults().Add("CreateFileA", 5, 0, "uninst.exe"); }, 150,
       "std::exception caught: "},
      {"Start-menu folder", [] { winplat::Faults().Add("CreateDirectoryA", 5, 0, "Programs\\Quarvel"); }, 102, ""},
      {"a link", [] { winplat::Faults().Add("CoCreateInstance", 0x80004005); }, 105, "Creating shortcut '"},
      {"association", [] { winplat::Faults().Add("RegSetValueExA", 5); }, 112, ""},
      {"service", [] { winplat::Programs().Set("server", "service", "1"); }, 110, ""},
      {"in-process server", [] { winplat::Programs().Set("HalvernCfgManip.dll", "DllRegisterServer", "0x80004005"); },
       111, ""},
      {"uninstaller registration", [] { winplat::Faults().Add("RegSetValueExA", 5, 0, "UninstallParam"); }, 113, ""},
      {"-install", [] { winplat::Programs().Set("server", "install", "5"); }, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtest::Machine machine;
    // Defaults are set first and the case's fault after, so a case that sets a program's result is
    // not overwritten.
    winplat::Programs().UseDefaults();
    c.fault();
    const steptest::MachineBefore before;
    const runtest::Run run = RunInstaller(kDefaultLine);
    // Cleared before the checks, so Left reads the machine without injected failures.
    winplat::Faults().Clear();
    EXPECT_EQ(run.code, c.code) << run.out;
    // An empty printed string matches any output, so those cases check only the code and the
    // rollback.
    EXPECT_THAT(run.out, HasSubstr(c.printed));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr(kCompleted)));
    EXPECT_THAT(Left(before), IsEmpty());
  }
}

// With -noRollback the same -install failure still ends with 5, but Halvern.exe and the uninstall
// entry stay in place.
TEST(HalvernInstaller, NoRollbackKeepsWhatWasDone) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  winplat::Programs().Set("server", "install", "5");
  const runtest::Run run = RunInstaller(std::string(kDefaultLine) + " -noRollback");
  EXPECT_EQ(run.code, 5);
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr(kCompleted)));
  EXPECT_TRUE(steptest::Exists(std::string(kFolder) + "\\Halvern.exe"));
  EXPECT_EQ(RegText(kEntry, "Version"), "4.28");
}

// With -force a service registration that fails becomes a warning and the run completes with 0.
// The uninstall parameters then leave out -unregSvc, since no service was registered.
TEST(HalvernInstaller, ForceMakesAFailedServiceAWarning) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  winplat::Programs().Set("server", "service", "1");
  const runtest::Run run = RunInstaller(std::string(kDefaultLine) + " -force");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Warning: "));
  EXPECT_EQ(Lines(run.out).back(), kCompleted);
  EXPECT_THAT(RegText(kEntry, "UninstallParam"), ::testing::Not(HasSubstr("-unregSvc")));
}

}  // namespace

}  // namespace halvern_installer_test
