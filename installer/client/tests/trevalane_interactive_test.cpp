// The client installer's interactive road in this process: the dialog's answers given
// by a stand-in, the completion box, the client started after it, the per-user road,
// and the question and error boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/client/client_dialog.h"
#include "installer/client/trevalane_installer.h"
#include "installer/dialog_stand_in.h"
#include "installer/tests/step_support.h"
#include "installer/tests/unwaited_program.h"
#include "testing/captured_output.h"
#include "testing/child_case.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/programs.h"
#include "winplat/registry.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace trevalane_interactive_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char kCompleted[] = "Quarvel Trevalane 4.29 installation completed";
const std::string kUserPrograms =
    "C:\\Documents and Settings\\Administrator\\Start Menu\\Programs\\Quarvel Trevalane\\";
const std::string kCommonPrograms = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Quarvel Trevalane\\";

struct Machine {
  explicit Machine(const std::string& profile = "xp-admin") : machine(profile) {
    machine.SetProfileValue("drives", "host", "none");
  }
  winplat::testing::FreshMachine machine;
};

// The user's side of the dialog: what it leaves in the block and how it ends. What the
// dialog was offered is kept.
struct Choices {
  std::string installDir = "C:\\T";
  bool allUsers = true;
  bool desktopIcon = true;
  bool runClient = true;
  int result = IDOK;
};
Choices RunClient(bool ticked) {
  Choices choices;
  choices.runClient = ticked;
  return choices;
}
Choices Cancelled() {
  Choices choices;
  choices.result = IDCANCEL;
  return choices;
}

class Dialog {
 public:
  explicit Dialog(const Choices& choices = {}) {
    DialogStandIn<ClientInstallerOptions>::Set([this, choices](ClientInstallerOptions& options) {
      offeredFolder = *options.installDir;
      offeredButton = options.buttonText;
      offeredAllUsers = *options.allUsers;
      *options.acceptEula = true;
      *options.installDir = choices.installDir;
      *options.allUsers = choices.allUsers;
      *options.createDesktopIcon = choices.desktopIcon;
      *options.runClientWhenDone = choices.runClient;
      return choices.result;
    });
  }
  ~Dialog() { DialogStandIn<ClientInstallerOptions>::Set(nullptr); }
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  std::string offeredFolder;
  std::string offeredButton;
  bool offeredAllUsers = false;
};

struct Result {
  int code = -1;
  std::string out;  // standard output and error, in the order written
};

// The installer run without arguments, as from the Start menu.
Result RunInteractive() {
  std::u16string line = u"\"C:\\Setup\\TrevalaneInstaller.exe\"";
  qtest::CapturedOutput streams(qtest::CapturedOutput::kBothMerged);
  Result run;
  run.code = TrevalaneInstallerRun(line.data());
  streams.End();
  run.out = streams.Out();
  return run;
}

// "caption | text | flags" as the transcript holds a box.
std::string Box(const std::string& caption, const std::string& text, UINT flags) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", flags);
  return caption + " | " + text + " | " + hex;
}

TEST(TrevalaneInteractive, CompletesWithTheBoxThenStartsTheClient) {
  for (bool runClient : {true, false}) {
    SCOPED_TRACE(runClient ? "run when done" : "not run");
    Machine machine;
    UnwaitedProgram client("trevalane.exe");
    Dialog dialog(RunClient(runClient));
    const Result run = RunInteractive();
    const int sawReturn = client.Release(runClient);
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(dialog.offeredFolder, "C:\\Program Files\\Quarvel Trevalane");
    EXPECT_EQ(dialog.offeredButton, "Install");
    EXPECT_TRUE(dialog.offeredAllUsers);

    // The box (on standard error) comes before the console line, which ends the output.
    const std::string box = std::string(kCompleted) + ".\n";
    EXPECT_TRUE(run.out.ends_with("Installation Completed: " + box + "\n" + kCompleted + "\n")) << run.out;
    std::vector<std::string> order;
    for (const winplat::TranscriptEntry& entry : winplat::Transcript().Entries())
      if (entry.kind == "MessageBox" || entry.kind == "ProcessStart") order.push_back(entry.text);
    const std::string completion = Box("Installation Completed", box, MB_ICONINFORMATION);
    if (runClient) {
      EXPECT_THAT(order, ElementsAre(completion, "inherit=0 detached=0 \"C:\\T\\trevalane.exe\""));
      EXPECT_EQ(sawReturn, 1);  // not waited for
    } else {
      EXPECT_THAT(order, ElementsAre(completion));
      EXPECT_EQ(sawReturn, -1);
    }
    EXPECT_TRUE(winplat::testing::ReadShortcut(kCommonPrograms + "Trevalane.lnk"));
    EXPECT_TRUE(steptest::Exists("C:\\Documents and Settings\\All Users\\Desktop\\Trevalane.lnk"));
  }
}

TEST(TrevalaneInteractive, ForTheUserWhenAllUsersIsUnticked) {
  Machine machine;
  UnwaitedProgram client("trevalane.exe");
  Choices choices = RunClient(false);
  choices.allUsers = choices.desktopIcon = false;
  Dialog dialog(choices);
  const Result run = RunInteractive();
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(winplat::testing::ReadShortcut(kUserPrograms + "Trevalane.lnk"));
  EXPECT_FALSE(steptest::Exists(kCommonPrograms));
  EXPECT_FALSE(steptest::Exists("C:\\Documents and Settings\\Administrator\\Desktop\\Trevalane.lnk"));
  const auto path = winplat::Registry().GetValue("HKCU\\Environment", "PATH");
  ASSERT_TRUE(path);
  EXPECT_EQ(std::string(path->data.begin(), path->data.end()).c_str(), std::string("C:\\T"));
}

// Cancelled, or an earlier installation: nothing changes; the button tells the
// installed version apart and the folder is the installed one.
TEST(TrevalaneInteractive, CancelAndTheEarlierInstallation) {
  Machine machine;
  const steptest::MachineBefore before;
  {
    Dialog dialog(Cancelled());
    const Result run = RunInteractive();
    EXPECT_EQ(run.code, 202);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
  const std::string entry = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane";
  winplat::Registry().SetString(entry, "InstallDir", "C:\\Old");
  for (const char* version : {"4.28", "4.29", "4.3"}) {
    winplat::Registry().SetString(entry, "Version", version);
    Dialog dialog(Cancelled());
    EXPECT_EQ(RunInteractive().code, 202);
    EXPECT_EQ(dialog.offeredFolder, "C:\\Old");
    EXPECT_EQ(dialog.offeredButton, std::string(version) == "4.28" ? "Upgrade" : "Replace") << version;
  }
}

// The dialog itself on the road: driven by a script, or stalled with nothing to drive
// it, which cancels and changes nothing.
TEST(TrevalaneInteractive, TheDialogOnTheRoad) {
  {
    Machine machine;
    const steptest::MachineBefore before;
    const Result run = RunInteractive();
    EXPECT_EQ(run.code, 202);
    EXPECT_THAT(winplat::Transcript().Texts("Stalled"),
                ElementsAre("modal loop stalled: Quarvel Trevalane 4.29 Installer"));
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
  Machine machine;
  UnwaitedProgram client("trevalane.exe");
  winplat::Ui().RunScript(
      "dialog \"Quarvel Trevalane 4.29 Installer\": click 1006; settext 1001 \"C:\\T\"; click 1013; click 1\n");
  const Result run = RunInteractive();
  client.Release(false);
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(steptest::Exists("C:\\T\\trevalane.exe"));
  EXPECT_THAT(winplat::Transcript().Texts("ProcessStart"), IsEmpty());
  EXPECT_THAT(winplat::Transcript().Texts("Stalled"), IsEmpty());
}

// The question and error boxes of the road.
TEST(TrevalaneInteractive, TheBoxesOfTheRoad) {
  const std::string uninstall = "Uninstaller failed with error code 13: Uninstallation failed partally or completely";
  const UINT question = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
  struct Case {
    const char* what;
    void (*setUp)();
    std::vector<int> answers;
    int code;
    std::string firstBox;
    std::string lastLine;
  } cases[] = {
      {"an earlier installation that stays, yes",
       [] {
         winplat::Programs().UseDefaults();
         Dialog dialog;
         ASSERT_EQ(RunInteractive().code, 0);
         winplat::Programs().Set("uninstaller", "result", "13");
       },
       {IDYES},
       0,
       Box("Uninstallation failure", uninstall + ".\nDo you want to continue with the installation anyway?", question),
       kCompleted},
      {"an earlier installation that stays, no",
       [] {
         winplat::Programs().UseDefaults();
         Dialog dialog;
         ASSERT_EQ(RunInteractive().code, 0);
         winplat::Programs().Set("uninstaller", "result", "13");
       },
       {IDNO},
       107,
       Box("Uninstallation failure", uninstall + ".\nDo you want to continue with the installation anyway?", question),
       "Installation canceled by user (uninstallation failure)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    c.setUp();
    winplat::Transcript().Clear();
    Dialog dialog(RunClient(false));
    winplat::Ui().AnswerMessageBoxes(c.answers);
    const Result run = RunInteractive();
    EXPECT_EQ(run.code, c.code) << run.out;
    const std::vector<std::string> boxes = winplat::Transcript().Texts("MessageBox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), c.firstBox);
    EXPECT_TRUE(run.out.ends_with(c.lastLine + "\n")) << run.out;
  }
}

// A damaged payload: the InstallError in a box and on the console, nothing left.
TEST(TrevalaneInteractive, AnInstallErrorIsShownInABox) {
  Machine machine;
  const std::string archive = qtest::ReadFile(qtest::BuildFile("installer/client/main/trevalane.lzma"));
  qtest::TempDir resources("resources");
  std::filesystem::create_directories(resources.File("BINARY"));
  qtest::WriteFile(resources.File("BINARY/148"), archive.substr(0, 13));
  setenv("WINPLAT_RESOURCE_DIR", resources.Path().c_str(), 1);
  Dialog dialog;
  const Result run = RunInteractive();
  unsetenv("WINPLAT_RESOURCE_DIR");
  EXPECT_EQ(run.code, 150);
  const std::vector<std::string> boxes = winplat::Transcript().Texts("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string line = boxes[0].substr(boxes[0].find(" | ") + 3, boxes[0].rfind(" | ") - boxes[0].find(" | ") - 3);
  EXPECT_TRUE(line.starts_with("Installation error: ")) << line;
  EXPECT_EQ(boxes[0], Box("Installation Error", line, MB_ICONERROR));
  EXPECT_TRUE(run.out.ends_with(line + "\n")) << run.out;
  EXPECT_FALSE(steptest::Exists("C:\\T"));
}

// The system check's box answered Yes installs on a system that fails it (a browser
// older than 4.0); the browser's version is read once a process, so in a child.
CHILD_TEST(TrevalaneInteractiveChild, OldBrowser) {
  Machine machine;
  winplat::Registry().SetString("HKLM\\SOFTWARE\\Microsoft\\Internet Explorer", "Version", "4.70.1300");
  Dialog dialog(RunClient(false));
  winplat::Ui().AnswerMessageBoxes({IDYES});
  const Result run = RunInteractive();
  EXPECT_EQ(run.code, 0) << run.out;
  const std::vector<std::string> boxes = winplat::Transcript().Texts("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0],
            Box("Unsupported OS Version Detected",
                "The minimum requirements for installing Trevalane are:\n- Windows 98 or Windows NT 4.0 SP3,\n- "
                "Internet Explorer 4.0.\n\nDoes your system meet Trevalane minimum requirements?",
                MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
  EXPECT_THAT(boxes[1], HasSubstr("Installation Completed"));
  EXPECT_TRUE(steptest::Exists("C:\\T\\trevalane.exe"));
}

TEST(TrevalaneInteractive, TheSystemCheckAnsweredYesInstalls) {
  EXPECT_EQ(qtest::RunChild("TrevalaneInteractiveChild.OldBrowser"), 0);
}

}  // namespace

}  // namespace trevalane_interactive_test
