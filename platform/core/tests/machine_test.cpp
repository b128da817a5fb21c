#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace {

using winplat::testing::FreshMachine;

TEST(Machine, FreshMachineHasProfileAndFolders) {
  FreshMachine machine;
  EXPECT_EQ(winplat::RootPath(), machine.Root());
  EXPECT_TRUE(std::filesystem::is_regular_file(machine.Root() + "/machine.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(machine.Root() + "/drive_c/WINDOWS/system32"));
  EXPECT_EQ(winplat::ProfileValue("machine", "profile"), "xp-admin");
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  EXPECT_EQ(GetConsoleCP(), 65001u);
}

TEST(Machine, CodePagesCanBeChanged) {
  FreshMachine machine;
  machine.SetCodePages(932);
  EXPECT_EQ(GetACP(), 932u);
  // The change is in machine.ini, so child processes see it too.
  std::ifstream in(machine.Root() + "/machine.ini");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("ansi=932"), std::string::npos);
}

TEST(Machine, RootIsRemovedAfterwards) {
  std::string root;
  {
    FreshMachine machine;
    root = machine.Root();
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(Machine, ConcurrentCreationOfOneRoot) {
  FreshMachine machine;
  std::string root = machine.Root() + "/../shared";
  std::vector<std::thread> makers;
  for (int i = 0; i < 8; ++i) makers.emplace_back([&] { winplat::CreateMachine(root, "xp-admin"); });
  for (auto& t : makers) t.join();
  EXPECT_TRUE(std::filesystem::is_regular_file(root + "/machine.ini"));
}

TEST(Machine, LastErrorIsPerThread) {
  SetLastError(5);
  std::thread other([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(7);
  });
  other.join();
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(Transcript, KeepsEntriesInMemoryAndOnDisk) {
  FreshMachine machine;
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK | MB_ICONERROR), IDOK);
  auto boxes = winplat::Transcript().Texts("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "caption | text | 0x00000010");
  std::ifstream in(machine.Root() + "/transcript.log");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("MessageBox: caption | text"), std::string::npos);
}

}  // namespace

namespace {

TEST(Faults, CountedAndMatchedRules) {
  winplat::testing::FreshMachine machine;
  auto& faults = winplat::Faults();
  faults.Add("CreateEventA", 8, 2);
  faults.Add("CreateFileA", 5, 0, "secret");
  EXPECT_EQ(faults.Check("CreateEventA"), 8u);
  EXPECT_EQ(faults.Check("CreateEventA"), 8u);
  EXPECT_EQ(faults.Check("CreateEventA"), std::nullopt);
  EXPECT_EQ(faults.Check("CreateFileA", "C:\\other"), std::nullopt);
  EXPECT_EQ(faults.Check("CreateFileA", "C:\\SECRET.txt"), 5u);
  EXPECT_EQ(faults.Check("CreateFileA", "C:\\secret2"), 5u);
}

TEST(Faults, ClearedWithTheMachine) {
  {
    winplat::testing::FreshMachine machine;
    winplat::Faults().Add("GetSystemDirectoryA", 5);
  }
  winplat::testing::FreshMachine machine;
  EXPECT_EQ(winplat::Faults().Check("GetSystemDirectoryA"), std::nullopt);
}

}  // namespace
