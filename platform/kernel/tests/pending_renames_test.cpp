// Work left for the next start, between processes: each scheduled deletion is kept,
// however many processes schedule at once or while the list is carried out; the 9x
// list is carried out whole, however long.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/registry.h"
#include "winplat/testing.h"

namespace pending_renames_test {

namespace {

using winplat::testing::FreshMachine;

const char kSessionManager[] = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// C:\Left\<role>-<i>: its host path, and its Windows path.
std::string HostFile(const std::string& role, int i) {
  return winplat::RootFile("drive_c/Left/" + role + "-" + std::to_string(i));
}
std::string WindowsFile(const std::string& role, int i) { return "C:\\Left\\" + role + "-" + std::to_string(i); }

std::string DoneFile(const std::string& role) { return winplat::RootFile("drive_c/Left/done-" + role); }

// Makes 50 files and schedules each for deletion at the next start; then says it is done.
CHILD_TEST(PendingRenamesChild, Scheduler) {
  const std::string role = qtest::ChildRole();
  for (int i = 0; i < 50; ++i) {
    std::ofstream(HostFile(role, i)) << "x";
    ASSERT_TRUE(MoveFileExA(WindowsFile(role, i).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
  }
  std::ofstream(DoneFile(role)) << "x";
}

// Restarts the machine until the files of the schedulers named in its role are gone
// (with a generous limit).
CHILD_TEST(PendingRenamesChild, Restarter) {
  const std::string roles = qtest::ChildRole();
  const auto allGone = [&] {
    for (char role : roles) {
      if (!std::filesystem::exists(DoneFile(std::string(1, role)))) return false;
      for (int i = 0; i < 50; ++i)
        if (std::filesystem::exists(HostFile(std::string(1, role), i))) return false;
    }
    return true;
  };
  for (int round = 0; round < 20000 && !allGone(); ++round) winplat::testing::Reboot();
  EXPECT_TRUE(allGone());
}

int Scheduled() {
  auto value = winplat::Registry().GetValue(kSessionManager, "PendingFileRenameOperations");
  return value ? static_cast<int>(winplat::MultiStrings(value->data).size() / 2) : 0;
}

TEST(PendingRenames, ProcessesSchedulingAtOnceLoseNothing) {
  FreshMachine machine;
  std::filesystem::create_directories(machine.Root() + "/drive_c/Left");
  const std::string roles = "abcdefgh";
  std::vector<pid_t> children;
  for (char role : roles) children.push_back(qtest::StartChild("PendingRenamesChild.Scheduler", std::string(1, role)));
  for (pid_t child : children) EXPECT_EQ(qtest::WaitChild(child), 0);
  EXPECT_EQ(Scheduled(), 400);
  machine.Reboot();
  int left = 0;
  for (char role : roles)
    for (int i = 0; i < 50; ++i) left += std::filesystem::exists(HostFile(std::string(1, role), i)) ? 1 : 0;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(Scheduled(), 0);
}

// What is scheduled while the list is carried out waits for the next start.
TEST(PendingRenames, WhatIsScheduledDuringARestartIsKept) {
  FreshMachine machine;
  std::filesystem::create_directories(machine.Root() + "/drive_c/Left");
  const pid_t restarter = qtest::StartChild("PendingRenamesChild.Restarter", "ab");
  const pid_t a = qtest::StartChild("PendingRenamesChild.Scheduler", "a");
  const pid_t b = qtest::StartChild("PendingRenamesChild.Scheduler", "b");
  EXPECT_EQ(qtest::WaitChild(a), 0);
  EXPECT_EQ(qtest::WaitChild(b), 0);
  EXPECT_EQ(qtest::WaitChild(restarter), 0);
  EXPECT_EQ(Scheduled(), 0);
}

// WININIT.INI's [Rename] of 3,000 lines (over 32,767 bytes) is carried out whole.
TEST(PendingRenames, ALongRenameSectionIsCarriedOutWhole) {
  FreshMachine machine("win98");
  const std::string folder = machine.Root() + "/drive_c/Left";
  std::filesystem::create_directories(folder);
  std::string block;
  for (int i = 0; i < 3000; ++i) {
    std::ofstream(HostFile("f", i)) << "x";
    block += "NUL=" + WindowsFile("f", i) + '\0';
  }
  ASSERT_GT(block.size(), 32767u);
  ASSERT_TRUE(WritePrivateProfileSectionA("Rename", block.c_str(), "WININIT.INI"));
  machine.Reboot();
  int left = 0;
  for (int i = 0; i < 3000; ++i) left += std::filesystem::exists(HostFile("f", i)) ? 1 : 0;
  EXPECT_EQ(left, 0);
  char rest[16] = {};
  EXPECT_EQ(GetPrivateProfileSectionA("Rename", rest, sizeof rest, "WININIT.INI"), 0u);
}

}  // namespace

}  // namespace pending_renames_test
