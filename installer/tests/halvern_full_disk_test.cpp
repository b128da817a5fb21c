// The server installer and its uninstaller on a disk that fills up: every step that
// meets the full disk rolls back all that the run did, whatever the rollback has to
// delete; an installation that fits needs no room to be uninstalled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "installer/tests/installer_run.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/programs.h"
#include "winplat/testing.h"

namespace halvern_full_disk_test {

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The room a disk gains from one run to the next.
constexpr uint64_t kStep = 1024;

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
    EXPECT_THAT(runtest::Left(before), IsEmpty()) << run.out;
    std::vector<std::string> lines = runtest::Lines(run.out);
    lines.pop_back();  // the run's own failure
    const auto rollback =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Rollback"); });
    for (auto line = rollback; line != lines.end(); ++line) EXPECT_THAT(*line, Not(HasSubstr("failed"))) << run.out;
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

}  // namespace

}  // namespace halvern_full_disk_test
