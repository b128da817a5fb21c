// The file-security store meta/fs.db: sealed with its size and CRC-32 and read
// strictly; a damaged store fails the calls that need it with 1015, is named in the
// transcript and is never written over; a store of earlier versions is still read. On
// a full disk, what grows the store fails when it is made, what does not is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/file_system.h"
#include "winplat/paths.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"

namespace file_security_store_test {

namespace {

using qtest::ReadFile;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

// The store's body with a header whose size and CRC-32 python's zlib computes, so that
// only the strict reading of the lines can refuse it.
std::string Sealed(const std::string& body, const std::string& root) {
  WriteFile(root + "/body", body);
  const std::string header =
      qtest::Chomp(qtest::Shell("/usr/bin/python3 -c 'import sys,zlib; b=open(sys.argv[1],\"rb\").read(); "
                                "print(\"winplat-fsdb 1 %d %08x\" % (len(b), zlib.crc32(b)))' " +
                                qtest::Quote(root + "/body")));
  return header + "\n" + body;
}

std::string Body(const std::string& file) { return file.substr(file.find('\n') + 1); }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class FileSecurityStore : public ::testing::Test {
 public:
  static bool Create(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

 protected:
  void SetUp() override {
    // A folder with security of its own and a file in it, as the machine writes them.
    ASSERT_TRUE(CreateDirectoryA("C:\\Secured", nullptr));
    winplat::KeySecurity admins;
    admins.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
    admins.dacl = {{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 0x001F01FF,
                    winplat::SidFromText("S-1-5-32-544")}};
    ASSERT_EQ(winplat::StoreFileSecurity(u"C:\\Secured", admins), 0u);
    ASSERT_TRUE(Create("C:\\Secured\\kept.txt"));
    m_store = m_machine.Root() + "/meta/fs.db";
    m_good = ReadFile(m_store);
  }

  // Every call that needs the store fails with `code`, changes nothing and leaves the
  // store as it was.
  void ExpectRefused(const std::string& name, DWORD code = ERROR_REGISTRY_CORRUPT) {
    const std::string damaged = ReadFile(m_store);
    const std::string c = m_machine.Root() + "/drive_c/";
    EXPECT_FALSE(Create("C:\\Secured\\new.txt")) << name;
    EXPECT_EQ(GetLastError(), code) << name;
    EXPECT_FALSE(Exists(c + "Secured/new.txt")) << name;
    EXPECT_FALSE(CreateDirectoryA("C:\\Secured\\Sub", nullptr)) << name;
    EXPECT_EQ(GetLastError(), code) << name;
    EXPECT_FALSE(Exists(c + "Secured/Sub")) << name;
    EXPECT_FALSE(DeleteFileA("C:\\Secured\\kept.txt")) << name;
    EXPECT_EQ(GetLastError(), code) << name;
    EXPECT_FALSE(MoveFileExA("C:\\Secured\\kept.txt", "C:\\moved.txt", 0)) << name;
    EXPECT_EQ(GetLastError(), code) << name;
    EXPECT_TRUE(Exists(c + "Secured/kept.txt")) << name;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoA("C:\\Secured", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                    nullptr, &descriptor),
              code)
        << name;
    // Another process finds the file as it was, too.
    winplat::ResetInProcessState();
    EXPECT_FALSE(Create("C:\\Secured\\new.txt")) << name;
    EXPECT_EQ(ReadFile(m_store), damaged) << name;
  }

  FreshMachine m_machine;
  std::string m_store;
  std::string m_good;
};

TEST_F(FileSecurityStore, EveryKindOfDamageIsRefused) {
  const std::string body = Body(m_good);
  const size_t tab = body.find('\t');
  ASSERT_NE(tab, std::string::npos) << body;
  const std::string line = body.substr(0, body.find('\n') + 1);
  std::string flipped = m_good;
  flipped[flipped.size() / 2] ^= 0x04;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut to nothing", ""},
      {"cut in half", m_good.substr(0, m_good.size() / 2)},
      {"cut by one byte", m_good.substr(0, m_good.size() - 1)},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"one bit flipped", flipped},
      {"another format version", "winplat-fsdb 2" + m_good.substr(m_good.find(' ', 13))},
      {"a line without its tab", Sealed("8004\n" + body, m_machine.Root())},
      {"a bad security text", Sealed("zz\t" + line.substr(tab + 1) + body, m_machine.Root())},
      {"an ACL of two bytes", Sealed("0004:0200\t" + line.substr(tab + 1) + body, m_machine.Root())},
      {"an entry whose SID lies past it",
       Sealed("0004:0200100001000000000008000f000f00\t" + line.substr(tab + 1) + body, m_machine.Root())},
      {"a path named twice", Sealed(body + line, m_machine.Root())},
      {"a path that is not full", Sealed("0000\tSecured\\x\n" + body, m_machine.Root())},
      {"the last line cut", Sealed(body + "0000\tC:\\x", m_machine.Root())},
      {"without its header, a line of the earlier form broken", "0004:0200\tC:\\x\n"},
  };
  for (const Case& c : cases) {
    WriteFile(m_store, c.bytes);
    winplat::Transcript().Clear();
    ExpectRefused(c.name);
    const auto lines = winplat::Transcript().Texts("Files");
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0].find("damaged file security store " + m_store + " not used: "), 0u) << lines[0];
  }
  // The good store is taken again as soon as it is back.
  WriteFile(m_store, m_good);
  EXPECT_TRUE(Create("C:\\Secured\\new.txt"));
  EXPECT_EQ(winplat::StoredFileSecurity(u"C:\\Secured\\new.txt"),
            winplat::StoredFileSecurity(u"C:\\Secured\\kept.txt"));
}

TEST_F(FileSecurityStore, AStoreThatCannotBeReadIsNotReplaced) {
  ASSERT_EQ(std::remove(m_store.c_str()), 0);
  ASSERT_EQ(mkdir(m_store.c_str(), 0700), 0);
  ExpectRefused("a folder at the store's name", ERROR_ACCESS_DENIED);
  struct stat st;
  ASSERT_EQ(stat(m_store.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The header's size and checksum are what an independent CRC-32 (python's zlib) gives
// for the rest; a store of earlier versions (no header) that holds lines is read and
// gets the header on its next change; a store that is missing is empty.
TEST_F(FileSecurityStore, TheHeaderIsSizeAndZlibCrc32) {
  EXPECT_EQ(Sealed(Body(m_good), m_machine.Root()), m_good);
  EXPECT_EQ(m_good.rfind("winplat-fsdb 1 ", 0), 0u);

  WriteFile(m_store, Body(m_good));
  EXPECT_TRUE(winplat::StoredFileSecurity(u"C:\\Secured\\kept.txt"));
  EXPECT_TRUE(Create("C:\\Secured\\new.txt"));
  const std::string rewritten = ReadFile(m_store);
  EXPECT_EQ(rewritten.rfind("winplat-fsdb 1 ", 0), 0u);
  EXPECT_EQ(Sealed(Body(rewritten), m_machine.Root()), rewritten);

  ASSERT_EQ(std::remove(m_store.c_str()), 0);
  EXPECT_FALSE(winplat::StoredFileSecurity(u"C:\\Secured"));
  EXPECT_TRUE(Create("C:\\Secured\\fourth.txt"));
}

// Parsing bytes: what parses formats to the same bytes; a refusal leaves the entries.
TEST(FileSecurityStoreText, ParsesStrictlyAndRoundTrips) {
  FreshMachine machine;
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, 1, winplat::SidFromText("S-1-5-18")}};
  const std::vector<winplat::FileSecurityEntry> entries = {{u"C:\\a", security},
                                                           {u"\\\\server\\share\\b \u00e9", winplat::KeySecurity()}};
  const std::string text = winplat::FormatFileSecurityStore(entries);
  std::vector<winplat::FileSecurityEntry> parsed;
  std::string problem;
  ASSERT_TRUE(winplat::ParseFileSecurityStore(text, parsed, problem)) << problem;
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(winplat::FormatFileSecurityStore(parsed), text);
  EXPECT_FALSE(winplat::ParseFileSecurityStore(text.substr(0, text.size() - 2), parsed, problem));
  EXPECT_EQ(problem, "it holds " + std::to_string(text.size() - text.find('\n') - 3) + " of " +
                         std::to_string(text.size() - text.find('\n') - 1) + " bytes");
  EXPECT_EQ(parsed.size(), 2u);
}

// The entry of `path` in the store's file, as another process reads it.
std::optional<winplat::KeySecurity> OnDisk(const std::string& store, const std::u16string& path) {
  std::vector<winplat::FileSecurityEntry> entries;
  std::string problem;
  EXPECT_TRUE(winplat::ParseFileSecurityStore(ReadFile(store), entries, problem)) << problem;
  for (const auto& entry : entries)
    if (winplat::SamePathText(entry.path, path)) return entry.security;
  return std::nullopt;
}

CHILD_TEST(FileSecurityStoreChild, RenameAndEnd) {
  ASSERT_TRUE(MoveFileExA("C:\\Secured\\g1.txt", "C:\\Secured\\h1.txt", 0)) << GetLastError();
}

// A change holds in this process at once and reaches the file at the points where it
// must: a flush of the file, its close, a rename that writes through, a new folder, the
// process's end.
TEST_F(FileSecurityStore, ChangesReachTheDiskAtTheFlushPoints) {
  winplat::KeySecurity own;
  own.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  own.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, winplat::SidFromText("S-1-5-18")}};
  std::vector<BYTE> descriptor = winplat::SelfRelativeDescriptor(own);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.data(), FALSE};
  const auto open = [&](const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const auto here = [](const char16_t* path) { return winplat::StoredFileSecurity(path); };
  const auto there = [&](const char16_t* path) { return OnDisk(m_store, path); };

  HANDLE f1 = open("C:\\Secured\\f1.txt");
  ASSERT_NE(f1, INVALID_HANDLE_VALUE);
  EXPECT_EQ(here(u"C:\\Secured\\f1.txt"), own);
  EXPECT_FALSE(there(u"C:\\Secured\\f1.txt"));
  EXPECT_TRUE(FlushFileBuffers(f1));
  EXPECT_EQ(there(u"C:\\Secured\\f1.txt"), own);
  CloseHandle(f1);

  HANDLE f2 = open("C:\\Secured\\f2.txt");
  ASSERT_NE(f2, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(there(u"C:\\Secured\\f2.txt"));
  CloseHandle(f2);
  EXPECT_EQ(there(u"C:\\Secured\\f2.txt"), own);

  ASSERT_TRUE(MoveFileExA("C:\\Secured\\f1.txt", "C:\\Secured\\g1.txt", 0));
  EXPECT_EQ(here(u"C:\\Secured\\g1.txt"), own);
  EXPECT_FALSE(here(u"C:\\Secured\\f1.txt"));
  EXPECT_EQ(there(u"C:\\Secured\\f1.txt"), own);
  EXPECT_FALSE(there(u"C:\\Secured\\g1.txt"));
  ASSERT_TRUE(MoveFileExA("C:\\Secured\\f2.txt", "C:\\Secured\\g2.txt", MOVEFILE_WRITE_THROUGH));
  for (const char16_t* gone : {u"C:\\Secured\\f1.txt", u"C:\\Secured\\f2.txt"}) EXPECT_FALSE(there(gone));
  for (const char16_t* moved : {u"C:\\Secured\\g1.txt", u"C:\\Secured\\g2.txt"}) EXPECT_EQ(there(moved), own);

  ASSERT_TRUE(MoveFileExA("C:\\Secured\\g2.txt", "C:\\Secured\\h2.txt", 0));
  EXPECT_FALSE(there(u"C:\\Secured\\h2.txt"));
  ASSERT_TRUE(CreateDirectoryA("C:\\Elsewhere", nullptr));
  EXPECT_EQ(there(u"C:\\Secured\\h2.txt"), own);

  // Another process's change: written when it ends, found here then.
  EXPECT_EQ(qtest::RunChild("FileSecurityStoreChild.RenameAndEnd"), 0);
  EXPECT_EQ(there(u"C:\\Secured\\h1.txt"), own);
  EXPECT_EQ(here(u"C:\\Secured\\h1.txt"), own);
  EXPECT_FALSE(here(u"C:\\Secured\\g1.txt"));
}

// Two processes of one machine change the registry and the store at once: each change
// is a whole read-modify-write under the machine's lock, so nothing is lost.
CHILD_TEST(FileSecurityStoreChild, Writer) {
  const std::string role = qtest::ChildRole();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Race", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; i < 25; ++i) {
    const std::string name = role + "-" + std::to_string(i);
    ASSERT_TRUE(FileSecurityStore::Create(("C:\\Secured\\" + name).c_str())) << GetLastError();
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

TEST_F(FileSecurityStore, TwoProcessesLoseNothing) {
  const pid_t a = qtest::StartChild("FileSecurityStoreChild.Writer", "a");
  const pid_t b = qtest::StartChild("FileSecurityStoreChild.Writer", "b");
  EXPECT_EQ(qtest::WaitChild(a), 0);
  EXPECT_EQ(qtest::WaitChild(b), 0);
  int files = 0, values = 0;
  for (const char* writer : {"a", "b"}) {
    for (int i = 0; i < 25; ++i) {
      const std::string name = std::string(writer) + "-" + std::to_string(i);
      files += winplat::StoredFileSecurity(winplat::AnsiToWide(("C:\\Secured\\" + name).c_str())) ? 1 : 0;
      values += winplat::Registry().GetValue("HKLM\\SOFTWARE\\Quarvel\\Race", name) ? 1 : 0;
    }
  }
  EXPECT_EQ(files, 50);
  EXPECT_EQ(values, 50);
}

// The store on a full disk, in C:\Secured (security of its own, inherited by what is
// made in it) and C:\Plain (none).
struct FullDiskCase {
  const char* change;
  std::function<DWORD()> call;
  DWORD onFullDisk;
  const char* made;       // what the call makes (ending in "-": removes), under drive_c
  const char16_t* entry;  // the entry it makes (or removes) when it succeeds
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.change; }

class FullDiskStore : public FileSecurityStore, public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  void SetUp() override {
    FileSecurityStore::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\Secured\\Old", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\Plain", nullptr));
    ASSERT_TRUE(Create("C:\\Plain\\plain.txt"));
    ASSERT_TRUE(OnDisk(m_store, u"C:\\Secured\\Old"));
    ASSERT_FALSE(OnDisk(m_store, u"C:\\Plain"));
  }
};

DWORD Result(BOOL done) { return done ? DWORD(ERROR_SUCCESS) : GetLastError(); }

// A new file, closed; 0 or the code of CreateFileA. `own`: with security of its own.
DWORD NewFile(const char* path, bool own) {
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT | SE_DACL_PROTECTED;
  security.dacl = {{ACCESS_ALLOWED_ACE_TYPE, 0, 0x001F01FF, winplat::SidFromText("S-1-5-18")}};
  std::vector<BYTE> descriptor = winplat::SelfRelativeDescriptor(security);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.data(), FALSE};
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, own ? &attributes : nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  return Result(CloseHandle(file));
}

DWORD NewFolder(const char* path, bool own) {
  winplat::KeySecurity security;
  security.control = SE_DACL_PRESENT;
  std::vector<BYTE> descriptor = winplat::SelfRelativeDescriptor(security);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.data(), FALSE};
  return Result(CreateDirectoryA(path, own ? &attributes : nullptr));
}

DWORD NullAccessList(const char* path, SECURITY_INFORMATION information) {
  std::string name = path;
  return SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, information, nullptr, nullptr, nullptr, nullptr);
}

// Every call that would grow the store fails with 112 and changes nothing (and is made
// once there is room); every other one is made and written. Another process then
// finds the store whole, its reserve beside it, and no temporary.
TEST_P(FullDiskStore, OnlyWhatGrowsTheStoreFails) {
  const FullDiskCase& c = GetParam();
  const std::string before = ReadFile(m_store);
  std::string made = c.made;
  const bool removes = !made.empty() && made.back() == '-';
  if (removes) made.pop_back();
  const auto there = [&] { return Exists(m_machine.Root() + "/drive_c/" + made); };

  winplat::Faults().LimitDiskRoom(0);
  EXPECT_EQ(c.call(), c.onFullDisk);
  winplat::Faults().Clear();
  winplat::ResetInProcessState();
  std::vector<winplat::FileSecurityEntry> entries;
  std::string problem;
  EXPECT_TRUE(winplat::ParseFileSecurityStore(ReadFile(m_store), entries, problem)) << problem;
  struct stat file, reserve;
  ASSERT_EQ(stat(m_store.c_str(), &file), 0);
  ASSERT_EQ(stat((m_store + ".reserve").c_str(), &reserve), 0);
  EXPECT_GE(reserve.st_size, file.st_size);
  const std::string listing = qtest::Shell("ls -A " + qtest::Quote(m_machine.Root() + "/meta"));
  EXPECT_EQ(listing.find(".tmp"), std::string::npos) << listing;

  if (c.onFullDisk != ERROR_SUCCESS) {
    EXPECT_EQ(ReadFile(m_store), before);
    EXPECT_TRUE(made.empty() || !there());
    ASSERT_EQ(c.call(), ERROR_SUCCESS) << "with room";
    ASSERT_EQ(winplat::FlushFileSecurity(), 0u);
  }
  EXPECT_TRUE(made.empty() || there() != removes);
  EXPECT_TRUE(c.entry == nullptr || OnDisk(m_store, c.entry).has_value() != removes);
}

// Files made while there was room keep the room their entries need: on a disk full by
// then, they are written at their flush and close, and so is every deletion after a
// file that could not be made (a rollback's).
TEST_F(FileSecurityStore, WhatWaitsKeepsItsRoom) {
  const auto open = [](const char* path) {
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE a = open("C:\\Secured\\a.txt"), b = open("C:\\Secured\\b.txt");
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  winplat::Faults().LimitDiskRoom(0);
  EXPECT_EQ(open("C:\\Secured\\c.txt"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_FALSE(Exists(m_machine.Root() + "/drive_c/Secured/c.txt"));
  EXPECT_TRUE(FlushFileBuffers(a));
  EXPECT_TRUE(OnDisk(m_store, u"C:\\Secured\\a.txt"));
  EXPECT_TRUE(OnDisk(m_store, u"C:\\Secured\\b.txt"));
  CloseHandle(a);
  CloseHandle(b);
  for (const char* path : {"C:\\Secured\\a.txt", "C:\\Secured\\b.txt", "C:\\Secured\\kept.txt"})
    EXPECT_TRUE(DeleteFileA(path)) << path << ": " << GetLastError();
  EXPECT_TRUE(RemoveDirectoryA("C:\\Secured")) << GetLastError();
  winplat::Faults().Clear();
  std::vector<winplat::FileSecurityEntry> entries;
  std::string problem;
  ASSERT_TRUE(winplat::ParseFileSecurityStore(ReadFile(m_store), entries, problem)) << problem;
  EXPECT_TRUE(entries.empty());
}

off_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Holds room in both reserves (the entry of a new file C:\Secured\ROLE.txt waiting for
// its close, a registry value deleted), says so in ROOT/held and waits for its end.
CHILD_TEST(FileSecurityStoreChild, Interrupted) {
  const std::string path = "C:\\Secured\\" + qtest::ChildRole() + ".txt";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueA(key, "Large"), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string root = std::getenv("WINPLAT_ROOT");
  WriteFile(root + "/held", "held");
  qtest::WaitForContent(root + "/never", 120);
}

// Ctrl+C (and a closed console, and SIGTERM) ends a program as the console's default
// handler does: through ExitProcess with STATUS_CONTROL_C_EXIT (0x3A on Linux), its
// changes written and the room it held in the reserves given back at once.
TEST_F(FileSecurityStore, ACtrlCGivesBackTheRoomAProgramHeld) {
  const std::string hive = m_machine.Root() + "/registry/HKLM.hive", held = m_machine.Root() + "/held";
  const struct {
    int signal;
    const char* name;
  } signals[] = {{SIGINT, "interrupted"}, {SIGHUP, "hung-up"}, {SIGTERM, "terminated"}};
  std::vector<std::string> ends;
  for (const auto& s : signals) {
    SCOPED_TRACE(s.name);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const std::vector<BYTE> large(3000, 7);
    ASSERT_EQ(RegSetValueExA(key, "Large", 0, REG_BINARY, large.data(), static_cast<DWORD>(large.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    std::remove(held.c_str());
    const pid_t child = qtest::StartChild("FileSecurityStoreChild.Interrupted", s.name);
    ASSERT_EQ(qtest::WaitForContent(held, 120), "held");
    EXPECT_GT(SizeOf(hive + ".reserve"), SizeOf(hive));
    EXPECT_GT(SizeOf(m_store + ".reserve"), SizeOf(m_store));

    ASSERT_EQ(kill(child, s.signal), 0);
    EXPECT_EQ(qtest::WaitChild(child), 0x3A);
    std::vector<std::string> exits;
    for (const auto& entry : winplat::testing::MachineTranscript())
      if (entry.kind == "Exit") exits.push_back(entry.text);
    ends.push_back("0xC000013A");
    EXPECT_EQ(exits, ends);
    const std::string path = std::string("C:\\Secured\\") + s.name + ".txt";
    EXPECT_TRUE(OnDisk(m_store, std::u16string(path.begin(), path.end())));
    EXPECT_EQ(SizeOf(hive + ".reserve"), SizeOf(hive));
    EXPECT_EQ(SizeOf(m_store + ".reserve"), SizeOf(m_store));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FullDiskStore,
    ::testing::Values(
        FullDiskCase{"a file with security of its own", [] { return NewFile("C:\\Plain\\own.txt", true); },
                     ERROR_DISK_FULL, "Plain/own.txt", u"C:\\Plain\\own.txt"},
        FullDiskCase{"a file that inherits", [] { return NewFile("C:\\Secured\\new.txt", false); }, ERROR_DISK_FULL,
                     "Secured/new.txt", u"C:\\Secured\\new.txt"},
        FullDiskCase{"a folder with security of its own", [] { return NewFolder("C:\\Plain\\Own", true); },
                     ERROR_DISK_FULL, "Plain/Own", u"C:\\Plain\\Own"},
        FullDiskCase{"a folder that inherits", [] { return NewFolder("C:\\Secured\\Sub", false); }, ERROR_DISK_FULL,
                     "Secured/Sub", u"C:\\Secured\\Sub"},
        FullDiskCase{"security given", [] { return NullAccessList("C:\\Plain", DACL_SECURITY_INFORMATION); },
                     ERROR_DISK_FULL, "", u"C:\\Plain"},
        FullDiskCase{"a rename to a longer name",
                     [] { return Result(MoveFileExA("C:\\Secured\\kept.txt", "C:\\Secured\\kept longer.txt", 0)); },
                     ERROR_DISK_FULL, "Secured/kept longer.txt", u"C:\\Secured\\kept longer.txt"},
        FullDiskCase{"a file without an entry", [] { return NewFile("C:\\Plain\\new.txt", false); }, ERROR_SUCCESS,
                     "Plain/new.txt", nullptr},
        FullDiskCase{"a folder without an entry", [] { return NewFolder("C:\\Plain\\Sub", false); }, ERROR_SUCCESS,
                     "Plain/Sub", nullptr},
        FullDiskCase{"security made smaller",
                     [] {
                       return NullAccessList("C:\\Secured",
                                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION);
                     },
                     ERROR_SUCCESS, "", u"C:\\Secured"},
        FullDiskCase{"a deleted file", [] { return Result(DeleteFileA("C:\\Secured\\kept.txt")); }, ERROR_SUCCESS,
                     "Secured/kept.txt-", u"C:\\Secured\\kept.txt"},
        FullDiskCase{"a removed folder", [] { return Result(RemoveDirectoryA("C:\\Secured\\Old")); }, ERROR_SUCCESS,
                     "Secured/Old-", u"C:\\Secured\\Old"},
        FullDiskCase{"a rename to a shorter name",
                     [] { return Result(MoveFileExA("C:\\Secured\\kept.txt", "C:\\Secured\\k.txt", 0)); },
                     ERROR_SUCCESS, "Secured/k.txt", u"C:\\Secured\\k.txt"},
        FullDiskCase{
            "a rename written through",
            [] { return Result(MoveFileExA("C:\\Secured\\kept.txt", "C:\\Secured\\k.txt", MOVEFILE_WRITE_THROUGH)); },
            ERROR_SUCCESS, "Secured/k.txt", u"C:\\Secured\\k.txt"},
        FullDiskCase{"a rename of a file without an entry",
                     [] { return Result(MoveFileExA("C:\\Plain\\plain.txt", "C:\\Plain\\plain longer.txt", 0)); },
                     ERROR_SUCCESS, "Plain/plain longer.txt", nullptr}),
    [](const ::testing::TestParamInfo<FullDiskCase>& info) {
      std::string name;
      for (const char* c = info.param.change; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace

}  // namespace file_security_store_test
