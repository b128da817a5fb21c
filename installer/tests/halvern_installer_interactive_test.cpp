// The server installer's interactive road in this process: the dialog's answers given
// by a stand-in, every question and failure a scripted message box, the completion box
// and the control panel started after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer/dialog_stand_in.h"
#include "installer/installer_dialog.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/step_support.h"
#include "installer/tests/unwaited_program.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/programs.h"
#include "winplat/security.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace halvern_installer_interactive_test {

namespace {

using runtest::kCompleted;
using runtest::kDefaultLine;
using runtest::Left;
using runtest::Lines;
using runtest::RunInstaller;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The folder the dialog offers on a machine with no earlier site; the server's and the control
// panel's process starts are built from it as well.
const std::string kFolder = "C:\\Program Files\\Quarvel Halvern";
// The leading period ends the failure sentence before the question, so uninstall + kQuestion reads
// "...partally or completely.\nDo you want to continue...". The FAT text already ends in a period
// and gets only the newline and question.
const char kQuestion[] = ".\nDo you want to continue with the installation anyway?";

// The user's side of the dialog: what it leaves in the block and how it ends. The
// folder the dialog offered is kept.
struct Choices {
  std::string installDir;  // empty: the one offered
  bool controlPanel = true;
  int result = IDOK;
};
// Each helper changes one field and keeps the defaults of the rest.
Choices Folder(const std::string& installDir) { return {installDir, true, IDOK}; }
Choices PanelTicked(bool ticked) { return {"", ticked, IDOK}; }
Choices Cancelled() { return {"", true, IDCANCEL}; }

class Dialog {
 public:
  explicit Dialog(const Choices& choices = {}) {
    // The lambda captures this, so the object must outlive every run that may show the dialog;
    // copying is deleted for the same reason.
    DialogStandIn<InstallerDialogParams>::Set([this, choices](InstallerDialogParams& params) {
      // Read before the folder is overwritten below, so it holds the installer's offer and not the
      // chosen one.
      offered = params.installDir->Str();
      ++runs;
      *params.acceptEula = true;
      // The choice is converted into text in the system's ANSI code page before it goes into the
      // block.
      if (!choices.installDir.empty()) *params.installDir = CodePageText(choices.installDir, 0, kTextAll, GetACP());
      *params.startControlPanel = choices.controlPanel;
      return choices.result;
    });
  }
  ~Dialog() { DialogStandIn<InstallerDialogParams>::Set(nullptr); }
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  std::string offered;
  // Counts dialog runs; one installation shows the dialog exactly once.
  int runs = 0;
};

// "caption | text | flags" as the transcript holds a box.
std::string Box(const std::string& caption, const std::string& text, UINT flags) {
  // "0x", eight digits and the terminator take 11 bytes, within 16; MB_ICONINFORMATION prints as
  // "0x00000040".
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", flags);
  return caption + " | " + text + " | " + hex;
}

TEST(HalvernInteractive, InstallsWithTheCompletionBoxThenTheControlPanel) {
  // Both states of the control-panel box are run, each on a fresh machine.
  for (bool controlPanel : {true, false}) {
    SCOPED_TRACE(controlPanel ? "control panel ticked" : "control panel unticked");
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    // Release is called only after RunInstaller returns; the value it gives is checked below, 1
    // when the box was ticked and -1 when it was not.
    UnwaitedProgram panel("pelmoth.exe");
    Dialog dialog(PanelTicked(controlPanel));
    const runtest::Run run = RunInstaller("", true);
    const int sawReturn = panel.Release(controlPanel);
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.offered, kFolder);

    // The box (shown on standard error) before the console line, which ends the output.
    const std::string completed = std::string(kCompleted) + "\n";
    EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                ElementsAre(Box("Installation Completed", completed, MB_ICONINFORMATION)));
    // The box's echo ("caption: text") comes before the console line, and completed carries its
    // own newline, giving "Installation Completed: X\n\nX\n" where X is kCompleted.
    EXPECT_TRUE(run.out.ends_with("Installation Completed: " + completed + "\n" + completed)) << run.out;

    // The server installed interactively; the control panel started after the box and
    // not waited for, or not started at all.
    const std::string starts = "inherit=1 detached=0 \"" + kFolder + "\\Halvern.exe\" -install -interactive";
    // Unlike the server's start, the panel is started with inherit=0.
    const std::string panelStart = "inherit=0 detached=0 \"" + kFolder + "\\pelmoth.exe\" -FirstTime";
    // Only boxes and process starts are kept, so the check is about their relative order.
    std::vector<std::string> order;
    for (const winplat::TranscriptEntry& entry : winplat::Transcript().Entries())
      if (entry.kind == "MessageBox" || entry.kind == "ProcessStart") order.push_back(entry.text);
    if (controlPanel) {
      // First a "-service" start, then the interactive install, then the box, and only then the
      // panel.
      EXPECT_THAT(order, ElementsAre(HasSubstr("-service"), starts, HasSubstr("Installation Completed"), panelStart));
      EXPECT_EQ(sawReturn, 1);
    } else {
      EXPECT_THAT(order, ElementsAre(HasSubstr("-service"), starts, HasSubstr("Installation Completed")));
      EXPECT_EQ(sawReturn, -1);
    }
  }
}

// The folder the dialog offers: the default site's, else the first site listed, else
// the product's folder in Program Files.
TEST(HalvernInteractive, TheOfferedFolderAndACancelledDialog) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  // Installs a named site; from then on the dialog offers that site's folder.
  ASSERT_EQ(RunInstaller(" -installDir=C:\\L\\Halvern-lab -acceptEULA").code, 0);
  {
    Dialog cancelled(Cancelled());
    // The snapshot is taken before the cancelled run, so Diff shows only what that run changed.
    const steptest::MachineBefore before;
    // Cleared so that only this run's boxes are counted.
    winplat::Transcript().Clear();
    const runtest::Run run = RunInstaller("");
    EXPECT_EQ(run.code, 202);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(cancelled.offered, "C:\\L\\Halvern-lab");
    EXPECT_THAT(before.Diff(), IsEmpty());
    EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), IsEmpty());
  }
  // With a second installation in C:\X\Halvern, the offer moves to that folder rather than the
  // first one's.
  ASSERT_EQ(RunInstaller(" -installDir=C:\\X\\Halvern -acceptEULA").code, 0);
  Dialog cancelled(Cancelled());
  EXPECT_EQ(RunInstaller("").code, 202);
  EXPECT_EQ(cancelled.offered, "C:\\X\\Halvern");
}

// Every other box of the road, answered by script (or left to its default button).
TEST(HalvernInteractive, TheBoxesOfTheRoad) {
  const std::string fat =
      "Securing intallation directory failed: Access control is not supported by the underlaying file system.";
  const std::string uninstall = "Uninstaller failed with error code 13: Uninstallation failed partally or completely";
  const std::string link =
      "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Halvern\\Halvern Control Panel.lnk";
  // No is the default button, so a box left unanswered ends as No, as in the Windows 98 case.
  const UINT question = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
  struct Case {
    const char* what;
    const char* profile;
    void (*setUp)();
    std::string installDir;
    std::vector<int> answers;
    int code;
    // Compared as a prefix; the link boxes give only caption and text because their flags are not
    // checked.
    std::string firstBox;             // "" none
    std::optional<std::string> line;  // a line of standard output ("": it is empty); nullopt: not looked at
    // When true, nothing may be left beyond what setUp made.
    bool changesNothing;              // beyond an earlier installation
  } cases[] = {
      {"not an administrator",
       "xp-user",
       [] {},
       "",
       {},
       131,
       Box("Installation Aborted", "This program must be run by a user with administrator privileges.", MB_ICONERROR),
       "This program must be run by a user with administrator privileges, aborting.",
       true},
      {"Windows 98, the box's default",
       "win98",
       [] {},
       "",
       {},
       130,
       Box("Unsupported OS Version Detected",
           "The minimum requirement for installing Halvern is Windows NT 4.0.\nDoes your system meet Halvern minimum "
           "requirements?",
           question),
       "",
       true},
      {"an uninstaller answering 13, yes",
       "xp-admin",
       [] {
         // An earlier site is installed first and its uninstaller is made to return 13, so the run
         // under test meets a failing uninstallation.
         ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
         winplat::Programs().Set("uninstaller", "result", "13");
       },
       "",
       {IDYES},
       0,
       Box("Uninstallation failure", uninstall + kQuestion, question),
       kCompleted,
       false},
      {"an uninstaller answering 13, no",
       "xp-admin",
       [] {
         ASSERT_EQ(RunInstaller(kDefaultLine).code, 0);
         winplat::Programs().Set("uninstaller", "result", "13");
       },
       "",
       {IDNO},
       107,
       Box("Uninstallation failure", uninstall + kQuestion, question),
       "Installation canceled by user (uninstallation failure)",
       false},
      {"a FAT volume, yes",
       "xp-admin+with-fat-d",
       [] {},
       "D:\\Halvern",
       {IDYES},
       0,
       Box("Securing installation directory failure", fat + "\nDo you want to continue with the installation anyway?",
           question),
       kCompleted,
       false},
      {"a FAT volume, no",
       "xp-admin+with-fat-d",
       [] {},
       "D:\\Halvern",
       {IDNO},
       108,
       Box("Securing installation directory failure", fat + "\nDo you want to continue with the installation anyway?",
           question),
       "Installation canceled by user (securing installation directory failure)",
       true},
      {"an existing target file, no",
       "xp-admin",
       [] { steptest::MakeFile(kFolder + "\\Halvern.exe"); },
       "",
       {IDNO},
       104,
       Box("Target File Exists",
           "Warning: '" + kFolder +
               "\\Halvern.exe' already exists.\nDo you want it to be overwritten?\nClicking 'Yes' will overwrite the "
               "file, clicking 'No' will abort the installation.",
           MB_ICONWARNING | MB_YESNO),
       "Installation canceled by user (file already exists)",
       false},
      {"a target folder that is a file",
       "xp-admin",
       [] { steptest::MakeFile("C:\\F"); },
       "C:\\F",
       {},
       103,
       Box("Invalid Target Directory",
           "Unable to create target directory 'C:\\F': The specified target path already exists and is not a "
           "directory.",
           MB_ICONERROR),
       std::nullopt,
       false},
      {"a failing link, yes",
       "xp-admin",
       [] { winplat::Faults().Add("CoCreateInstance", 0x80004005, 1); },
       "",
       {IDYES},
       0,
       "Creating Shortcut Failed | Warning: creating shortcut '" + link + "' failed.",
       kCompleted,
       false},
      {"a failing link, no",
       "xp-admin",
       [] { winplat::Faults().Add("CoCreateInstance", 0x80004005, 1); },
       "",
       {IDNO},
       105,
       "Creating Shortcut Failed | Warning: creating shortcut '" + link + "' failed.",
       "Installation canceled by user (creating shortcut failed)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtest::Machine machine(c.profile);
    winplat::Programs().UseDefaults();
    // setUp runs before the snapshot, so an earlier installation counts as part of the machine
    // before.
    c.setUp();
    const steptest::MachineBefore before;
    winplat::Transcript().Clear();
    // An empty installDir keeps the offered folder; the FAT and file cases name their own.
    Dialog dialog(Folder(c.installDir));
    // The answers the boxes receive; an empty list leaves each box to its default button.
    winplat::Ui().AnswerMessageBoxes(c.answers);
    const runtest::Run run = RunInstaller("");
    // Cleared at once so a fault set in setUp cannot reach the next case.
    winplat::Faults().Clear();
    EXPECT_EQ(run.code, c.code) << run.out;
    const std::vector<std::string> boxes = winplat::Transcript().Texts("MessageBox");
    // Every case shows at least one box, which makes front() and back() valid.
    ASSERT_FALSE(boxes.empty());
    EXPECT_THAT(boxes.front(), ::testing::StartsWith(c.firstBox));
    const std::vector<std::string> lines = Lines(run.out);
    // An empty line means the whole output must be empty; nullopt skips the output check.
    if (c.line && c.line->empty()) {
      EXPECT_EQ(run.out, "");
    } else if (c.line) {
      EXPECT_THAT(lines, ::testing::Contains(*c.line));
    }
    // A run ending 0 shows the completion box last; any other code shows none.
    if (c.code == 0) {
      EXPECT_EQ(boxes.back(), Box("Installation Completed", std::string(kCompleted) + "\n", MB_ICONINFORMATION));
    } else {
      EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                              [](const std::string& box) { return box.starts_with("Installation Completed"); }),
                0);
    }
    if (c.changesNothing) {
      EXPECT_THAT(Left(before), IsEmpty());
    }
  }
}

// What each answer leaves: a FAT folder without a protected list, an installation
// without the link that failed.
TEST(HalvernInteractive, GoingOnAfterAFailure) {
  {
    // On the FAT drive, securing fails and the answer Yes lets the installation go on.
    runtest::Machine machine("xp-admin+with-fat-d");
    winplat::Programs().UseDefaults();
    Dialog dialog(Folder("D:\\Halvern"));
    winplat::Ui().AnswerMessageBoxes({IDYES});
    ASSERT_EQ(RunInstaller("").code, 0);
    // The run continued without securing the folder, so its list is not protected.
    EXPECT_FALSE(winplat::testing::Security("D:\\Halvern").control & SE_DACL_PROTECTED);
    EXPECT_TRUE(steptest::Exists("D:\\Halvern\\Halvern.exe"));
  }
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  // Count 1 makes only the first CoCreateInstance fail: the Control Panel link is missing while
  // the Uninstall link is made.
  winplat::Faults().Add("CoCreateInstance", 0x80004005, 1);
  Dialog dialog;
  winplat::Ui().AnswerMessageBoxes({IDYES});
  ASSERT_EQ(RunInstaller("").code, 0);
  winplat::Faults().Clear();
  const std::string menu = "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Halvern\\";
  EXPECT_FALSE(steptest::Exists(menu + "Halvern Control Panel.lnk"));
  EXPECT_TRUE(steptest::Exists(menu + "Uninstall Halvern.lnk"));
  // The uninstall parameters leave out the link that was never made.
  EXPECT_THAT(runtest::RegText(runtest::kEntry, "UninstallParam"),
              ::testing::Not(HasSubstr(menu + "Halvern Control Panel.lnk")));
}

// A payload of 12 bytes: the archive's error in a box and on the console, nothing left.
TEST(HalvernInteractive, AnExceptionIsShownInABox) {
  runtest::Machine machine;
  winplat::Programs().UseDefaults();
  qtest::TempDir dir("resources");
  std::filesystem::create_directories(dir.File("BINARY"));
  // Twelve bytes in place of resource 130 are too short for the archive, which throws while it
  // writes the files.
  qtest::WriteFile(dir.File("BINARY/130"), std::string(12, '\x5d'));
  // Resources come from this folder only while the variable is set; it is unset right after the
  // run so later tests get the built payload.
  setenv("WINPLAT_RESOURCE_DIR", dir.Path().c_str(), 1);
  const steptest::MachineBefore before;
  Dialog dialog;
  const runtest::Run run = RunInstaller("");
  unsetenv("WINPLAT_RESOURCE_DIR");
  EXPECT_EQ(run.code, 150);
  const std::string text = "std::exception caught: WriteFilesFromLzmaStream: insufficient stream length";
  // The exception's text is the last console line and also the single error box.
  EXPECT_EQ(Lines(run.out).back(), text);
  EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), ElementsAre(Box("Exception", text, MB_ICONERROR)));
  EXPECT_THAT(Left(before), IsEmpty());
}

}  // namespace

}  // namespace halvern_installer_interactive_test
