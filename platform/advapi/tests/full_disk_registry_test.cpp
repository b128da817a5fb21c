// The registry on a full disk: a change that makes a hive larger fails with 112 and
// changes nothing; one that does not (a deletion, a value no longer than before)
// succeeds, and every hive stays whole. The same under a file-size limit (223).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/host_processes.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace full_disk_registry_test {

namespace {

using winplat::testing::FreshMachine;

const char kKeys[] = "SOFTWARE\\Quarvel\\Keys";

LONG SetString(HKEY root, const char* path, const char* name, const std::string& text) {
  HKEY key = nullptr;
  LONG code = RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key);
  if (code != ERROR_SUCCESS) return code;
  code = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return code;
}

LONG CreateKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  const LONG code =
      RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (code == ERROR_SUCCESS) RegCloseKey(key);
  return code;
}

LONG DeleteValue(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  LONG code = RegOpenKeyExA(root, path, 0, KEY_SET_VALUE, &key);
  if (code != ERROR_SUCCESS) return code;
  code = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return code;
}

off_t SizeOf(const std::string& file) {
  struct stat st;
  return stat(file.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(FullDiskRegistry, OnlyWhatGrowsAHiveFails) {
  struct Case {
    const char* change;
    std::function<LONG()> call;
    LONG onFullDisk;
  } cases[] = {
      {"a new key", [] { return CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\New"); }, ERROR_DISK_FULL},
      {"a new key of the user", [] { return CreateKey(HKEY_CURRENT_USER, "Software\\New"); }, ERROR_DISK_FULL},
      {"a new value", [] { return SetString(HKEY_LOCAL_MACHINE, kKeys, "New", "x"); }, ERROR_DISK_FULL},
      {"a longer value", [] { return SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "longer"); }, ERROR_DISK_FULL},
      {"a value as long", [] { return SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "same"); }, ERROR_SUCCESS},
      {"a shorter value", [] { return SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "s"); }, ERROR_SUCCESS},
      {"a deleted value", [] { return DeleteValue(HKEY_LOCAL_MACHINE, kKeys, "Blob"); }, ERROR_SUCCESS},
      {"a deleted key", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Keys\\Sub"); },
       ERROR_SUCCESS},
      {"a deleted key of the user", [] { return RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quarvel"); },
       ERROR_SUCCESS},
      {"a deleted tree", [] { return static_cast<LONG>(winplat::DeleteKeyTree("HKLM\\SOFTWARE\\Quarvel")); },
       ERROR_SUCCESS},
      {"a deletion scheduled for the next start",
       [] { return MoveFileExA("C:\\x.txt", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0L : LONG(GetLastError()); },
       ERROR_DISK_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    FreshMachine machine;
    ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Keys\\Sub"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "kept"), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Quarvel"), ERROR_SUCCESS);
    const std::string machineHive = machine.Root() + "/registry/HKLM.hive";
    const std::string userHive = machine.Root() + "/registry/users/" + winplat::CurrentUserSidText() + ".hive";
    const std::string before = winplat::Registry().Dump("HKLM") + winplat::Registry().Dump("HKCU");

    winplat::Faults().LimitDiskRoom(0);
    EXPECT_EQ(c.call(), c.onFullDisk);
    winplat::Faults().Clear();
    // Another process reads whole hives, each with its reserve beside it.
    winplat::ResetInProcessState();
    const std::string after = winplat::Registry().Dump("HKLM") + winplat::Registry().Dump("HKCU");
    if (c.onFullDisk != ERROR_SUCCESS) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(c.call(), ERROR_SUCCESS);  // with room
    } else {
      EXPECT_NE(after, before);
    }
    for (const std::string& hive : {machineHive, userHive}) {
      EXPECT_GT(SizeOf(hive), 0) << hive;
      EXPECT_GE(SizeOf(hive + ".reserve"), SizeOf(hive)) << hive;
    }
  }
}

// Nothing the registry calls on a full disk leaves a temporary behind, and a hive whose
// reserve is gone takes one again with the next change that finds room.
TEST(FullDiskRegistry, AHiveWithoutItsReserve) {
  FreshMachine machine;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Keys"), ERROR_SUCCESS);
  const std::string hive = machine.Root() + "/registry/HKLM.hive";
  ASSERT_EQ(std::remove((hive + ".reserve").c_str()), 0);
  winplat::Faults().LimitDiskRoom(0);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKeys), ERROR_DISK_FULL);
  EXPECT_EQ(winplat::DeleteKeyTree(std::string("HKLM\\") + kKeys), static_cast<DWORD>(ERROR_DISK_FULL));
  winplat::Faults().Clear();
  EXPECT_TRUE(winplat::Registry().Exists(std::string("HKLM\\") + kKeys));
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKeys), ERROR_SUCCESS);
  EXPECT_GE(SizeOf(hive + ".reserve"), SizeOf(hive));
  const std::string listing = qtest::Shell("ls -A " + qtest::Quote(machine.Root() + "/registry"));
  EXPECT_EQ(listing.find(".tmp"), std::string::npos) << listing;
}

// Changes of a process whose file-size limit (the role, in bytes) is a little above the
// machine's hive: what makes the hive larger than the limit fails with 223, changing
// nothing; what does not succeeds, the hive's reserve kept within the limit, so that a
// rollback of what took the hive up to the limit goes through.
CHILD_TEST(FullDiskRegistryChild, UnderASizeLimit) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {std::stoul(qtest::ChildRole()), RLIM_INFINITY};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string pastTheLimit = "SOFTWARE\\Quarvel\\" + std::string(200, 'k');
  struct Case {
    const char* change;
    std::function<LONG()> call;
    LONG code;
  } cases[] = {
      {"a key past the limit", [&] { return CreateKey(HKEY_LOCAL_MACHINE, pastTheLimit.c_str()); },
       ERROR_FILE_TOO_LARGE},
      {"a deleted value", [] { return DeleteValue(HKEY_LOCAL_MACHINE, kKeys, "Blob"); }, ERROR_SUCCESS},
      {"the value written back", [] { return SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", std::string(1000, 'b')); },
       ERROR_SUCCESS},
      {"a shorter value", [] { return SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "s"); }, ERROR_SUCCESS},
      {"a deleted key", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Keys\\Sub"); },
       ERROR_SUCCESS},
      {"a deleted tree", [] { return static_cast<LONG>(winplat::DeleteKeyTree("HKLM\\SOFTWARE\\Quarvel")); },
       ERROR_SUCCESS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.change;
}

TEST(FullDiskRegistry, UnderASizeLimitOnlyWhatPassesItFails) {
  FreshMachine machine;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Keys\\Sub"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", std::string(1000, 'a')), ERROR_SUCCESS);
  const std::string hive = machine.Root() + "/registry/HKLM.hive";
  EXPECT_EQ(qtest::RunChild("FullDiskRegistryChild.UnderASizeLimit", std::to_string(SizeOf(hive) + 64)), 0);
  winplat::ResetInProcessState();
  EXPECT_FALSE(winplat::Registry().Exists("HKLM\\SOFTWARE\\Quarvel"));
  EXPECT_GE(SizeOf(hive + ".reserve"), SizeOf(hive));
}

// A hive's reserve that lacks the room its records say a running process keeps there
// (records changed by hand): a change that needs room fails with 112 and the transcript
// names the reserve, not the hive; one that needs none goes through.
TEST(FullDiskRegistry, AReserveShortOfItsRecordsIsNamed) {
  FreshMachine machine;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, kKeys), ERROR_SUCCESS);
  ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "kept"), ERROR_SUCCESS);
  const std::string reserve = machine.Root() + "/registry/HKLM.hive.reserve";
  qtest::Process running({"sleep", "60"}, "", "", "");
  const std::optional<winplat::HostProcess> live = winplat::HostProcessInfo(running.Pid());
  ASSERT_TRUE(live.has_value());
  qtest::WriteFile(reserve, "holders of room\n" + std::to_string(running.Pid()) + " " + std::to_string(live->start) +
                                " " + std::to_string(1LL << 40) + "\n.\n" +
                                std::string(static_cast<size_t>(SizeOf(reserve)), '\0'));
  winplat::Faults().LimitDiskRoom(1 << 20);  // a terabyte is asked of no real disk
  EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "longer"), ERROR_DISK_FULL);
  EXPECT_THAT(winplat::Transcript().Texts("Machine"),
              ::testing::Contains(::testing::HasSubstr("cannot write " + reserve + ": ")));
  EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, kKeys, "Blob", "k"), ERROR_SUCCESS);
  winplat::Faults().Clear();
}

}  // namespace

}  // namespace full_disk_registry_test
