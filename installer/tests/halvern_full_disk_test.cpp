// The server installer and its uninstaller on a disk that fills up: every step that
// meets the full disk rolls back all that the run did, whatever the rollback has to
// delete; an installation that fits needs no room to be uninstalled. The same under a
// file-size limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "installer/tests/installer_run.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/paths.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace halvern_full_disk_test {

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The room a disk gains from one run to the next.
constexpr uint64_t kStep = 1024;

// A run that did not fit left the machine as it was before, and its rollback failed
// nowhere.
void ExpectRolledBackWhole(const steptest::MachineBefore& before, const runtest::Run& run) {
  EXPECT_THAT(runtest::Left(before), IsEmpty()) << run.out;
  std::vector<std::string> lines = runtest::Lines(run.out);
  if (!lines.empty()) lines.pop_back();  // the run's own failure
  const auto rollback =
      std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Rollback"); });
  for (auto line = rollback; line != lines.end(); ++line) EXPECT_THAT(*line, Not(HasSubstr("failed"))) << run.out;
}

// Runs with ever more room, from none, until the installation fits: each run that does
// not fit leaves the machine as it was, and its rollback fails nowhere. The room is
// limited from the start, or from the first call of `fromCall` whose path holds
// `fromPath` on. The exit codes of the runs that failed.
std::set<int> RunsOnAFillingDisk(const std::string& fromCall = "", const std::string& fromPath = "") {
  const runtest::SmallPayload payload;
  std::set<int> codes;
  for (uint64_t room = 0;; room += kStep) {
    SCOPED_TRACE(std::to_string(room) + " bytes free");
    runtest::Machine machine;
    winplat::Programs().UseDefaults();
    const steptest::MachineBefore before;
    if (fromCall.empty())
      winplat::Faults().LimitDiskRoom(room);
    else
      winplat::Faults().OnCall(fromCall, fromPath, [room] {
        winplat::Faults().LimitDiskRoom(room);
        return true;
      });
    const runtest::Run run = runtest::RunInstaller(runtest::kDefaultLine);
    winplat::Faults().Clear();
    if (run.code == 0) return codes;
    codes.insert(run.code);
    ExpectRolledBackWhole(before, run);
    if (room > 64 * 1024) {
      ADD_FAILURE() << "no room is enough";
      return codes;
    }
  }
}

TEST(HalvernFullDisk, EveryStepRollsBackWhole) {
  // The disk filled up at the maker's key, the association, the in-process server and
  // the uninstaller's registration (the files and the shortcuts take less room than
  // the hive's new copy for the maker's key before them, the service less than the
  // association).
  EXPECT_EQ(RunsOnAFillingDisk(), (std::set<int>{106, 111, 112, 113}));
}

TEST(HalvernFullDisk, FromTheFilesOnEveryStepRollsBackWhole) {
  // The disk fills up from the site's first file on: at a file (its write's failure
  // reported as an exception, 150), a shortcut, the association, the in-process server
  // and the uninstaller's registration.
  EXPECT_EQ(RunsOnAFillingDisk("CreateFileA", "\\Quarvel Halvern\\"), (std::set<int>{105, 111, 112, 113, 150}));
}

// The installer under the file-size limit of its role ("<bytes> <file>"), as a process
// of its own: its exit code and output go to the file, the limit lifted.
CHILD_TEST(HalvernSizeLimitChild, Install) {
  const std::string role = qtest::ChildRole();
  const size_t blank = role.find(' ');
  std::signal(SIGXFSZ, SIG_IGN);
  winplat::Programs().UseDefaults();
  rlimit limit = {std::stoul(role.substr(0, blank)), RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const runtest::Run run = runtest::RunInstaller(runtest::kDefaultLine);
  limit.rlim_cur = RLIM_INFINITY;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  qtest::WriteFile(role.substr(blank + 1), std::to_string(run.code) + "\n" + run.out);
}

// A new installation under a file-size limit, from one below the machine's hive up to
// one the installation fits in, 2 KiB apart: the hive outgrows the limit on the way,
// and each run that stops at it leaves the machine as it was (its rollback writes the
// hive within the limit), and its rollback fails nowhere.
TEST(HalvernFullDisk, UnderAFileSizeLimitEveryStepRollsBackWhole) {
  const runtest::SmallPayload payload;
  const qtest::TempDir dir("limited");
  const std::string result = dir.File("run");
  std::set<int> codes;
  for (off_t over = -static_cast<off_t>(kStep);; over += 2 * kStep) {
    runtest::Machine machine;
    const steptest::MachineBefore before;
    struct stat hive;
    ASSERT_EQ(stat(winplat::RootFile("registry/HKLM.hive").c_str(), &hive), 0);
    const off_t limit = hive.st_size + over;
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
    ASSERT_EQ(qtest::RunChild("HalvernSizeLimitChild.Install", std::to_string(limit) + " " + result), 0);
    const std::string text = qtest::ReadFile(result);
    runtest::Run run;
    run.code = std::stoi(text);
    run.out = text.substr(text.find('\n') + 1);
    if (run.code == 0) break;
    codes.insert(run.code);
    ExpectRolledBackWhole(before, run);
    if (over > 64 * 1024) {
      ADD_FAILURE() << "no limit is enough";
      break;
    }
  }
  // Stopped at the maker's key (the hive already past the limit), the
  // association, the in-process server and the uninstaller's registration.
  EXPECT_EQ(codes, (std::set<int>{106, 111, 112, 113}));
}

}  // namespace

}  // namespace halvern_full_disk_test
