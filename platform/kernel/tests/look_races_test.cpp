// Deletions and renames beside another process that changes the same name: what a call
// looks at before it acts (is the target there, is it a file or a link) is what it acts
// on, however the calls of the two interleave.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "testing/child_case.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace look_races_test {

namespace {

using qtest::WriteFile;
using winplat::testing::FreshMachine;

std::string RootFile(const std::string& name) { return std::string(std::getenv("WINPLAT_ROOT")) + "/" + name; }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Writes `text` to ROOT/`name` in one step, for the other process to read whole.
void Tell(const std::string& name, const std::string& text) {
  WriteFile(RootFile(name + ".new"), text);
  ASSERT_EQ(rename(RootFile(name + ".new").c_str(), RootFile(name).c_str()), 0);
}

// Deletes C:\target.txt over and over until ROOT/replaces.done appears (a million
// times at most); then writes how many it deleted to ROOT/deleter.done.
CHILD_TEST(LookRacesChild, Deleter) {
  Tell("deleter.ready", "ready");
  int deleted = 0;
  for (int i = 0; i < 1000000 && !Exists(RootFile("replaces.done")); ++i)
    deleted += DeleteFileA("C:\\target.txt") ? 1 : 0;
  Tell("deleter.done", std::to_string(deleted));
}

// A program that saves by a temporary and a replace, beside one that deletes the
// target: the replace moves its file whether or not the target is there by then.
TEST(LookRaces, AReplaceBesideADeleteLoopAlwaysMoves) {
  FreshMachine machine;
  const pid_t child = qtest::StartChild("LookRacesChild.Deleter");
  ASSERT_EQ(qtest::WaitForContent(RootFile("deleter.ready"), 120), "ready");
  std::map<DWORD, int> failed;  // code -> how often
  for (int i = 0; i < 3000; ++i) {
    WriteFile(RootFile("drive_c/source.txt"), "saved " + std::to_string(i));
    if (!MoveFileExA("C:\\source.txt", "C:\\target.txt", MOVEFILE_REPLACE_EXISTING)) ++failed[GetLastError()];
  }
  Tell("replaces.done", "done");
  EXPECT_EQ(qtest::WaitChild(child), 0);
  const int deleted = std::atoi(qtest::ReadFile(RootFile("deleter.done")).c_str());
  EXPECT_GT(deleted, 0) << "the deletions never met a replaced file";
  EXPECT_EQ(failed, (std::map<DWORD, int>{})) << deleted << " deleted";
}

// Turns C:\target.txt from a link into a file it holds open without sharing, over and
// over (the link through a deletion, the file made anew at the free name): each time
// it writes a mark of its own through the handle and looks whether the file the name
// gives on the host still has it. Then writes "<opens> <lost>" to ROOT/swapper.done.
CHILD_TEST(LookRacesChild, Swapper) {
  Tell("swapper.ready", "ready");
  const std::string target = RootFile("drive_c/target.txt");
  int opens = 0, lost = 0;
  for (int i = 0; i < 3000; ++i) {
    DeleteFileA("C:\\target.txt");
    if (symlink("nowhere", target.c_str()) != 0) continue;
    DeleteFileA("C:\\target.txt");
    HANDLE file = CreateFileA("C:\\target.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    ++opens;
    char mark[32];
    const int n = std::snprintf(mark, sizeof mark, "held %012d", i);
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, mark, static_cast<DWORD>(n), &written, nullptr));
    std::string seen;
    winplat::ReadFileWhole(target, seen);
    if (seen != mark) ++lost;
    CloseHandle(file);
  }
  Tell("swapper.done", std::to_string(opens) + " " + std::to_string(lost));
}

// A link that becomes a file held without sharing between another call's look and its
// deed is met as that file: never deleted nor replaced under its holder.
TEST(LookRaces, ALinkTurnedIntoAHeldFileIsNeverDeletedNorReplaced) {
  struct Case {
    const char* name;
    BOOL (*deed)();
  } cases[] = {
      {"delete", [] { return DeleteFileA("C:\\target.txt"); }},
      {"replace",
       [] {
         WriteFile(RootFile("drive_c/source.txt"), "replacement");
         return MoveFileExA("C:\\source.txt", "C:\\target.txt", MOVEFILE_REPLACE_EXISTING);
       }},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    const pid_t child = qtest::StartChild("LookRacesChild.Swapper");
    ASSERT_EQ(qtest::WaitForContent(RootFile("swapper.ready"), 120), "ready") << c.name;
    int done = 0;
    while (!Exists(RootFile("swapper.done"))) done += c.deed() ? 1 : 0;
    EXPECT_EQ(qtest::WaitChild(child), 0) << c.name;
    int opens = 0, lost = -1;
    ASSERT_EQ(std::sscanf(qtest::ReadFile(RootFile("swapper.done")).c_str(), "%d %d", &opens, &lost), 2) << c.name;
    EXPECT_GT(opens, 0) << c.name;
    EXPECT_EQ(lost, 0) << c.name << ": " << opens << " opens, " << done << " done";
  }
}

}  // namespace

}  // namespace look_races_test
