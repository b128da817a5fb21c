// CreateHardLinkA: two names of one file, the stored security shared by both; what it
// refuses; on which systems GetProcAddress finds it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace hard_links_test {

namespace {

namespace fs = std::filesystem;
using winplat::testing::FreshMachine;

// Host, Put and Get work on the host files under drive_c directly, bypassing the emulated calls.
class HardLinks : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) { return m_machine.Root() + "/drive_c/" + relative; }
  void Put(const std::string& relative, const std::string& bytes) {
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& relative) {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The store's entry as another process reads it from the machine's file.
  std::optional<winplat::KeySecurity> Stored(const std::string& name) {
    std::vector<winplat::FileSecurityEntry> entries;
    std::string problem;
    std::ifstream in(m_machine.Root() + "/meta/fs.db", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(winplat::ParseFileSecurityStore(text, entries, problem)) << problem;
    for (const auto& entry : entries)
      if (winplat::SamePathText(entry.path, winplat::AnsiToWide(name.c_str()))) return entry.security;
    return std::nullopt;
  }
  FreshMachine m_machine;
};

TEST_F(HardLinks, BothNamesAreOneFileWithOneSecurity) {
  Put("first", "bytes");
  winplat::KeySecurity owners;
  owners.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  owners.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, winplat::SidFromText("S-1-5-32-544")}};
  // StoreFileSecurity returns 0 on success, as FlushFileSecurity does below.
  ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\first", owners), 0u);

  // The case of each name differs from the host file's; the host gets "SECOND" as written, while
  // "First" finds "first".
  ASSERT_TRUE(CreateHardLinkA("C:\\SECOND", "C:\\First", nullptr)) << GetLastError();
  struct stat a, b;
  ASSERT_EQ(stat(Host("first").c_str(), &a), 0);
  ASSERT_EQ(stat(Host("SECOND").c_str(), &b), 0);
  // The same inode with a link count of 2 shows two names of one file rather than a copy.
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(a.st_nlink, 2u);
  // The new name has the file's security at once, on the disk with the next flush.
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\SECOND"), owners);
  ASSERT_EQ(winplat::FlushFileSecurity(), 0u);
  EXPECT_EQ(Stored("C:\\SECOND"), owners);
  EXPECT_EQ(Stored("C:\\first"), owners);

  // A name deleted leaves the file under the other, with its security.
  ASSERT_TRUE(DeleteFileA("C:\\first"));
  EXPECT_EQ(Get("SECOND"), "bytes");
  // With no further flush, the file on disk already holds the remaining name's entry and none for
  // the deleted one.
  EXPECT_EQ(Stored("C:\\SECOND"), owners);
  EXPECT_EQ(Stored("C:\\first"), std::nullopt);

  // A file without an entry of its own gives none to its new name.
  Put("plain", "text");
  ASSERT_TRUE(CreateHardLinkA("C:\\plain2", "C:\\plain", nullptr));
  // The new name has no stored entry when its file had none, though its bytes are shared.
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\plain2"), std::nullopt);
  EXPECT_EQ(Get("plain2"), "text");
}

TEST_F(HardLinks, WhatIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> setUp;  // "first" holds "bytes"
    std::string newName;
    const char* existing;
    DWORD error;
  } cases[] = {
      {"the new name taken", [this] { Put("second", "taken"); }, "C:\\second", "C:\\first", ERROR_ALREADY_EXISTS},
      {"a folder at the new name", [this] { fs::create_directory(Host("second")); }, "C:\\second", "C:\\first",
       ERROR_ALREADY_EXISTS},
      {"nothing at the existing name", [] {}, "C:\\second", "C:\\none", ERROR_FILE_NOT_FOUND},
      {"the new name's folder missing", [] {}, "C:\\none\\second", "C:\\first", ERROR_PATH_NOT_FOUND},
      {"a folder", [this] { fs::create_directory(Host("folder")); }, "C:\\second", "C:\\folder", ERROR_ACCESS_DENIED},
      {"a symbolic link", [this] { fs::create_symlink(Host("first"), Host("link")); }, "C:\\second", "C:\\link",
       ERROR_ACCESS_DENIED},
      {"another volume", [] {}, "", "C:\\first", ERROR_NOT_SAME_DEVICE},  // the host drive's name of C:\second
      {"the file locked", [] { winplat::Faults().LockFile("C:\\first"); }, "C:\\second", "C:\\first",
       ERROR_SHARING_VIOLATION},
      {"an injected fault", [] { winplat::Faults().Add("CreateHardLinkA", ERROR_DISK_FULL, 1, "second"); },
       "C:\\second", "C:\\first", ERROR_DISK_FULL},
      {"no room for the security of a private file",
       [] {
         winplat::KeySecurity owners;
         owners.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
         owners.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, winplat::SidFromText("S-1-5-32-544")}};
         ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\first", owners), 0u);
         winplat::Faults().LimitDiskRoom(0);
       },
       "C:\\second", "C:\\first", ERROR_DISK_FULL},
  };
  // Each case starts from "first" holding "bytes" and no "second". "second" may exist afterward
  // only in the two ERROR_ALREADY_EXISTS cases, and if it is a file it must still hold "taken".
  // Faults are cleared after each case so that locks, room limits and injected errors do not carry
  // into the next.
  for (const Case& c : cases) {
    fs::remove_all(Host("second"));
    Put("first", "bytes");
    c.setUp();
    // An empty newName becomes the host path of "second" behind Z:, with slashes turned into
    // backslashes, so that it names the same place through another drive.
    std::string newName = c.newName.empty() ? "Z:" + Host("second") : c.newName;
    std::replace(newName.begin(), newName.end(), '/', '\\');
    SetLastError(0);
    EXPECT_FALSE(CreateHardLinkA(newName.c_str(), c.existing, nullptr)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(Get("first"), "bytes") << c.what;
    EXPECT_EQ(fs::exists(Host("second")), c.error == ERROR_ALREADY_EXISTS) << c.what;
    if (fs::is_regular_file(Host("second"))) {
      EXPECT_EQ(Get("second"), "taken") << c.what;
    }
    winplat::Faults().Clear();
  }

  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  // Each of these is refused with ERROR_INVALID_PARAMETER: a null new name, a null existing name,
  // an empty new name, or security attributes given at all, even with a null descriptor inside.
  for (const auto& [name, existing, security] :
       {std::tuple<const char*, const char*, LPSECURITY_ATTRIBUTES>{nullptr, "C:\\first", nullptr},
        {"C:\\third", nullptr, nullptr},
        {"", "C:\\first", nullptr},
        {"C:\\third", "C:\\first", &attributes}}) {
    SetLastError(0);
    EXPECT_FALSE(CreateHardLinkA(name, existing, security));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // None of the refused calls left a "third" behind.
  EXPECT_FALSE(fs::exists(Host("third")));
}

TEST(HardLinkVolumes, OnlyNtfsKeepsTwoNames) {
  FreshMachine machine("xp-admin+with-fat-d");
  std::ofstream(machine.Root() + "/drive_d/first") << "bytes";
  SetLastError(0);
  EXPECT_FALSE(CreateHardLinkA("D:\\second", "D:\\first", nullptr));
  // D: in this profile refuses with ERROR_INVALID_FUNCTION and makes no second name.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(fs::exists(machine.Root() + "/drive_d/second"));
}

TEST(HardLinkVolumes, ExportedFromWindows2000On) {
  for (const auto& [profile, exported] : {std::pair<const char*, bool>{"xp-admin", true},
                                          {"w2k-admin", true},
                                          {"nt4-sp6-admin", false},
                                          {"win98", false}}) {
    FreshMachine machine(profile);
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    // Only the xp and w2k profiles export CreateHardLinkA; the nt4-sp6 and win98 ones do not.
    EXPECT_EQ(GetProcAddress(kernel, "CreateHardLinkA") != nullptr, exported) << profile;
    FreeLibrary(kernel);
  }
}

}  // namespace

}  // namespace hard_links_test
