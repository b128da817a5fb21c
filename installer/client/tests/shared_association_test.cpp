// Both products on one machine share the ".hsf" association. Removing either, whichever
// came first, leaves the other's whole; an install of either that meets a full disk
// beside the other gives the extension back to the other, and no rollback step fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "installer/client/tests/both_products.h"
#include "installer/tests/installer_run.h"
#include "installer/tests/killed_uninstall.h"
#include "installer/tests/small_payload.h"
#include "installer/tests/step_support.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/faults.h"
#include "winplat/machine_diff.h"
#include "winplat/programs.h"

namespace shared_association_test {

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kClasses = "HKLM\\SOFTWARE\\Classes\\";

using bothtest::kClient;
using bothtest::kHsf;
using bothtest::kServer;
using bothtest::Machine;
using bothtest::Product;

// ".hsf" names the product's ProgID, whose Manage command starts its program.
void ExpectAssociationOf(const Product& product) {
  EXPECT_EQ(runtest::RegText(kHsf, ""), product.progId);
  const std::string command = runtest::RegText(kClasses + product.progId + "\\Shell\\Manage\\command", "");
  const size_t end = command.find('"', 1);
  ASSERT_TRUE(command.starts_with("\"") && end != std::string::npos) << command;
  EXPECT_TRUE(steptest::Exists(command.substr(1, end - 1))) << command;
}

TEST(SharedAssociation, EitherUninstalledLeavesTheOther) {
  const runtest::SmallPayload resources(qtest::BuildFile("installer/main/uninstaller.zlib"));
  struct Case {
    const Product& first;
    const Product& second;
    bool removeFirst;
  } cases[] = {
      {kServer, kClient, false}, {kServer, kClient, true}, {kClient, kServer, false}, {kClient, kServer, true}};
  for (const Case& c : cases) {
    const Product& removed = c.removeFirst ? c.first : c.second;
    const Product& kept = c.removeFirst ? c.second : c.first;
    SCOPED_TRACE(std::string(c.first.name) + " then " + c.second.name + ", " + removed.name + " removed");
    Machine machine;
    ASSERT_EQ(c.first.install().code, 0);
    const runtest::Run second = c.second.install();
    ASSERT_EQ(second.code, 0) << second.out;
    EXPECT_THAT(second.out, HasSubstr("Warning: Replacing file association for extension '.hsf'"));
    EXPECT_EQ(killtest::RunEntry(removed.entry), 0u);
    EXPECT_FALSE(winplat::Registry().Exists(removed.entry));
    EXPECT_FALSE(winplat::Registry().Exists(kClasses + removed.progId));
    ExpectAssociationOf(kept);
  }
}

// No line of the run's rollback says that a step failed (the run's own failure aside).
void ExpectRollbackFailsNowhere(const std::string& out) {
  bool rollback = false;
  for (const std::string& line : runtest::Lines(out)) {
    rollback = rollback || line.starts_with("Rollback");
    if (rollback && !line.starts_with("Installation error: ")) {
      EXPECT_THAT(line, Not(HasSubstr("failed"))) << out;
    }
  }
}

// The room the installation needs at least (the run ends with 0), to a KiB, found by
// halving; `run` starts from the same machine each time.
uint64_t RoomNeeded(const std::function<int(uint64_t)>& run) {
  uint64_t fails = 0, fits = 128 * 1024;
  EXPECT_EQ(run(fits), 0) << "no room is enough";
  while (fits - fails > 1024) {
    const uint64_t room = (fails + fits) / 2;
    (run(room) == 0 ? fits : fails) = room;
  }
  return fits;
}

// Each product installed beside the other on a disk that fills up: from the room the
// installation needs down, 2 KiB apart, the runs that fail at a registry step (exit
// code 111, 112 or 113) roll back without a failure and leave ".hsf" on the other.
TEST(SharedAssociation, AFailedInstallGivesTheExtensionBack) {
  const runtest::SmallPayload resources(qtest::BuildFile("installer/main/uninstaller.zlib"));
  struct Case {
    const Product& installed;
    const Product& scanned;
    std::set<int> sharedSteps;  // exit codes of the steps the road goes through, one seen
  } cases[] = {{kClient, kServer, {111, 112}}, {kServer, kClient, {112}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scanned.name) + " beside the " + c.installed.name);
    Machine machine;
    ASSERT_EQ(c.installed.install().code, 0);
    const qtest::TempDir dir("beside");
    winplat::SnapshotMachine(dir.File("root"));
    runtest::Run last;
    const auto run = [&](uint64_t room) {
      killtest::Restore(dir.File("root"));
      winplat::Programs().UseDefaults();
      winplat::Faults().LimitDiskRoom(room);
      last = c.scanned.install();
      winplat::Faults().Clear();
      return last.code;
    };
    const uint64_t needed = RoomNeeded(run);
    std::set<int> codes;
    for (uint64_t room = needed - 1024; room >= 2048; room -= 2048) {
      SCOPED_TRACE(std::to_string(room) + " bytes free");
      const int code = run(room);
      if (code < 111 || code > 113) break;
      codes.insert(code);
      ExpectRollbackFailsNowhere(last.out);
      ExpectAssociationOf(c.installed);
    }
    bool shared = false;
    for (const int code : codes) shared = shared || c.sharedSteps.contains(code);
    EXPECT_TRUE(shared) << ::testing::PrintToString(codes);
  }
}

// The server installed beside the client on a disk that is full from a step after the
// association on: the association's ProgID keys, which a rollback leaves, took room
// after ".hsf" was shortened, and the rollback still writes the client's longer ProgID
// back.
TEST(SharedAssociation, ADiskFullAfterTheAssociationGivesTheExtensionBack) {
  const runtest::SmallPayload resources(qtest::BuildFile("installer/main/uninstaller.zlib"));
  struct Case {
    const char* step;  // the first that finds the disk full
    const char* call;
    const char* match;
    int code;
  } cases[] = {
      {"service", "CreateProcessA", " -service", 110},
      {"in-process server", "LoadLibraryA", "HalvernCfgManip", 111},
      {"uninstaller's registration", "RegSetValueExA", "DisplayIcon", 113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Machine machine;
    ASSERT_EQ(kClient.install().code, 0);
    winplat::ResetInProcessState();  // the client's installer ended: the server's is a process of its own
    winplat::Programs().UseDefaults();
    winplat::Faults().OnCall(c.call, c.match, [] {
      winplat::Faults().LimitDiskRoom(0);
      return true;
    });
    const runtest::Run run = kServer.install();
    winplat::Faults().Clear();
    EXPECT_EQ(run.code, c.code) << run.out;
    ExpectRollbackFailsNowhere(run.out);
    ExpectAssociationOf(kClient);
  }
}

}  // namespace

}  // namespace shared_association_test
