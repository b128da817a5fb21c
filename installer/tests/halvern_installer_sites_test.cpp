// The server installer's run in this process against what a machine already holds: a
// named site, an earlier installation, a second installation, the install folder's
// volume and list, folders it must not reach, a damaged payload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "installer/dialog_stand_in.h"
#include "installer/installer_dialog.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/step_support.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/programs.h"
#include "winplat/resources.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace halvern_installer_sites_test {

namespace {

using runtest::kCompleted;
using runtest::kDefaultLine;
using runtest::kEntry;
using runtest::Lines;
using runtest::RegText;
using runtest::RunInstaller;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;

const char kMenu[] = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\";

// A regular expression matching `text` literally.
std::string Literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([\\"().*+?\[\]{}|^$])"), R"(\$&)");
}

TEST(HalvernInstallerSites, ANamedSiteAndASettingsFile) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  const runtest::Run run =
      RunInstaller(" -installDir=C:\\Labs\\HALVERN-lab -acceptEULA \"-settings=C:\\My Settings.hsf\"");
  ASSERT_EQ(run.code, 0) << run.out;
  const std::string entry = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halvern-lab";
  EXPECT_EQ(RegText(entry, "DisplayName"), "Quarvel Halvern-lab 4.28 (remove only)");
  const std::string param = RegText(entry, "UninstallParam");
  EXPECT_TRUE(param.starts_with(" \"-delDir=C:\\Labs\\HALVERN-lab\"")) << param;
  EXPECT_THAT(param, Not(HasSubstr("-shareResWith")));
  EXPECT_THAT(param, Not(HasSubstr("-rstFileAssoc")));
  EXPECT_FALSE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Classes\\.hsf"));
  const std::string menu = std::string(kMenu) + "Quarvel Halvern-lab\\";
  EXPECT_TRUE(winplat::testing::ReadShortcut(menu + "Halvern-lab Control Panel.lnk"));
  const auto uninstall = winplat::testing::ReadShortcut(menu + "Uninstall Halvern-lab.lnk");
  ASSERT_TRUE(uninstall);
  EXPECT_EQ(uninstall->arguments, "Halvern-lab");
  EXPECT_THAT(winplat::Transcript().Texts("Program"),
              ElementsAre(HasSubstr("-service"),
                          "C:\\Labs\\HALVERN-lab\\Halvern.exe -install -settingsFile=\"C:\\My "
                          "Settings.hsf\""));
}

// An earlier installation whose uninstaller answers 13: the run stops, or goes on with
// -force.
TEST(HalvernInstallerSites, AnEarlierInstallationThatStays) {
  const std::string failed = "Uninstaller failed with error code 13: Uninstallation failed partally or completely";
  for (bool force : {false, true}) {
    SCOPED_TRACE(force ? "-force" : "");
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
    winplat::Programs().Set("uninstaller", "result", "13");
    winplat::Transcript().Clear();
    const runtest::Run run = RunInstaller(std::string(kDefaultLine) + (force ? " -force" : ""));
    EXPECT_EQ(run.code, force ? 0 : 107);
    const std::vector<std::string> lines = Lines(run.out);
    if (force) {
      EXPECT_THAT(lines, ::testing::Contains("Warning: " + failed));
      EXPECT_EQ(lines.back(), kCompleted);
    } else {
      EXPECT_EQ(lines.back(), failed + " (use /Force flag to override uninstallation failure); aborting");
    }
    // The registered line ends with a blank; the handshake's handles follow as hex.
    EXPECT_THAT(winplat::Transcript().Texts("Program").front(),
                MatchesRegex(Literal("\"C:\\Program Files\\Quarvel Halvern\\uninst.exe\" Halvern  -unat") +
                             " -result=[0-9A-F]{8} -done=[0-9A-F]{8}"));
  }
}

// Before 4.07 the embedded uninstaller runs from a private folder of its own.
TEST(HalvernInstallerSites, AnOldInstallationRunsAFreshUninstaller) {
  for (bool lockFirst : {false, true}) {
    SCOPED_TRACE(lockFirst ? "uninst.exe locked" : "");
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
    winplat::Registry().SetString(kEntry, "Version", "4.06");
    winplat::Transcript().Clear();
    if (lockFirst) winplat::Faults().Add("CreateFileA", ERROR_SHARING_VIOLATION, 1, "uninst.exe");
    const runtest::Run run = RunInstaller(kDefaultLine);
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string copy = lockFirst ? "uninst[0-9]{4}\\.exe" : "uninst\\.exe";
    const std::string started = winplat::Transcript().Texts("Program").front();
    EXPECT_THAT(started, MatchesRegex("\"C:\\\\.*\\\\[^\\\\]+\\\\" + copy + "\" \"Halvern\" -unat .*"));
    // The copy and its folder go at the next restart.
    const std::string copyPath = started.substr(1, started.find('"', 1) - 1);
    winplat::testing::Reboot();
    EXPECT_FALSE(steptest::Exists(copyPath));
    EXPECT_FALSE(steptest::Exists(copyPath.substr(0, copyPath.rfind('\\'))));
  }
}

// The private folders of the temporary folder.
std::vector<std::string> PrivateFolders() {
  char temp[MAX_PATH] = {};
  EXPECT_GT(GetTempPathA(sizeof temp, temp), 0u);
  std::vector<std::string> found;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((std::string(temp) + "uninst-*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do found.push_back(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return found;
}

// A run killed while it makes that folder and its copy (before the folder, the copy or
// their scheduling) leaves nothing there once the machine restarts.
TEST(HalvernInstallerSites, AKilledRunLeavesNoPrivateFolder) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
  winplat::Registry().SetString(kEntry, "Version", "4.06");
  winplat::testing::KillPoints kills("kills");
  for (const char* call : {"CreateDirectoryA", "CreateFileA", "MoveFileExA"}) kills.At(call, "\\uninst-");
  ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
  winplat::Faults().Clear();
  ASSERT_GE(kills.Taken().size(), 3u);
  for (size_t n = 0; n < kills.Taken().size(); ++n) {
    SCOPED_TRACE("killed before " + kills.Taken()[n]);
    kills.Restore(n);
    winplat::testing::Reboot();
    EXPECT_THAT(PrivateFolders(), IsEmpty());
  }
}

// A second installation removes the first through its uninstaller and puts back the
// same machine, once restarted, but for two things: the maker's key, which now exists,
// gets the list of SOFTWARE, and the links hold the times of their new targets.
TEST(HalvernInstallerSites, InstallingTwiceGivesTheSameMachine) {
  runtest::Machine machine;
  ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
  qtest::TempDir dir("first");
  winplat::SnapshotMachine(dir.File("root"));
  const runtest::Run run = RunInstaller(kDefaultLine);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("Uninstalling the existing Halvern 4.28 installation\n"));
  // The earlier uninstaller waits in the temporary folder for the next start.
  winplat::testing::Reboot();
  EXPECT_THAT(winplat::DiffMachines(dir.File("root"), winplat::RootPath()),
              ElementsAre(HasSubstr("Quarvel Halvern/Halvern Control Panel.lnk"),
                          HasSubstr("Quarvel Halvern/Uninstall Halvern.lnk"),
                          HasSubstr("Administrative Tools/Halvern Control Panel.lnk"),
                          "key changed: HKLM [SOFTWARE\\Quarvel]"));
  // The same files, byte for byte.
  const std::string folder = "drive_c/Program Files/Quarvel Halvern/";
  for (const char* name : {"Halvern.exe", "pelmoth.exe", "orrindel.exe", "HalvernCfgManip.dll", "uninst.exe"})
    EXPECT_EQ(qtest::ReadFile(winplat::RootFile(folder + name)), qtest::ReadFile(dir.File("root/" + folder + name)));
}

TEST(HalvernInstallerSites, TheInstallFolderAndItsVolume) {
  const std::string fat =
      "Securing intallation directory failed: Access control is not supported by the underlaying file system.";
  const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const winplat::Ace adminsAll{ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_ALL_ACCESS, winplat::SidFromText("S-1-5-32-544")};
  const winplat::Ace usersWrite{ACCESS_ALLOWED_ACE_TYPE, inherit, FILE_WRITE_DATA,
                                winplat::SidFromText("S-1-5-32-545")};
  const winplat::Ace usersRead{ACCESS_ALLOWED_ACE_TYPE, inherit, 0x001200A9, winplat::SidFromText("S-1-5-32-545")};
  struct Case {
    const char* what;
    std::string line;
    std::vector<winplat::Ace> existing;  // a protected list on a folder made before
    int code;
    std::string lastLine;
    bool listKept;
  } cases[] = {
      {"FAT", " -installDir=D:\\Halvern -acceptEULA", {}, 108, fat + " (use /Force flag to override); aborting", false},
      {"FAT, -force", " -installDir=D:\\Halvern -acceptEULA -force", {}, 0, kCompleted, false},
      {"users may write", kDefaultLine, {adminsAll, usersWrite}, 0, kCompleted, false},
      {"users may read", kDefaultLine, {adminsAll, usersRead}, 0, kCompleted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtest::Machine machine("xp-admin+with-fat-d");
    winplat::Programs().UseDefaults();
    winplat::KeySecurity before;
    if (!c.existing.empty()) {
      ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Quarvel Halvern", nullptr));
      before.control = SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
      before.dacl = c.existing;
      winplat::StoreFileSecurity(u"C:\\Program Files\\Quarvel Halvern", before);
    }
    const runtest::Run run = RunInstaller(c.line);
    EXPECT_EQ(run.code, c.code);
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_EQ(lines.back(), c.lastLine);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Warning: " + fat), c.what == std::string("FAT, -force") ? 1 : 0);
    if (!c.existing.empty()) {
      const winplat::KeySecurity after = winplat::testing::Security("C:\\Program Files\\Quarvel Halvern");
      EXPECT_EQ(after == before, c.listKept);
    }
  }
}

// Outside the machine's drives, or relative: refused before anything is made.
TEST(HalvernInstallerSites, FoldersOffTheMachineFail) {
  qtest::TempDir host("host");
  for (const std::string& folder : {winplat::testing::WindowsPathText(host.File("x")), std::string("Halvern")}) {
    const std::string line = " \"-installDir=" + folder + "\" -acceptEULA";
    SCOPED_TRACE(line);
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    const runtest::Run run = RunInstaller(line);
    EXPECT_EQ(run.code, 102);
    EXPECT_THAT(run.out, Not(HasSubstr(kCompleted)));
  }
  EXPECT_TRUE(std::filesystem::is_empty(host.Path()));
}

// A folder on the drive that shows the host's files, or on a share, where the
// uninstaller deletes nothing, is refused before anything is made: named so, relative
// (the working folder is on the host's drive), chosen in the dialog. The refusal names
// the folder as given, and the full path it stands for when written otherwise (on the
// command line "\\" is one backslash, so "\\srv" names a folder of the working drive).
TEST(HalvernInstallerSites, FoldersTheUninstallerCannotReachAreRefused) {
  qtest::TempDir host("host");
  const std::string hostFolder = winplat::testing::WindowsPathText(host.File("x"));
  struct Case {
    const char* what;
    std::string folder;
    bool inDialog;
    std::string named;  // in the refusal
  } cases[] = {
      {"the host's drive", hostFolder, false, "'" + hostFolder + "'"},
      {"relative", "x", false, "'x' (" + hostFolder + ")"},
      {"a share, chosen in the dialog", "\\\\srv\\share\\Halvern", true, "'\\\\srv\\share\\Halvern'"},
      {"a share", "\\\\\\\\srv\\share\\Halvern", false, "'\\\\srv\\share\\Halvern'"},
      {"a share's name with one backslash escaped", "\\\\srv\\share\\Halvern", false,
       "'\\srv\\share\\Halvern' (Z:\\srv\\share\\Halvern)"},
      {"the host's drive, chosen in the dialog", hostFolder, true, "'" + hostFolder + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtest::Machine machine;
    machine.machine.SetProfileValue("drives", "host", "Z");
    std::filesystem::create_directories(winplat::RootFile("unc/srv/share"));
    winplat::Programs().UseDefaults();
    const steptest::MachineBefore before;
    winplat::Transcript().Clear();
    const qtest::WorkingFolder working(host.Path());
    DialogStandIn<InstallerDialogParams>::Set([&](InstallerDialogParams& params) {
      *params.acceptEula = true;
      *params.installDir = CodePageText(winplat::testing::AnsiText(c.folder), 0, kTextAll, GetACP());
      return IDOK;
    });
    const runtest::Run run = RunInstaller(c.inDialog ? "" : " \"-installDir=" + c.folder + "\" -acceptEULA");
    DialogStandIn<InstallerDialogParams>::Set(nullptr);
    EXPECT_EQ(run.code, 103);
    const std::string refusal = "Target directory " + c.named +
                                " is not on one of this computer's own drives, where it could not be uninstalled; "
                                "choose a folder on the machine's drives (such as C:\\)";
    EXPECT_THAT(Lines(run.out), ElementsAre(refusal + ", aborting"));
    if (c.inDialog) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre(winplat::testing::AnsiText("Invalid Target Directory | " + refusal + ". | 0x00000010")));
    }
    EXPECT_THAT(runtest::Left(before), IsEmpty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(host.Path()));
}

// A payload cut short or with a flipped bit: the archive's error, nothing left.
TEST(HalvernInstallerSites, ADamagedPayload) {
  const winplat::ResourceEntry* payload = nullptr;
  for (size_t i = 0; i < winplat_program_resources.count; ++i)
    if (winplat_program_resources.entries[i].id == 130) payload = &winplat_program_resources.entries[i];
  ASSERT_NE(payload, nullptr);
  const std::string bytes(reinterpret_cast<const char*>(payload->data), payload->size);
  std::string flipped = bytes;
  flipped[20] ^= 0x10;
  for (const std::string& archive : {bytes.substr(0, bytes.size() - 8), flipped}) {
    SCOPED_TRACE(archive.size());
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    qtest::TempDir dir("resources");
    std::filesystem::create_directories(dir.File("BINARY"));
    qtest::WriteFile(dir.File("BINARY/130"), archive);
    setenv("WINPLAT_RESOURCE_DIR", dir.Path().c_str(), 1);
    const steptest::MachineBefore before;
    const runtest::Run run = RunInstaller(kDefaultLine);
    unsetenv("WINPLAT_RESOURCE_DIR");
    EXPECT_EQ(run.code, 150);
    EXPECT_THAT(Lines(run.out), ::testing::Contains(::testing::StartsWith("std::exception caught: ")));
    std::vector<std::string> left = before.Diff();
    std::erase(left, "key added: HKLM [SOFTWARE\\Quarvel]");
    EXPECT_THAT(left, IsEmpty());
  }
}

}  // namespace

}  // namespace halvern_installer_sites_test
