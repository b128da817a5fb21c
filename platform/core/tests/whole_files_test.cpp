// Machine files written whole: durable replacement, the temporaries that killed writers
// left removed by the next writer of the name, and the reserve that lets a file be
// rewritten on a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/host_processes.h"
#include "winplat/machine.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
#include "winplat/whole_files.h"

namespace whole_files_test {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WholeFiles, KilledWritersTemporariesAreRemoved) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("whole");
  // A writer that was killed, and one that still runs.
  qtest::Process killed({"sleep", "60"}, "", "", "");
  const std::string dead = std::to_string(killed.Pid());
  killed.Signal(SIGKILL);
  ASSERT_EQ(killed.Wait(10), 128 + SIGKILL);
  qtest::Process running({"sleep", "60"}, "", "", "");
  const std::string live = std::to_string(running.Pid());

  std::vector<std::string> kept = {"store.tmp." + live + ".0", "store.tmp." + dead + ".x", "other.tmp." + dead + ".0",
                                   "store.tmp.0.1"};
  const std::vector<std::string> gone = {"store.tmp." + dead + ".3", "store.tmp." + dead};
  for (const auto& names : {kept, gone})
    for (const std::string& name : names) std::ofstream(folder.File(name)) << "left";
  if (geteuid() == 0) {
    const std::string theirs = "store.tmp." + dead + ".4";
    std::ofstream(folder.File(theirs)) << "another user's";
    ASSERT_EQ(chown(folder.File(theirs).c_str(), 65534, 65534), 0);
    kept.push_back(theirs);
  }

  ASSERT_TRUE(winplat::WriteFileWhole(folder.File("store"), "whole", 0600));
  kept.push_back("store");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Listing(folder.Path()), kept);
  EXPECT_EQ(qtest::ReadFile(folder.File("store")), "whole");
  struct stat st;
  ASSERT_EQ(stat(folder.File("store").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The machine's own files go through the same writer: a store's leftovers go with
  // its next change.
  const std::string meta = machine.Root() + "/meta";
  fs::create_directories(meta);
  std::ofstream(meta + "/fs.db.tmp." + dead + ".7") << "left";
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT;
  ASSERT_TRUE(CreateDirectoryA("C:\\Kept", nullptr));
  ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Kept", security), 0u);
  EXPECT_FALSE(fs::exists(meta + "/fs.db.tmp." + dead + ".7"));
}

TEST(WholeFiles, OnlyAFileIsReplaced) {
  qtest::TempDir folder("whole");
  const std::string pipe = folder.File("pipe"), dir = folder.File("dir");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const std::string& path : {pipe, dir}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(winplat::WriteFileWhole(path, "text", 0600));
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode) || S_ISDIR(st.st_mode));
  }
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"dir", "pipe"}));
}

off_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A file kept with a reserve: on a full disk, a write no larger than the file goes
// into the reserve's room and the reserve is taken again; a larger one fails with
// ENOSPC and changes nothing, unless it grows the file by no more than the process's
// writes made it give up, even after writes between grew it where the disk had room
// (a rollback writing a longer value back after changes it keeps). The reserve is never
// smaller than the file.
TEST(WholeFiles, AReserveLetsWhatDoesNotGrowBeWrittenOnAFullDisk) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("reserved");
  const std::string file = folder.File("store");
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(5000, 'a'), 0600));
  EXPECT_GE(SizeOf(file + ".reserve"), SizeOf(file));
  struct Case {
    const char* write;
    size_t size;
    bool written;
    bool room = false;  // the disk has room for the write
  } cases[] = {{"as large", 5000, true},
               {"smaller", 3000, true},
               {"back to the size it had", 5000, true},
               {"larger than it was", 5001, false},
               {"empty", 0, true},
               {"back by a block", 4096, true},
               {"larger, the disk having room", 6000, true, true},
               {"larger by what it gave up before", 6904, true},
               {"larger by more", 6905, false}};
  for (const Case& c : cases) {
    const std::string before = qtest::ReadFile(file);
    if (!c.room) winplat::Faults().LimitDiskRoom(0);
    errno = 0;
    EXPECT_EQ(winplat::WriteReservedFile(file, std::string(c.size, 'b'), 0600), c.written) << c.write;
    EXPECT_EQ(errno, c.written ? 0 : ENOSPC) << c.write;
    winplat::Faults().Clear();
    EXPECT_EQ(qtest::ReadFile(file), c.written ? std::string(c.size, 'b') : before) << c.write;
    EXPECT_GE(SizeOf(file + ".reserve"), SizeOf(file)) << c.write;
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"store", "store.reserve"})) << c.write;
  }
  // With room, a larger file grows its reserve with it.
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(9000, 'c'), 0600));
  EXPECT_GE(SizeOf(file + ".reserve"), 9000);
}

// The room of a limited disk that is left.
uint64_t RoomLeft() {
  const uint64_t left = winplat::Faults().TakeDiskRoom(UINT64_MAX);
  winplat::Faults().GiveDiskRoom(left);
  return left;
}

// Room claimed for a file's growth: claims add up, and the file grows by as much as was
// claimed on a disk full by then, not by more; what a write does not use of its claims,
// and what is released, goes back to the disk.
TEST(WholeFiles, ClaimedRoomLetsAFileGrowOnAFullDisk) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("claimed");
  const std::string file = folder.File("store");
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(5000, 'a'), 0600));
  winplat::Faults().LimitDiskRoom(1000);
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 100));
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 100));
  EXPECT_EQ(RoomLeft(), 600u);
  errno = 0;
  EXPECT_FALSE(winplat::ClaimReservedRoom(file, 301));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(RoomLeft(), 600u);

  winplat::Faults().LimitDiskRoom(0);
  EXPECT_FALSE(winplat::WriteReservedFile(file, std::string(5201, 'b'), 0600, false, 200));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(qtest::ReadFile(file), std::string(5000, 'a'));
  EXPECT_TRUE(winplat::WriteReservedFile(file, std::string(5200, 'b'), 0600, false, 200));
  EXPECT_EQ(qtest::ReadFile(file), std::string(5200, 'b'));
  EXPECT_EQ(RoomLeft(), 0u);
  EXPECT_GE(SizeOf(file + ".reserve"), SizeOf(file));

  winplat::Faults().LimitDiskRoom(1000);
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 300));
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(5250, 'c'), 0600, false, 300));
  EXPECT_EQ(RoomLeft(), 1000u - 2 * 50);
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 100));
  winplat::ReleaseReservedRoom(file, 100);
  EXPECT_EQ(RoomLeft(), 1000u - 2 * 50);
  EXPECT_GE(SizeOf(file + ".reserve"), SizeOf(file));
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::string>{"store", "store.reserve"}));

  // A file whose reserve is gone: a claim takes room for a reserve as large as the file.
  ASSERT_EQ(std::remove((file + ".reserve").c_str()), 0);
  winplat::Faults().LimitDiskRoom(5250 + 2 * 10 - 1);
  EXPECT_FALSE(winplat::ClaimReservedRoom(file, 10));
  winplat::Faults().LimitDiskRoom(5250 + 2 * 10);
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 10));
  EXPECT_EQ(RoomLeft(), 0u);
  EXPECT_TRUE(winplat::WriteReservedFile(file, std::string(5260, 'd'), 0600, false, 10));
  EXPECT_GE(SizeOf(file + ".reserve"), SizeOf(file));
}

// A reserve is as large as its file once the claims on it are written or released and
// the process that kept room in it ended: cycles of growth and shrinking leave it no
// larger. Room claimed and not yet written stays through other writes and ends, and
// still lets the file grow on a full disk.
TEST(WholeFiles, AReserveComesBackToItsFilesSize) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("rule");
  const std::string file = folder.File("store"), reserve = file + ".reserve";
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(26, 'a'), 0600));
  EXPECT_EQ(SizeOf(reserve), 26);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_TRUE(winplat::ClaimReservedRoom(file, 1000));
    ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(1026, 'b'), 0600, false, 1000));
    EXPECT_EQ(SizeOf(reserve), 1026) << "a claim written";
    ASSERT_TRUE(winplat::ClaimReservedRoom(file, 500));
    winplat::ReleaseReservedRoom(file, 500);
    EXPECT_EQ(SizeOf(reserve), 1026) << "a claim released";
    ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(3000, 'c'), 0600));
    EXPECT_EQ(SizeOf(reserve), 3000) << "grown without a claim";
    ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(26, 'd'), 0600));
    EXPECT_EQ(SizeOf(reserve), 26 + 2 * (3000 - 26)) << "shrunk: room kept to grow back";
    winplat::ResetInProcessState();  // the process's end
    EXPECT_EQ(SizeOf(reserve), 26) << "the process ended";
  }

  // A claim outstanding (another process's) stays through a shrink and its end.
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(1000, 'e'), 0600));
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 300));
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(400, 'f'), 0600));
  winplat::ResetInProcessState();
  EXPECT_EQ(SizeOf(reserve), 400 + 2 * 300);
  winplat::Faults().LimitDiskRoom(0);
  EXPECT_TRUE(winplat::WriteReservedFile(file, std::string(700, 'g'), 0600, false, 300));
  winplat::Faults().Clear();
  EXPECT_EQ(SizeOf(reserve), 700);
}

// Holds room in the reserve of the file named by its role (a claim of 300 bytes, and
// 600 kept by a write that shrinks the file from 1000 bytes to 400), says so in
// ROOT/held, and waits to be killed.
CHILD_TEST(WholeFilesChild, Holder) {
  const std::string file = qtest::ChildRole();
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 300));
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(400, 'h'), 0600));
  qtest::WriteFile(winplat::RootFile("held"), "held");
  qtest::WaitForContent(winplat::RootFile("never"), 120);
}

// What a killed process held (claims, room kept) goes at the next write of another
// process: the reserve comes back to what the file and the running processes need.
TEST(WholeFiles, WhatAKilledProcessHeldGoesAtTheNextWrite) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("killed");
  const std::string file = folder.File("store"), reserve = file + ".reserve";
  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(1000, 'a'), 0600));
  ASSERT_TRUE(winplat::ClaimReservedRoom(file, 50));  // this process's, which stays
  const pid_t holder = qtest::StartChild("WholeFilesChild.Holder", file);
  ASSERT_EQ(qtest::WaitForContent(winplat::RootFile("held"), 120), "held");
  EXPECT_EQ(SizeOf(reserve), 400 + 2 * (50 + 300 + 600));
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  EXPECT_EQ(qtest::WaitChild(holder), -1);

  ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(400, 'b'), 0600));
  EXPECT_EQ(SizeOf(reserve), 400 + 2 * 50);
  winplat::ReleaseReservedRoom(file, 50);
  EXPECT_EQ(SizeOf(reserve), 400);
}

// The holders a reserve records count only while they run, a pid used again by another
// process not, and a process's records count as one; a reserve that records none (an
// older machine's), or more than any disk holds, comes to its file's size at the next
// write, never below it.
TEST(WholeFiles, AReserveKeepsRoomForHoldersThatRunOnly) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("holders");
  const std::string file = folder.File("store"), reserve = file + ".reserve";
  qtest::Process running({"sleep", "60"}, "", "", "");
  const std::optional<winplat::HostProcess> live = winplat::HostProcessInfo(running.Pid());
  ASSERT_TRUE(live.has_value());
  const auto line = [](long long pid, unsigned long long start, long long bytes) {
    return std::to_string(pid) + " " + std::to_string(start) + " " + std::to_string(bytes) + "\n";
  };
  const auto records = [](const std::string& lines) { return "holders of room\n" + lines + ".\n"; };
  const std::string holder = line(running.Pid(), live->start, 700);
  const long long most = std::numeric_limits<off_t>::max() >> 2;  // the most one record holds
  struct Case {
    const char* name;
    std::string reserve;
    off_t after;           // the reserve's size after a write of the 1000-byte file
    std::string recorded;  // what it records then ("" none)
  } cases[] = {
      {"an older reserve, larger", std::string(5000, '\0'), 1000, ""},
      {"an older reserve, smaller", std::string(10, '\0'), 1000, ""},
      {"a holder that runs", records(holder) + std::string(3000, '\0'), 1000 + 2 * 700, records(holder)},
      {"its pid used again", records(line(running.Pid(), live->start + 1, 700)) + std::string(3000, '\0'), 1000, ""},
      {"damaged records", "holders of room\n12 x 700\n.\n" + std::string(3000, '\0'), 1000, ""},
      {"one process's records",
       records(line(running.Pid(), live->start, 300) + line(running.Pid(), live->start, 400)) + std::string(3000, '\0'),
       1000 + 2 * 700, records(holder)},
      {"records of more than any disk",
       records(line(running.Pid(), live->start, most) + line(running.Pid(), live->start, most) +
               line(running.Pid(), live->start, most)) +
           std::string(3000, '\0'),
       1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qtest::WriteFile(file, std::string(1000, 'a'));
    qtest::WriteFile(reserve, c.reserve);
    ASSERT_TRUE(winplat::WriteReservedFile(file, std::string(1000, 'b'), 0600));
    EXPECT_EQ(SizeOf(reserve), c.after);
    const std::string kept = qtest::ReadFile(reserve);
    EXPECT_EQ(kept.substr(0, std::max<size_t>(c.recorded.size(), 1)),
              c.recorded.empty() ? std::string(1, '\0') : c.recorded);
    EXPECT_EQ(qtest::ReadFile(file), std::string(1000, 'b'));
  }
}

}  // namespace

}  // namespace whole_files_test
