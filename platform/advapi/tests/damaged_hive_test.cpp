// Damaged hive files: refused with 1015 by every registry call, named in the transcript,
// never written over; the machine's other hive keeps working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testing/child_case.h"
#include "testing/judges.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/file_system.h"
#include "winplat/testing.h"

namespace damaged_hive_test {

namespace {

using qtest::ReadFile;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

// The file's body (after the header line) with a header whose size and CRC-32 python's
// zlib computes, so that only the strict reading of the body can refuse it.
std::string WithHeader(const std::string& body, const std::string& root) {
  WriteFile(root + "/body", body);
  const std::string header =
      qtest::Chomp(qtest::Shell("/usr/bin/python3 -c 'import sys,zlib; b=open(sys.argv[1],\"rb\").read(); "
                                "print(\"winplat-hive 1 %d %08x\" % (len(b), zlib.crc32(b)))' " +
                                qtest::Quote(root + "/body")));
  return header + "\n" + body;
}

std::string Body(const std::string& file) { return file.substr(file.find('\n') + 1); }

LONG SetString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

class DamagedHive : public ::testing::Test {
 protected:
  void SetUp() override {
    // A hive with a value of our own, as the machine writes it.
    ASSERT_TRUE(winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\Keys", "Blob", "kept"));
    m_hive = m_machine.Root() + "/registry/HKLM.hive";
    m_good = ReadFile(m_hive);
  }

  // Every registry call on the hive fails with 1015 and the file stays as it was.
  void ExpectRefused(const std::string& name) {
    const std::string damaged = ReadFile(m_hive);
    winplat::Transcript().Clear();
    HKEY key = nullptr;
    DWORD disposition = 0, type = 0, size = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Keys", 0, KEY_QUERY_VALUE, &key),
              ERROR_REGISTRY_CORRUPT)
        << name;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\New", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_REGISTRY_CORRUPT)
        << name;
    EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "x", nullptr, &type, nullptr, &size), ERROR_REGISTRY_CORRUPT)
        << name;
    EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, "x", "y"), ERROR_REGISTRY_CORRUPT) << name;
    EXPECT_EQ(SetString(HKEY_CLASSES_ROOT, "x", "y"), ERROR_REGISTRY_CORRUPT) << name;
    // The layer's own entry points answer the same, as the stand-ins and a restart use them.
    EXPECT_EQ(winplat::DeleteKeyTree("HKLM\\SOFTWARE\\Quarvel\\Keys"), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT))
        << name;
    EXPECT_EQ(winplat::CarryOutPendingRenames(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT)) << name;
    // Another process finds the file as it was, too.
    winplat::ResetInProcessState();
    EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "x", nullptr, &type, nullptr, &size), ERROR_REGISTRY_CORRUPT)
        << name;
    EXPECT_EQ(ReadFile(m_hive), damaged) << name;
    const auto lines = winplat::Transcript().Texts("Registry");
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines[0].find("damaged hive " + m_hive + " not used: "), 0u) << lines[0];
    // The user's hive is another file and keeps working.
    HKEY user = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &user, &disposition),
              ERROR_SUCCESS)
        << name;
    EXPECT_EQ(SetString(user, "x", "y"), ERROR_SUCCESS);
    RegCloseKey(user);
  }

  FreshMachine m_machine;
  std::string m_hive;
  std::string m_good;
};

TEST_F(DamagedHive, EveryKindOfDamageIsRefused) {
  const std::string body = Body(m_good);
  std::string flipped = m_good;
  flipped[flipped.size() / 2] ^= 0x04;
  const std::string value = "\"Blob\"=1:6b65707400\n";
  ASSERT_NE(body.find(value), std::string::npos) << body;
  auto replaced = [&](const std::string& with) {
    std::string changed = body;
    changed.replace(changed.find(value), value.size(), with);
    return WithHeader(changed, m_machine.Root());
  };
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut in half", m_good.substr(0, m_good.size() / 2)},
      {"cut by one byte", m_good.substr(0, m_good.size() - 1)},
      {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"one bit flipped", flipped},
      {"no header", body},
      {"another format version", "winplat-hive 2" + m_good.substr(m_good.find(' ', 13))},
      {"non-hex digits in a value", replaced("\"Blob\"=1:6b65zz7400\n")},
      {"odd number of digits", replaced("\"Blob\"=1:6b6570740\n")},
      {"a type that is no number", replaced("\"Blob\"=x1:6b65707400\n")},
      {"a value named twice", replaced(value + value)},
      {"a bad escape", replaced("\"Bl%4gob\"=1:6b65707400\n")},
      {"a stray line", replaced("Blob=kept\n")},
      {"a key before its parent", replaced(value + "[SOFTWARE\\Nowhere\\Key]\n@sd=0000\n")},
      {"a key without its security line", replaced(value + "[SOFTWARE\\Quarvel\\Keys\\Sub]\n")},
      {"a bad security line", replaced(value + "[SOFTWARE\\Quarvel\\Keys\\Sub]\n@sd=zz\n")},
      {"an ACL of two bytes", replaced(value + "[SOFTWARE\\Quarvel\\Keys\\Sub]\n@sd=0004:0200\n")},
      {"an entry whose SID lies past it",
       replaced(value + "[SOFTWARE\\Quarvel\\Keys\\Sub]\n@sd=0004:0200100001000000000008000f000f00\n")},
  };
  for (const Case& c : cases) {
    WriteFile(m_hive, c.bytes);
    ExpectRefused(c.name);
  }
  // The good file is taken again as soon as it is back.
  WriteFile(m_hive, m_good);
  auto blob = winplat::Registry().GetValue("HKLM\\SOFTWARE\\Quarvel\\Keys", "Blob");
  ASSERT_TRUE(blob);
  EXPECT_STREQ(reinterpret_cast<const char*>(blob->data.data()), "kept");
}

// A file that cannot be read is no damaged hive: the calls fail with the cause.
TEST_F(DamagedHive, AFileThatCannotBeReadIsNotReplaced) {
  ASSERT_EQ(std::remove(m_hive.c_str()), 0);
  ASSERT_EQ(mkdir(m_hive.c_str(), 0700), 0);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_QUERY_VALUE, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, "x", "y"), ERROR_ACCESS_DENIED);
  struct stat st;
  ASSERT_EQ(stat(m_hive.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A registry folder of another user, which this one may not read: access denied (5),
// as Windows answers, not a damaged hive.
CHILD_TEST(DamagedHiveChild, UnreadableFolder) {
  ASSERT_TRUE(qtest::DropFileAccessOverride());
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_QUERY_VALUE, &key), ERROR_ACCESS_DENIED);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "x", nullptr, &type, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(winplat::Transcript().Texts("Registry").empty());
}

TEST_F(DamagedHive, AFolderOfAnotherUserIsAccessDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the folder to another user needs root";
  const std::string folder = m_machine.Root() + "/registry";
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(qtest::RunChild("DamagedHiveChild.UnreadableFolder"), 0);
  ASSERT_EQ(chown(folder.c_str(), geteuid(), getegid()), 0);
  EXPECT_EQ(ReadFile(m_hive), m_good);
}

// The header's size and checksum are what an independent CRC-32 (python's zlib) gives
// for the rest of the file; the file reads back after every write.
TEST_F(DamagedHive, TheHeaderIsSizeAndZlibCrc32) {
  EXPECT_EQ(WithHeader(Body(m_good), m_machine.Root()), m_good);
  EXPECT_EQ(m_good.rfind("winplat-hive 1 ", 0), 0u);
  // A hive that lost its file is seeded again (a missing file is no damage).
  ASSERT_EQ(std::remove(m_hive.c_str()), 0);
  winplat::ResetInProcessState();
  auto product =
      winplat::Registry().GetValue("HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");
  ASSERT_TRUE(product);
  EXPECT_FALSE(winplat::Registry().GetValue("HKLM\\SOFTWARE\\Quarvel\\Keys", "Blob"));
}

}  // namespace

}  // namespace damaged_hive_test
