// The built TrevalaneInstaller run from a shell on machines of several profiles: the
// licence refusal on standard error, the system check, a user who may not write the
// machine's keys, and the installed files judged by sha256sum, xz and python3.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VoRarEzu/win_error_message.h"
#include "installer/tests/step_support.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace trevalane_installer_shell_test {

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class TrevalaneShell : public ::testing::Test {
 protected:
  // A fresh machine of `profile` with these [os] values and browser version.
  void Make(const std::string& profile, const std::vector<std::pair<std::string, std::string>>& os = {},
            const char* browser = nullptr) {
    m_machine.emplace(profile);
    m_machine->SetProfileValue("drives", "host", "none");
    for (const auto& [key, value] : os) m_machine->SetProfileValue("os", key, value);
    if (browser) winplat::Registry().SetString("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version", browser);
  }

  Outcome Start(const std::string& arguments) {
    int status = -1;
    winplat::testing::RunCommand(qtest::Quote(qtest::BuildFile("installer/client/main/TrevalaneInstaller")) + " " +
                                     arguments + " >" + qtest::Quote(m_dir.File("out")) + " 2>" +
                                     qtest::Quote(m_dir.File("err")),
                                 &status);
    Outcome run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = qtest::ReadFile(m_dir.File("out"));
    run.err = qtest::ReadFile(m_dir.File("err"));
    return run;
  }

  static std::string Sha256(const std::string& path) {
    return qtest::Shell("sha256sum < " + qtest::Quote(path)).substr(0, 64);
  }

  std::optional<winplat::testing::FreshMachine> m_machine;
  qtest::TempDir m_dir{"shell"};
};

const char kCompleted[] = "Quarvel Trevalane 4.29 installation completed\n";
const std::string kRequirement =
    "Trevalane requires Windows 98 or Windows NT 4.0 SP3 and Internet Explorer 4.0, or higher";

TEST_F(TrevalaneShell, WithoutTheLicenceNothingChanges) {
  Make("xp-admin");
  steptest::MachineBefore before;
  const Outcome run = Start("-installDir=C:\\\\T");
  EXPECT_EQ(run.code, 140);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Missing -acceptEULA parameter to indicate your acceptance of the Trevalane\n"
            "End-User License Agreement. Please run this installer without parameters to\n"
            "read the EULA, then supply -acceptEULA for unattended installation.\n");
  EXPECT_THAT(before.Diff(), IsEmpty());
}

// Without arguments the dialog road: ROOT/ui-script.txt ticks the licence and presses
// Install; without a script the dialog stalls, the run ends with 202 and nothing changes.
TEST_F(TrevalaneShell, TheDialogFollowsTheUiScript) {
  Make("xp-admin");
  {
    steptest::MachineBefore before;
    const Outcome run = Start("");
    EXPECT_EQ(run.code, 202);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
  qtest::WriteFile(winplat::RootFile("ui-script.txt"),
                   "dialog \"Quarvel Trevalane 4.29 Installer\": click 1006; click 1\n");
  const Outcome run = Start("");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_THAT(run.out, ::testing::EndsWith(kCompleted));
  EXPECT_TRUE(steptest::Exists("C:\\Program Files\\Quarvel Trevalane\\trevalane.exe"));
}

// A folder Windows refuses, given on the command line or typed into the dialog's
// folder field: a name with a character Windows refuses, a device's name, a path longer
// than CreateDirectoryA takes, for the folder or for the component folder inside it.
// The folder cannot be made, the run ends with the folder failure's code and installs
// nothing.
TEST_F(TrevalaneShell, AFolderWindowsRefusesInstallsNothing) {
  const std::string deep = "C:\\" + std::string(200, 'a') + "\\" + std::string(55, 'b');      // 259 characters
  const std::string roomless = "C:\\" + std::string(200, 'a') + "\\" + std::string(40, 'c');  // 244 characters
  struct Case {
    std::string folder;
    std::string refused;  // the folder that cannot be made
    DWORD error;
    bool typed;  // into the dialog, else given as -installDir
  } cases[] = {
      {"C:\\bad|name<>", "C:\\bad|name<>", ERROR_INVALID_NAME, false},
      {"C:\\bad|name<>", "C:\\bad|name<>", ERROR_INVALID_NAME, true},
      {"C:\\CON", "C:\\CON", ERROR_DIRECTORY, false},
      {"C:\\con", "C:\\con", ERROR_DIRECTORY, true},
      {"C:\\lpt1.txt", "C:\\lpt1.txt", ERROR_DIRECTORY, false},
      {"C:\\Program Files\\Aux", "C:\\Program Files\\Aux", ERROR_DIRECTORY, false},
      {deep, deep, ERROR_FILENAME_EXCED_RANGE, false},
      {roomless, roomless + "\\Tavrin-5.06", ERROR_FILENAME_EXCED_RANGE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + (c.typed ? " typed" : " given"));
    const std::string failure =
        "Unable to create target directory '" + c.refused + "': " + FormatWindowsError(c.error).Str();
    Make("xp-admin");
    qtest::WriteFile(winplat::RootFile("ui-script.txt"),
                     c.typed
                         ? "dialog \"Quarvel Trevalane 4.29 Installer\": click 1006; click 1001; settext 1001 \"\"; "
                           "type \"" +
                               c.folder + "\"; click 1\n"
                         : "");
    const steptest::MachineBefore before;
    const Outcome run = Start(c.typed ? "" : "'-installDir=" + c.folder + "' -acceptEULA");
    EXPECT_EQ(run.code, c.typed ? 101 : 102) << run.out << run.err;
    if (!c.typed) {
      EXPECT_THAT(run.out, HasSubstr(failure + "\n"));
    }
    std::vector<std::string> boxes;
    for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
      if (entry.kind == "MessageBox") boxes.push_back(entry.text);
    EXPECT_EQ(boxes, c.typed ? std::vector<std::string>{"Directory Creation Failed | " + failure + " | 0x00000010"}
                             : std::vector<std::string>{});
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

TEST_F(TrevalaneShell, SystemCheck) {
  const std::vector<std::pair<std::string, std::string>> sp2 = {{"csd", "Service Pack 2"}, {"servicepack", "2"}};
  struct Case {
    const char* what;
    const char* profile;
    std::vector<std::pair<std::string, std::string>> os;
    const char* browser;
    const char* options;
    int code;
    std::string first;  // the first line printed
  } cases[] = {
      {"NT 4.0 SP2", "nt4-sp5-admin", sp2, "5.00.2919.6307", "", 130,
       kRequirement + " (use /Force flag to override version checking); aborting"},
      {"Windows 95",
       "win98",
       {{"minor", "0"}, {"build", "950"}},
       nullptr,
       "",
       130,
       kRequirement + " (use /Force flag to override version checking); aborting"},
      {"an old browser",
       "xp-admin",
       {},
       "4.70.1300",
       "",
       130,
       kRequirement + " (use /Force flag to override version checking); aborting"},
      {"NT 4.0 SP2, forced", "nt4-sp5-admin", sp2, "5.00.2919.6307", " -force", 0, "Warning: " + kRequirement},
      {"NT 4.0 SP3",
       "nt4-sp5-admin",
       {{"csd", "Service Pack 3"}, {"servicepack", "3"}},
       "5.00.2919.6307",
       "",
       0,
       "Installing C:\\T\\trevalane.exe"},
      {"Windows 98", "win98", {}, nullptr, "", 0, "Installing C:\\T\\trevalane.exe"},
      {"Windows 2000 without service pack",
       "w2k-admin",
       {{"csd", ""}, {"servicepack", "0"}},
       nullptr,
       "",
       0,
       "Installing C:\\T\\trevalane.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.profile, c.os, c.browser);
    const Outcome run = Start(std::string("-installDir=C:\\\\T -acceptEULA") + c.options);
    EXPECT_EQ(run.code, c.code) << run.out;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.first);
    if (c.code == 0) {
      EXPECT_TRUE(run.out.ends_with(kCompleted)) << run.out;
    } else {
      EXPECT_FALSE(steptest::Exists("C:\\T"));
    }
  }
  // Windows 98 keeps the PATH in AUTOEXEC.BAT.
  Make("win98");
  ASSERT_EQ(Start("-installDir=C:\\\\T -acceptEULA").code, 0);
  EXPECT_THAT(qtest::ReadFile(steptest::HostPath("C:\\AUTOEXEC.BAT")),
              ::testing::EndsWith("\r\nPATH=%PATH%;C:\\T\r\n"));
}

// A registry that cannot be read is not too old a system: the run ends with 106 and
// the key's failure, -force or not, and changes nothing.
TEST_F(TrevalaneShell, ADamagedRegistryEndsTheRun) {
  for (const char* options : {"", " -force"}) {
    SCOPED_TRACE(options);
    Make("xp-admin");
    std::filesystem::create_directories(m_machine->Root() + "/registry");
    qtest::WriteFile(m_machine->Root() + "/registry/HKLM.hive", "damaged");
    const Outcome run = Start(std::string("-installDir=C:\\\\T -acceptEULA") + options);
    EXPECT_EQ(run.code, 106);
    EXPECT_EQ(run.out,
              "Reading registry key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer failed: Windows error "
              "1015: A file of the machine (machine.ini, a registry hive or the file-security store) is damaged; it is "
              "not used; aborting\n");
    EXPECT_FALSE(steptest::Exists("C:\\T"));
    EXPECT_EQ(qtest::ReadFile(m_machine->Root() + "/registry/HKLM.hive"), "damaged");
  }
}

// A user who may not write below HKEY_LOCAL_MACHINE: the first association ends the
// run, and the rollback leaves the machine as it was.
TEST_F(TrevalaneShell, AUserWithoutTheMachinesKeys) {
  Make("xp-user");
  steptest::MachineBefore before;
  const Outcome run = Start("-installDir=C:\\\\T -acceptEULA");
  EXPECT_EQ(run.code, 112) << run.out;
  EXPECT_THAT(run.out, HasSubstr("\nRegistering file association for extension '.kpf' failed. Reason: "));
  EXPECT_THAT(run.out, HasSubstr(", aborting\n"));
  EXPECT_THAT(before.Diff(), IsEmpty());
}

TEST_F(TrevalaneShell, InstalledFilesAreThePayloads) {
  Make("xp-admin");
  const Outcome run = Start("-installDir=C:\\\\T -acceptEULA");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  for (const char* name : {"trevalane.exe", "vantrope.exe", "orrindel.exe", "uninst.exe"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Sha256(steptest::HostPath("C:\\T\\" + std::string(name))),
              Sha256(qtest::BuildFile("installer/client/main/payload/" + std::string(name))));
  }
  // The archive decodes with xz and holds each file after its name; the uninstaller
  // inflates with python3's zlib to the installed bytes.
  const std::string decoded =
      qtest::Shell("xz --format=lzma -dc " + qtest::Quote(qtest::BuildFile("installer/client/main/trevalane.lzma")) +
                   " | od -An -v -tx1 | tr -d ' \\n'");
  size_t at = 0;
  for (const char* name : {"trevalane.exe", "vantrope.exe", "orrindel.exe"}) {
    const std::string bytes = qtest::ReadFile(qtest::BuildFile("installer/client/main/payload/" + std::string(name)));
    at = decoded.find(qtest::Hex(name, std::strlen(name)) + "65", at);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_NE(decoded.find(qtest::Hex(bytes.data(), bytes.size()), at), std::string::npos) << name;
  }
  const std::string inflated = qtest::Shell(
      "/usr/bin/python3 -c 'import zlib,sys,hashlib; print(hashlib.sha256(zlib.decompress(open(sys.argv[1],\"rb\")"
      ".read())).hexdigest())' " +
      qtest::Quote(qtest::BuildFile("installer/client/main/uninst.zlib")));
  EXPECT_EQ(inflated.substr(0, 64), Sha256(steptest::HostPath("C:\\T\\uninst.exe")));
}

// What make run-trevalane runs, on a fresh machine of this build: the run and its
// report.
TEST_F(TrevalaneShell, TheRunScript) {
  Make("xp-admin");
  const std::string build = qtest::BuildFile("");
  int status = -1;
  const std::string report = winplat::testing::RunCommand(
      "BUILD=" + qtest::Quote(build) +
          " INSTALLER=installer/client/main/TrevalaneInstaller KEYS='HKLM\\SOFTWARE\\Classes\\.kpf' bash " +
          qtest::Quote(qtest::SourceFile("scripts/run_installer.sh")) + " '-installDir=C:\\T' -acceptEULA 2>&1",
      &status);
  EXPECT_EQ(status, 0) << report;
  for (const char* part :
       {"\nQuarvel Trevalane 4.29 installation completed\n== exit code 0\n", "Quarvel.Trevalane.4.29.Profile",
        "Session Manager\\Environment: Path    REG_EXPAND_SZ    %SystemRoot%\\system32;", ";C:\\T\n",
        "  C:\\T\\trevalane.exe\n", "control 0x", "Broadcast: 0x001A"})
    EXPECT_THAT(report, HasSubstr(part));
}

// What `make run-halvern ARGS=...` and `make run-trevalane ARGS=...` run (the recipe's
// last command, as `make -n` prints it), on a fresh machine of this build: the words
// reach the installer as written on a Windows command line, backslashes kept, quotes
// taken off.
TEST_F(TrevalaneShell, TheRunTargetsPassArgsAsWritten) {
  struct Case {
    const char* target;
    const char* args;
    const char* installed;
  } cases[] = {
      {"run-halvern", "-installDir=C:\\Labs\\Halvern-lab \"-acceptEULA\"", "C:\\Labs\\Halvern-lab\\Halvern.exe"},
      {"run-trevalane", "-installDir=C:\\Labs\\Trevalane-lab \"-acceptEULA\"",
       "C:\\Labs\\Trevalane-lab\\trevalane.exe"},
  };
  const std::string source = qtest::SourceFile("");
  // The build folder as a variable of make's command line, where "$$" stands for "$".
  std::string build;
  for (const char c : qtest::BuildFile("")) build += c == '$' ? std::string("$$") : std::string(1, c);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Make("xp-admin");
    const std::string printed =
        winplat::testing::RunCommand("make -s -n --no-print-directory -C " + qtest::Quote(source) + " " + c.target +
                                     " BUILD=" + qtest::Quote(build) + " ARGS=" + qtest::Quote(c.args) + " 2>&1");
    // The recipe's last command: the line that runs the script, with the lines it continues.
    const size_t script = printed.find("scripts/run_installer.sh");
    ASSERT_NE(script, std::string::npos) << printed;
    size_t start = printed.rfind('\n', script);
    while (start != std::string::npos && start > 0 && printed[start - 1] == '\\')
      start = printed.rfind('\n', start - 1);
    const std::string command = printed.substr(start == std::string::npos ? 0 : start + 1);
    int status = -1;
    const std::string report =
        winplat::testing::RunCommand("cd " + qtest::Quote(source) + " && " + command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_THAT(report, HasSubstr("\nInstalling " + std::string(c.installed) + "\n"));
    EXPECT_TRUE(steptest::Exists(c.installed));
  }
}

// The program's manifest is resource 24/1 of its table (the tests link the same one).
TEST(TrevalaneResources, Manifest) {
  winplat::testing::FreshMachine machine;
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  const DWORD size = SizeofResource(nullptr, found);
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(data, nullptr);
  const std::string manifest(data, size);
  EXPECT_EQ(manifest, qtest::ReadFile(qtest::SourceFile("installer/client/main/TrevalaneInstaller.manifest")));
  for (const char* field : {"name=\"Quarvel.Trevalane.Installer\" version=\"1.0.0.0\" processorArchitecture=\"x86\"",
                            "<description>SSH port forwarding client.</description>", "level=\"requireAdministrator\"",
                            "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
    EXPECT_THAT(manifest, HasSubstr(field));
}

}  // namespace

}  // namespace trevalane_installer_shell_test
