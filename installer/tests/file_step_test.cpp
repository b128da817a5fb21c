// The packed-file step and the archive read from the program's resources: written,
// confirmed, refused, failed, and rolled back to the machine as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "installer/file_step.h"
#include "installer/lzma_stream_writer.h"
#include "installer/reboot_delete.h"
#include "installer/resources.h"
#include "installer/tests/step_support.h"
#include "testing/judges.h"
#include "testing/sample_data.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"

namespace file_step_test {

namespace {

using steptest::Caught;
using steptest::Exists;
using steptest::HostPath;
using steptest::MachineBefore;
using steptest::Outcome;
using steptest::SetOptions;
using steptest::UninstallParam;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using winplat::testing::FreshMachine;

// The place the uninstaller resource is written to, inside the folder C:\T that SetOptions makes
// the target.
const std::string kUninstaller = "C:\\T\\uninst.exe";

// The built file that the installed uninstaller must equal byte for byte.
std::string Standin() { return qtest::BuildFile("platform/standins/standin-uninstaller"); }

// Construction writes the resource, prints its Installing line and records -delFile; destruction
// without a commit deletes the file again.
TEST(InstallFileStep, TheUninstallerWrittenAndRolledBack) {
  FreshMachine machine;
  SetOptions("C:\\T");
  ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
  const MachineBefore before;
  std::unique_ptr<InstallFileStep> step;
  EXPECT_EQ(Caught([&] { step = std::make_unique<InstallFileStep>(kUninstallerResource, ""); }).printed,
            "Installing " + kUninstaller + "\n");
  EXPECT_EQ(UninstallParam(), " \"-delFile=" + kUninstaller + "\"");
  // cmp exits with 0 only when the two files are identical.
  EXPECT_EQ(qtest::Run("cmp " + qtest::Quote(Standin()) + " " + qtest::Quote(HostPath(kUninstaller))).status, 0);
  EXPECT_EQ(Caught([&] { step.reset(); }).printed, "Rollback: removing previously created " + kUninstaller + "\n");
  EXPECT_THAT(before.Diff(), IsEmpty());

  // Committed, it stays; a deletion pending for it is gone.
  steptest::MakeFile(kUninstaller);
  // The deletion is scheduled and the file removed, so the step writes it afresh; after the commit
  // the reboot must not remove it.
  ASSERT_TRUE(ScheduleDeleteOnReboot(kUninstaller));
  ASSERT_TRUE(DeleteFileA(kUninstaller.c_str()));
  InstallFileStep kept(kUninstallerResource, "");
  kept.Commit();
  machine.Reboot();
  EXPECT_TRUE(Exists(kUninstaller));
}

// Without force the step exits with 104 before writing; with force it warns and writes. In both
// cases the file is recorded, and destroying the step keeps it because it was there before.
TEST(InstallFileStep, AnExistingFile) {
  struct Case {
    bool force;
    std::string printed;
    std::optional<int> exit;
  } cases[] = {
      {false, "Target file '" + kUninstaller + "' already exists, aborting\n", 104},
      {true, "Warning: '" + kUninstaller + "' already exists, will be overwritten\nInstalling " + kUninstaller + "\n",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    FreshMachine machine;
    SetOptions("C:\\T", false, c.force);
    steptest::MakeFile(kUninstaller, "earlier");
    std::unique_ptr<InstallFileStep> step;
    const Outcome outcome = Caught([&] { step = std::make_unique<InstallFileStep>(kUninstallerResource, ""); });
    EXPECT_EQ(outcome.printed, c.printed);
    EXPECT_EQ(outcome.exit, c.exit);
    // Recorded all the same, and never deleted by the rollback.
    EXPECT_EQ(UninstallParam(), " \"-delFile=" + kUninstaller + "\"");
    step.reset();
    EXPECT_TRUE(Exists(kUninstaller));
  }
}

// A failure either to open or to write must name the failing call and leave no partial file
// behind.
TEST(InstallFileStep, AFailedWriteLeavesNothing) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::string error;
  } cases[] = {
      {"CreateFileA", [] { winplat::Faults().Add("CreateFileA", ERROR_ACCESS_DENIED, 0, "uninst"); },
       "CreateFileA() failed"},
      {"a full disk", [] { winplat::Faults().LimitDiskRoom(1000); }, "WriteFile() failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshMachine machine;
    SetOptions("C:\\T");
    ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
    const MachineBefore before;
    // The fault is armed after the folder exists, so only the file's own creation or write meets
    // it.
    c.fault();
    const Outcome outcome = Caught([] { InstallFileStep step(kUninstallerResource, ""); });
    EXPECT_THAT(outcome.error, HasSubstr(c.error));
    // Faults are cleared first, so the diff reads the machine without any of them.
    winplat::Faults().Clear();
    EXPECT_THAT(before.Diff(), IsEmpty());
  }
}

// The archive as the program's resource 130 (a file of WINPLAT_RESOURCE_DIR).
class ArchiveResource {
 public:
  // The archive is written as BINARY/130 in a temporary folder, and WINPLAT_RESOURCE_DIR points
  // there; the variable belongs to the whole process, so only one instance should be alive at a
  // time.
  explicit ArchiveResource(const std::string& archive) : m_dir("resources") {
    std::filesystem::create_directories(m_dir.File("BINARY"));
    qtest::WriteFile(m_dir.File("BINARY/130"), archive);
    setenv("WINPLAT_RESOURCE_DIR", m_dir.Path().c_str(), 1);
  }
  // Unsetting the variable on destruction keeps later tests from reading this archive.
  ~ArchiveResource() { unsetenv("WINPLAT_RESOURCE_DIR"); }

 private:
  qtest::TempDir m_dir;
};

TEST(ArchiveWriter, WritesTheArchiveOfItsResource) {
  FreshMachine machine;
  SetOptions("C:\\T");
  ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr));
  qtest::TempDir dir("files");
  // Random bytes barely compress while sample text compresses well, so the archive holds data of
  // both kinds.
  const std::string program = dir.Write("Halvern.exe", qtest::RandomBytes(100 * 1000, 5));
  const std::string settings = dir.Write("orrindel.exe", qtest::SampleText(300 * 1000));
  const std::string archive = dir.File("archive.lzma");
  ASSERT_EQ(qtest::Run(qtest::Quote(qtest::BuildFile("installer/tools/archive-builder")) + " " + qtest::Quote(archive) +
                       " Halvern.exe " + qtest::Quote(program) + " orrindel.exe " + qtest::Quote(settings))
                .status,
            0);
  const ArchiveResource resource(qtest::ReadFile(archive));
  const MachineBefore before;
  auto step = std::make_unique<WriteFilesFromLzmaStream>();
  EXPECT_EQ(Caught([&] { step->Write(kArchiveResource, "C:\\T"); }).printed,
            "Installing C:\\T\\Halvern.exe\nInstalling C:\\T\\orrindel.exe\n");
  // The archive's first file is recorded as -delMainFile and the second as -delFile.
  EXPECT_EQ(UninstallParam(), " \"-delMainFile=C:\\T\\Halvern.exe\" \"-delFile=C:\\T\\orrindel.exe\"");
  EXPECT_EQ(qtest::ReadFile(HostPath("C:\\T\\Halvern.exe")), qtest::ReadFile(program));
  EXPECT_EQ(qtest::ReadFile(HostPath("C:\\T\\orrindel.exe")), qtest::ReadFile(settings));
  // Destroying the writer without a commit removes both files.
  step.reset();
  EXPECT_THAT(before.Diff(), IsEmpty());

  // Without the resource: the resource call's failure.
  step = std::make_unique<WriteFilesFromLzmaStream>();
  // Only resource 130 exists, so 131 + 1000 = 1131 is not found and the writer reports
  // FindResourceA's failure.
  EXPECT_THAT(Caught([&] { step->Write(131 + 1000, "C:\\T"); }).error, HasSubstr("FindResourceA() failed"));
}

}  // namespace

}  // namespace file_step_test
