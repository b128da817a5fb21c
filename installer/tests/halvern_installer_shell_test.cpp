// The built HalvernInstaller run from a shell: a whole installation judged by sha256sum,
// xz, python3 and iconv, and the machine's transcript.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "VoRarEzu/win_error_message.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/step_support.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/machine.h"
#include "winplat/testing.h"

namespace halvern_installer_shell_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const char kFolder[] = "drive_c/Program Files/Quarvel Halvern/";

class HalvernInstallerShell : public ::testing::Test {
 protected:
  // The program with `arguments` as a shell writes them; the exit status's code.
  runtest::Run Start(const std::string& arguments) {
    int status = -1;
    winplat::testing::RunCommand(qtest::Quote(qtest::BuildFile("installer/main/HalvernInstaller")) + " " + arguments +
                                     " >" + qtest::Quote(m_dir.File("out")) + " 2>" + qtest::Quote(m_dir.File("err")),
                                 &status);
    runtest::Run run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = qtest::ReadFile(m_dir.File("out"));
    run.err = qtest::ReadFile(m_dir.File("err"));
    return run;
  }

  static std::string Sha256(const std::string& path) {
    return qtest::Shell("sha256sum < " + qtest::Quote(path)).substr(0, 64);
  }

  runtest::Machine m_machine;
  qtest::TempDir m_dir{"shell"};
};

TEST_F(HalvernInstallerShell, InstallsFromAShell) {
  // A program where an unquoted path would be tried first.
  steptest::MakeFile("C:\\Program.exe", "#!/bin/sh\necho ran > \"$WINPLAT_ROOT/program-exe-ran\"\n");
  const runtest::Run run = Start("'-installDir=C:\\Program Files\\Quarvel Halvern' -acceptEULA");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(runtest::Lines(run.out).back(), "Quarvel Halvern 4.28 installation completed.");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(qtest::Run("test -e " + qtest::Quote(winplat::RootFile("program-exe-ran"))).status == 0);

  // The files are the payload's, byte for byte.
  for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll", "uninst.exe"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Sha256(winplat::RootFile(kFolder + std::string(name))),
              Sha256(qtest::BuildFile("installer/main/payload/" + std::string(name))));
  }
  EXPECT_EQ(qtest::Shell("cat " + qtest::Quote(winplat::RootFile("services.txt"))),
            "C:\\Program Files\\Quarvel Halvern\\Halvern.exe\n");

  std::vector<std::string> started, notified;
  for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript()) {
    if (entry.kind == "ProcessStart") started.push_back(entry.text);
    if (entry.kind == "SHChangeNotify") notified.push_back(entry.text);
  }
  const std::string quoted = "\"C:\\Program Files\\Quarvel Halvern\\Halvern.exe\"";
  EXPECT_THAT(started, ElementsAre(HasSubstr(quoted + " -service"), HasSubstr(quoted + " -install")));
  EXPECT_EQ(notified.size(), 1u);
}

// Its output a pipe whose reader goes after two lines: the lines it writes after fail
// and the run goes on, installing the site whole; a run over it ends 0 too.
TEST_F(HalvernInstallerShell, AClosedOutputPipeLetsTheInstallationFinish) {
  const std::string program = qtest::Quote(qtest::BuildFile("installer/main/HalvernInstaller"));
  const std::string status = m_dir.File("status"), err = m_dir.File("err");
  const std::string out =
      winplat::testing::RunCommand("(" + program + " '-installDir=C:\\H1' -acceptEULA 2>" + qtest::Quote(err) +
                                   "; echo $? >" + qtest::Quote(status) + ") | head -n 2");
  EXPECT_EQ(runtest::Lines(out).size(), 2u) << out;
  EXPECT_EQ(qtest::ReadFile(status), "0\n") << qtest::ReadFile(err);
  for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll", "uninst.exe"}) {
    EXPECT_EQ(Sha256(winplat::RootFile("drive_c/H1/" + std::string(name))),
              Sha256(qtest::BuildFile("installer/main/payload/" + std::string(name))))
        << name;
  }
  const runtest::Run again = Start("'-installDir=C:\\H1' -acceptEULA");
  EXPECT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(runtest::Lines(again.out).back(), "Quarvel Halvern 4.28 installation completed.");
}

// Without arguments the dialog road: ROOT/ui-script.txt ticks the licence and presses
// Install, the completion box keeps its default; without a script the dialog stalls,
// the run ends with 202 and nothing changes.
TEST_F(HalvernInstallerShell, TheDialogFollowsTheUiScript) {
  {
    const steptest::MachineBefore before;
    const runtest::Run run = Start("");
    EXPECT_EQ(run.code, 202);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(before.Diff(), ::testing::IsEmpty());
  }
  qtest::WriteFile(winplat::RootFile("ui-script.txt"),
                   "dialog \"Quarvel Halvern 4.28 Installer\": click 1006; click 1\n");
  const runtest::Run run = Start("");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(runtest::Lines(run.out).back(), "Quarvel Halvern 4.28 installation completed.");
  std::vector<std::string> started;
  for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
    if (entry.kind == "ProcessStart") started.push_back(entry.text);
  const std::string folder = "\"C:\\Program Files\\Quarvel Halvern\\";
  EXPECT_THAT(started, ElementsAre(HasSubstr(folder + "Halvern.exe\" -service"),
                                   HasSubstr(folder + "Halvern.exe\" -install -interactive"),
                                   HasSubstr(folder + "pelmoth.exe\" -FirstTime")));
}

// A folder Windows refuses, given on the command line or typed into the dialog's
// folder field: a name with a character Windows refuses, a device's name, a path longer
// than CreateDirectoryA takes. The folder cannot be made, the run ends with the folder
// failure's code and installs nothing.
TEST_F(HalvernInstallerShell, AFolderWindowsRefusesInstallsNothing) {
  const std::string deep = "C:\\" + std::string(200, 'a') + "\\" + std::string(55, 'b');  // 259 characters
  struct Case {
    std::string folder;
    DWORD error;
    bool typed;  // into the dialog, else given as -installDir
  } cases[] = {
      {"C:\\bad|name<>", ERROR_INVALID_NAME, false}, {"C:\\bad|name<>", ERROR_INVALID_NAME, true},
      {"C:\\CON", ERROR_DIRECTORY, false},           {"C:\\con", ERROR_DIRECTORY, true},
      {"C:\\lpt1.txt", ERROR_DIRECTORY, false},      {"C:\\Program Files\\Nul", ERROR_DIRECTORY, false},
      {deep, ERROR_FILENAME_EXCED_RANGE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + (c.typed ? " typed" : " given"));
    const std::string failure =
        "Unable to create target directory '" + c.folder + "': " + FormatWindowsError(c.error).Str();
    runtest::Machine machine;
    qtest::WriteFile(winplat::RootFile("ui-script.txt"),
                     c.typed ? "dialog \"Quarvel Halvern 4.28 Installer\": click 1006; click 1001; settext 1001 \"\"; "
                               "type \"" +
                                   c.folder + "\"; click 1\n"
                             : "");
    const steptest::MachineBefore before;
    const runtest::Run run = Start(c.typed ? "" : "'-installDir=" + c.folder + "' -acceptEULA");
    EXPECT_EQ(run.code, c.typed ? 101 : 102) << run.out << run.err;
    if (!c.typed) {
      EXPECT_THAT(runtest::Lines(run.out), ::testing::Contains(failure));
    }
    std::vector<std::string> boxes;
    for (const winplat::TranscriptEntry& entry : winplat::testing::MachineTranscript())
      if (entry.kind == "MessageBox") boxes.push_back(entry.text);
    EXPECT_EQ(boxes, c.typed ? std::vector<std::string>{"Directory Creation Failed | " + failure + " | 0x00000010"}
                             : std::vector<std::string>{});
    EXPECT_THAT(runtest::Left(before), ::testing::IsEmpty());
  }
}

// A folder that can be made but leaves no room for its files' names within MAX_PATH:
// the first file fails, and the rollback leaves nothing.
TEST_F(HalvernInstallerShell, AFolderWithoutRoomForItsFilesInstallsNothing) {
  const std::string folder = "C:\\" + std::string(200, 'a') + "\\" + std::string(40, 'c');  // 244 characters
  const steptest::MachineBefore before;
  const runtest::Run run = Start("'-installDir=" + folder + "' -acceptEULA");
  EXPECT_EQ(run.code, 150) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("CreateFile() failed with the following error: " +
                                 FormatWindowsError(ERROR_FILENAME_EXCED_RANGE).Str()));
  EXPECT_THAT(runtest::Left(before), ::testing::IsEmpty());
}

// The payload as built decodes with xz and with python3's lzma alike, and holds every
// file's bytes.
TEST_F(HalvernInstallerShell, ThePayloadDecodesWithOtherTools) {
  const std::string archive = qtest::Quote(qtest::BuildFile("installer/main/payload.lzma"));
  const std::string byXz = qtest::Shell("xz --format=lzma -dc " + archive + " | od -An -v -tx1 | tr -d ' \\n'");
  const std::string byPython = qtest::Shell(
      "/usr/bin/python3 -c 'import lzma,sys; sys.stdout.write(lzma.open(sys.argv[1], format=lzma.FORMAT_ALONE)"
      ".read().hex())' " +
      archive);
  EXPECT_EQ(byXz, byPython);
  for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll"}) {
    SCOPED_TRACE(name);
    const std::string bytes = qtest::ReadFile(qtest::BuildFile("installer/main/payload/" + std::string(name)));
    EXPECT_THAT(byXz, HasSubstr(qtest::Hex(name, std::strlen(name))));
    EXPECT_THAT(byXz, HasSubstr(qtest::Hex(bytes.data(), bytes.size())));
  }
}

// A folder name outside ASCII is printed in the console's code page.
TEST_F(HalvernInstallerShell, PrintsFolderNamesForTheConsole) {
  const runtest::Run run = Start("'-installDir=C:\\Prüfung' -acceptEULA");
  EXPECT_EQ(run.code, 0) << run.out;
  const std::string name = qtest::Shell("printf 'C:\\\\Pr\\374fung' | iconv -f CP1252 -t UTF-8");
  EXPECT_THAT(run.out, HasSubstr("Installing " + name + "\\Halvern.exe\n"));
}

// README's uninstall recipe, for a site in a folder outside ASCII: the uninstall entry's
// UninstallString as `reg query` prints it, given to `winplat-machine run` as a shell
// passes it, removes the site.
TEST_F(HalvernInstallerShell, TheUninstallRecipeTakesAFolderOutsideAscii) {
  const runtest::Run run = Start("'-installDir=C:\\Prüfung' -acceptEULA");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::string machine = qtest::Quote(qtest::BuildFile("platform/tools/winplat-machine"));
  const std::string entry = qtest::Shell(machine + " reg query " + qtest::Quote(runtest::kEntry));
  const std::string label = "    UninstallString    REG_SZ    ";
  const size_t at = entry.find(label);
  ASSERT_NE(at, std::string::npos) << entry;
  const std::string uninstall = entry.substr(at + label.size(), entry.find('\n', at) - at - label.size());
  EXPECT_THAT(uninstall, ::testing::StartsWith("\"C:\\Prüfung\\uninst.exe\" "));
  int status = -1;
  const std::string said =
      winplat::testing::RunCommand(machine + " run " + qtest::Quote(uninstall) + " 2>&1 </dev/null", &status);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << said;
  EXPECT_EQ(runtest::RegText(runtest::kEntry, "UninstallString"), "<missing>");
  EXPECT_FALSE(qtest::Run("test -e " + qtest::Quote(winplat::RootFile("drive_c/Prüfung"))).status == 0);
}

TEST_F(HalvernInstallerShell, RefusesWithTheUsage) {
  const runtest::Run run = Start("-installDir=C:\\\\H -zz=1");
  EXPECT_EQ(run.code, 201);
  EXPECT_TRUE(run.out.starts_with("Invalid command parameter: -zz=1.\n\nThis program will install")) << run.out;
  EXPECT_THAT(run.out, Not(HasSubstr("Creating")));
}

}  // namespace

}  // namespace halvern_installer_shell_test
