// The folder step, the uninstall options and the removal of rollbacks: what each
// prints, asks and records, and that a rollback leaves the machine as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VoRarEzu/win_error_message.h"
#include "installer/directory_step.h"
#include "installer/install_step.h"
#include "installer/reboot_delete.h"
#include "installer/tests/step_support.h"
#include "winplat/file_system.h"
#include "winplat/security.h"
#include "winplat/ui.h"

namespace directory_step_test {

namespace {

using steptest::Caught;
using steptest::Exists;
using steptest::MachineBefore;
using steptest::Outcome;
using steptest::SetOptions;
using steptest::UninstallParam;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using winplat::testing::FreshMachine;

// Expectations use the same formatter as the installer, so they carry this machine's error text.
std::string ErrorText(DWORD code) { return FormatWindowsError(code).Str(); }

// Every missing folder on the path gets its own step: the uninstall parameter lists them deepest
// first as -delDir, and the rollback removes them in that same order until the machine matches its
// snapshot again.
TEST(CreateDirectoryStep, MissingParentsAreStepsOfTheirOwn) {
  struct Case {
    const char* what;
    std::string existing;  // a folder made first ("" for none)
    std::string path;
    int flags;
    std::string param;
    std::string rollback;  // printed by the rollback
  } cases[] = {
      {"two missing below C:\\a", "C:\\a", "C:\\a\\b\\c", 0, " \"-delDir=C:\\a\\b\\c\" \"-delDir=C:\\a\\b\"",
       "Rollback: removing previously created C:\\a\\b\\c\nRollback: removing previously created C:\\a\\b\n"},
      {"a trailing backslash", "C:\\a", "C:\\a\\b\\", 4, " \"-delDir=C:\\a\\b\\\"",
       "Rollback: removing previously created C:\\a\\b\\\n"},
      {"a drive's first folder", "", "C:\\T", 1, " \"-delDir=C:\\T\"", "Rollback: removing previously created C:\\T\n"},
      {"a share's folders", "", "\\\\srv\\share\\a\\b", 0,
       " \"-delDir=\\\\srv\\share\\a\\b\" \"-delDir=\\\\srv\\share\\a\"",
       "Rollback: removing previously created \\\\srv\\share\\a\\b\nRollback: removing previously created "
       "\\\\srv\\share\\a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    // UNC paths need their share root to exist on the host; only the folders below the share are
    // created.
    std::filesystem::create_directories(winplat::RootFile("unc/srv/share"));
    if (!c.existing.empty()) {
      // The folder made here already exists, so it is neither recorded nor removed; only the
      // folders below it are.
      ASSERT_TRUE(CreateDirectoryA(c.existing.c_str(), nullptr));
    }
    // The snapshot is taken after the setup, so the diff judges only what the step did.
    const MachineBefore before;
    SetOptions("C:\\T");
    std::unique_ptr<CreateDirectoryStep> step;
    // A successful construction prints nothing and asks for no exit.
    const Outcome made = Caught([&] { step = std::make_unique<CreateDirectoryStep>(c.path, nullptr, c.flags); });
    EXPECT_EQ(made.printed, "");
    EXPECT_EQ(made.exit, std::nullopt);
    // For example, with C:\a present and C:\a\b\c asked for, the result is -delDir=C:\a\b\c and
    // then -delDir=C:\a\b, and C:\a is left out.
    EXPECT_EQ(UninstallParam(), c.param);
    EXPECT_TRUE(Exists(c.path));
    // Destroying a step that was never committed rolls it back, with one printed line for each
    // folder it removes.
    EXPECT_EQ(Caught([&] { step.reset(); }).printed, c.rollback);
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// With only the server folder present, the step tries to make the share folder itself, fails with
// ERROR_PATH_NOT_FOUND and exits with 102, yet both folders are already in the uninstall
// parameter.
TEST(CreateDirectoryStep, AMissingShareIsTriedButNeverTheServer) {
  FreshMachine machine;
  std::filesystem::create_directories(winplat::RootFile("unc/srv"));
  SetOptions("C:\\T");
  const MachineBefore before;
  const Outcome outcome = Caught([] { CreateDirectoryStep step("\\\\srv\\share\\dir", nullptr, 0); });
  EXPECT_EQ(outcome.printed,
            "Unable to create target directory '\\\\srv\\share': " + ErrorText(ERROR_PATH_NOT_FOUND) + "\n");
  EXPECT_EQ(outcome.exit, 102);
  EXPECT_EQ(UninstallParam(), " \"-delDir=\\\\srv\\share\\dir\" \"-delDir=\\\\srv\\share\"");
  EXPECT_THAT(before.Diff(), IsEmpty());
}

TEST(CreateDirectoryStep, CommittedOrExistingFoldersStay) {
  FreshMachine machine;
  SetOptions("C:\\T");
  ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
  steptest::MakeFile("C:\\T\\kept.txt");
  {
    CreateDirectoryStep existing("C:\\T", nullptr, 0);
    // A folder that was already there makes the step committed at once, so its destruction keeps
    // the folder and the files in it.
    EXPECT_TRUE(existing.Committed());
  }
  EXPECT_TRUE(Exists("C:\\T\\kept.txt"));
  {
    CreateDirectoryStep made("C:\\a\\b", nullptr, 0);
    made.Commit();  // commits the parent step too
  }
  EXPECT_TRUE(Exists("C:\\a\\b"));
  // With the fourth option set, a step destroyed without a commit keeps its folders, and both
  // folders are still recorded.
  SetOptions("C:\\T", false, false, true);
  { CreateDirectoryStep kept("C:\\n\\m", nullptr, 0); }
  EXPECT_TRUE(Exists("C:\\n\\m"));
  EXPECT_EQ(UninstallParam(), " \"-delDir=C:\\n\\m\" \"-delDir=C:\\n\"");
}

// A kMustBeEmpty target that is a file or holds files is refused. Unattended runs print and exit,
// interactive ones show a box instead, force turns the refusal into a warning, and the answer Yes
// continues while No cancels with 103. The exit codes differ by mode, as the cases list them.
TEST(CreateDirectoryStep, RefusalsAndFailures) {
  const std::string notDir =
      "Unable to create target directory 'C:\\T': The specified target path already exists and is not a directory";
  const std::string notEmptyQuestion =
      "Target Directory Already Exists | Warning: 'C:\\T' directory already exists and is not empty.\nContinuing "
      "installation is not recommended. Do you want to continue anyway? | 0x00000034";
  struct Case {
    const char* what;
    std::string setup;  // "file", "full", "fault", "noparent"
    bool interactive;
    bool force;
    int answer;
    std::string printed;
    std::optional<int> exit;
    std::string box;
  } cases[] = {
      {"a file, unattended", "file", false, false, 0, notDir + ", aborting\n", 101, ""},
      {"a file, interactive", "file", true, false, 0, "", 103,
       "Invalid Target Directory | " + notDir + ". | 0x00000010"},
      {"not empty", "full", false, false, 0, "Target directory 'C:\\T' already exists and is not empty, aborting\n",
       103, ""},
      {"not empty, forced", "full", false, true, 0,
       "Warning: target directory 'C:\\T' already exists and is not empty\n", std::nullopt, ""},
      {"not empty, Yes", "full", true, false, IDYES, "", std::nullopt, notEmptyQuestion},
      {"not empty, No", "full", true, false, IDNO, "Installation canceled by user (directory not empty)\n", 103,
       notEmptyQuestion},
      {"CreateDirectoryA fails, unattended", "fault", false, false, 0,
       "Unable to create target directory 'C:\\T': " + ErrorText(5) + "\n", 102, ""},
      {"CreateDirectoryA fails, interactive", "fault", true, false, 0, "", 101,
       "Directory Creation Failed | Unable to create target directory 'C:\\T': " + ErrorText(5) + " | 0x00000010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    if (c.setup == "file") steptest::MakeFile("C:\\T");
    if (c.setup == "full") steptest::MakeFile("C:\\T\\x");
    // The next CreateDirectoryA fails with ERROR_ACCESS_DENIED, whose code 5 is the one used in
    // the expected texts.
    if (c.setup == "fault") winplat::Faults().Add("CreateDirectoryA", ERROR_ACCESS_DENIED);
    // The answer is queued only for the cases whose box asks a question.
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    SetOptions("C:\\T", c.interactive, c.force);
    const MachineBefore before;
    const Outcome outcome =
        Caught([&] { CreateDirectoryStep step("C:\\T", nullptr, CreateDirectoryStep::kMustBeEmpty); });
    EXPECT_EQ(outcome.printed, c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    // Unattended cases must show no box at all, and interactive ones exactly the single box
    // listed.
    if (c.box.empty()) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), IsEmpty());
    } else {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), ElementsAre(c.box));
    }
    // Every refusal and failure leaves the machine as the snapshot found it.
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// With kNoParents, C:\a is not made, so creating C:\a\b fails; the exit is 102 unattended and 101
// interactive, and the target is recorded even so.
TEST(CreateDirectoryStep, WithoutParentsTheCreationFails) {
  for (bool interactive : {false, true}) {
    FreshMachine machine;
    SetOptions("C:\\T", interactive);
    const MachineBefore before;
    const Outcome outcome =
        Caught([] { CreateDirectoryStep step("C:\\a\\b", nullptr, CreateDirectoryStep::kNoParents); });
    EXPECT_EQ(outcome.exit, interactive ? 101 : 102);
    EXPECT_EQ(UninstallParam(), " \"-delDir=C:\\a\\b\"");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// By default the given security is applied to every folder the step creates;
// kParentsDefaultSecurity limits it to the target and leaves the parents with their default.
TEST(CreateDirectoryStep, SecurityGoesToTheTargetOrToEveryFolder) {
  FreshMachine machine;
  SetOptions("C:\\T");
  winplat::KeySecurity security;
  // A protected DACL holding a single entry, so the stored security can be told apart from what a
  // folder gets by default.
  security.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, winplat::SidFromText("S-1-5-32-544")}};
  // The attributes point into this vector, so it must outlive the constructions that read the
  // descriptor.
  std::vector<BYTE> descriptor = winplat::SelfRelativeDescriptor(security);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.data(), FALSE};
  CreateDirectoryStep parentsDefault("C:\\a\\b", &attributes, CreateDirectoryStep::kParentsDefaultSecurity);
  CreateDirectoryStep parentsAlike("C:\\c\\d", &attributes, 0);
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\a\\b"), security);
  EXPECT_NE(winplat::StoredFileSecurity(u"C:\\a"), security);
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\c\\d"), security);
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\c"), security);
}

// The step takes over an existing folder and cancels a reboot deletion already pending for it, so
// the folder survives the reboot.
TEST(CreateDirectoryStep, APendingRemovalOfTheFolderIsCleared) {
  FreshMachine machine;
  SetOptions("C:\\T");
  ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
  ASSERT_TRUE(ScheduleDeleteOnReboot("C:\\T"));
  CreateDirectoryStep step("C:\\T", nullptr, 0);
  machine.Reboot();
  EXPECT_TRUE(Exists("C:\\T"));
}

// The rollback's RemoveDirectory fails with ERROR_DIR_NOT_EMPTY because of the stray file, so the
// folder's removal is scheduled for the reboot instead.
TEST(Rollback, AFolderThatStillHoldsFilesIsScheduled) {
  FreshMachine machine;
  SetOptions("C:\\T");
  auto step = std::make_unique<CreateDirectoryStep>("C:\\T", nullptr, 0);
  steptest::MakeFile("C:\\T\\stray.txt");
  const Outcome outcome = Caught([&] { step.reset(); });
  EXPECT_EQ(outcome.printed, "Rollback: removing previously created C:\\T\nRollback: error removing directory: " +
                                 ErrorText(ERROR_DIR_NOT_EMPTY) + "\nScheduling removing directory on reboot\n");
  // The stray file goes before the reboot, so the scheduled folder removal can succeed.
  DeleteFileA("C:\\T\\stray.txt");
  machine.Reboot();
  EXPECT_FALSE(Exists("C:\\T"));
}

TEST(Rollback, ALockedFileIsScheduledAndGoesAtTheRestart) {
  for (bool interactive : {false, true}) {
    FreshMachine machine;
    SetOptions("C:\\T", interactive);
    const MachineBefore before;
    steptest::MakeFile("C:\\T\\A");
    // The lock makes the rollback's deletion fail with ERROR_SHARING_VIOLATION, which sends it to
    // the reboot schedule; interactive runs also show a box with the reason.
    winplat::Faults().LockFile("C:\\T\\A");
    const Outcome outcome = Caught([] { RemoveInstalledFile("C:\\T\\A"); });
    EXPECT_EQ(outcome.printed, "Rollback: removing previously created C:\\T\\A\nFile deletion failed: " +
                                   ErrorText(ERROR_SHARING_VIOLATION) + "\nScheduling file deletion on reboot\n");
    if (interactive) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"),
                  ElementsAre("File Deletion Failed | Unable to remove previously created 'C:\\T\\A'.\nReason: " +
                              ErrorText(ERROR_SHARING_VIOLATION) +
                              "\nThe file will be scheduled for deletion on reboot. | 0x00000010"));
    }
    // The lock is lifted before the reboot so that the scheduled deletion can take place.
    winplat::Faults().Clear();
    machine.Reboot();
    EXPECT_FALSE(Exists("C:\\T\\A"));
    // The folder that came with the file is removed by hand, so the diff covers only the file.
    RemoveDirectoryA("C:\\T");
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// When the reboot scheduling through MoveFileExA fails as well, a line reporting that failure
// follows the scheduling line; RemovalKind::kShortcut gives every line its shortcut wording.
TEST(Rollback, ASchedulingFailureIsPrinted) {
  FreshMachine machine;
  SetOptions("C:\\T");
  steptest::MakeFile("C:\\T\\A");
  winplat::Faults().LockFile("C:\\T\\A");
  winplat::Faults().Add("MoveFileExA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Caught([] { RemoveOnRollback(RemovalKind::kShortcut, "C:\\T\\A"); }).printed,
            "Rollback: removing previously created shortcut C:\\T\\A\nShortcut deletion failed: " +
                ErrorText(ERROR_SHARING_VIOLATION) +
                "\nScheduling remove shortcut on reboot\nScheduling remove shortcut failed\n");
}

// The upper-case path to HALVERN.EXE is recorded as -delMainFile with its letters as given, and
// the other file as -delFile; entries and appended options each come quoted with a leading space,
// in call order.
TEST(UninstallOptions, MainProgramOrOtherFile) {
  FreshMachine machine;
  SetOptions("C:\\Program Files\\Halvern");
  RecordFileForUninstall("C:\\PROGRAM FILES\\HALVERN\\HALVERN.EXE");
  RecordFileForUninstall("C:\\Program Files\\Halvern\\uninst.exe");
  AppendUninstallOption("shareResWith", "Trevalane");
  EXPECT_EQ(UninstallParam(),
            " \"-delMainFile=C:\\PROGRAM FILES\\HALVERN\\HALVERN.EXE\" \"-delFile=C:\\Program "
            "Files\\Halvern\\uninst.exe\" \"-shareResWith=Trevalane\"");
}

// Unattended runs abort with 104 and forced runs warn and go on. Interactive runs ask the same
// question every time: Yes goes on silently and No cancels with 104.
TEST(ConfirmOverwrite, AsksWarnsOrEnds) {
  const std::string question =
      "Target File Exists | Warning: 'C:\\T\\uninst.exe' already exists.\nDo you want it to be overwritten?\nClicking "
      "'Yes' will overwrite the file, clicking 'No' will abort the installation. | 0x00000034";
  struct Case {
    bool interactive, force;
    int answer;
    std::string printed;
    std::optional<int> exit;
  } cases[] = {
      {false, false, 0, "Target file 'C:\\T\\uninst.exe' already exists, aborting\n", 104},
      {false, true, 0, "Warning: 'C:\\T\\uninst.exe' already exists, will be overwritten\n", std::nullopt},
      {true, false, IDYES, "", std::nullopt},
      {true, false, IDNO, "Installation canceled by user (file already exists)\n", 104},
  };
  for (const Case& c : cases) {
    // The cases are traced by their printed text, the one field that differs in every case.
    SCOPED_TRACE(c.printed);
    FreshMachine machine;
    SetOptions("C:\\T", c.interactive, c.force);
    if (c.answer) winplat::Ui().AnswerMessageBoxes({c.answer});
    const Outcome outcome = Caught([] { ConfirmOverwrite("C:\\T\\uninst.exe"); });
    EXPECT_EQ(outcome.printed, c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    if (c.interactive) {
      EXPECT_THAT(winplat::Transcript().Texts("MessageBox"), ElementsAre(question));
    }
  }
}

}  // namespace

}  // namespace directory_step_test
