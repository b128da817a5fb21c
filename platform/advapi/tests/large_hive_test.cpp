// Large hives: a key of very many values is read in time that grows with them (its
// value names are checked against each other once), and the changes of a program read
// a hive file again only when another process replaced it.
#include <gtest/gtest.h>

#include <string>

#include <cstdio>

#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/registry.h"
#include "winplat/sealed_text.h"
#include "winplat/testing.h"

namespace large_hive_test {

namespace {

using qtest::ReadFile;
using qtest::WriteFile;
using winplat::testing::FreshMachine;

const char kKey[] = "HKLM\\SOFTWARE\\Quarvel\\Many";

LONG SetString(HKEY key, const std::string& name, const std::string& text) {
  return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

class LargeHive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(winplat::Registry().SetString(kKey, "First", "kept"));
    m_hive = m_machine.Root() + "/registry/HKLM.hive";
  }

  // The hive file as another process writes it: `lines` added to the values of the
  // test's key.
  void WriteWithValues(const std::string& lines) {
    const std::string file = ReadFile(m_hive);
    std::string body = file.substr(file.find('\n') + 1);
    const size_t key = body.find("[SOFTWARE\\Quarvel\\Many]\n");
    ASSERT_NE(key, std::string::npos) << body;
    const size_t values = body.find("\n@sd=", key) + 1;
    body.insert(body.find('\n', values) + 1, lines);
    WriteFile(m_hive + ".new", winplat::SealText("winplat-hive", 1, body));
    ASSERT_EQ(std::rename((m_hive + ".new").c_str(), m_hive.c_str()), 0);
  }

  FreshMachine m_machine;
  std::string m_hive;
};

// 100,000 values in one key: read and found; one more that differs from the first only
// in case makes the hive damaged.
TEST_F(LargeHive, AKeyOfManyValuesIsReadAndItsNamesChecked) {
  constexpr int kValues = 100000;
  std::string lines;
  for (int i = 0; i < kValues; ++i) lines += "\"Value" + std::to_string(i) + "\"=4:" + "01000000\n";
  for (const bool duplicate : {false, true}) {
    WriteWithValues(lines + (duplicate ? "\"VALUE0\"=4:02000000\n" : ""));
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Many", 0, KEY_QUERY_VALUE, &key);
    if (duplicate) {
      EXPECT_EQ(opened, ERROR_REGISTRY_CORRUPT);
      continue;
    }
    ASSERT_EQ(opened, ERROR_SUCCESS);
    // The values written, in their order, then "First".
    char name[32] = {};
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, kValues - 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Value99999");
    length = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, kValues + 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    DWORD data = 0, size = sizeof data, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "value99999", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(data, 1u);
    RegCloseKey(key);
  }
}

// A program's changes read the hive once; a file another process replaced is read
// again before the next change, and what that process wrote is kept.
TEST_F(LargeHive, ChangesReadTheHiveOnlyWhenAnotherProcessReplacedIt) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Many", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const size_t reads = winplat::hive::FileReads();
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(SetString(key, "Setting" + std::to_string(i), "on"), ERROR_SUCCESS);
    HKEY part = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key, ("Part" + std::to_string(i)).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &part, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(part);
  }
  ASSERT_EQ(RegDeleteValueA(key, "Setting0"), ERROR_SUCCESS);
  EXPECT_EQ(winplat::hive::FileReads(), reads);

  // Another process adds a value.
  WriteWithValues("\"Other\"=1:6f7468657200\n");
  ASSERT_EQ(SetString(key, "Mine", "too"), ERROR_SUCCESS);
  EXPECT_EQ(winplat::hive::FileReads(), reads + 1);
  RegCloseKey(key);
  EXPECT_TRUE(winplat::Registry().GetValue(kKey, "Other"));
  EXPECT_TRUE(winplat::Registry().GetValue(kKey, "Mine"));
  EXPECT_TRUE(winplat::Registry().GetValue(kKey, "Setting1"));
  EXPECT_FALSE(winplat::Registry().GetValue(kKey, "Setting0"));
  // The file holds every change: another process finds them.
  winplat::ResetInProcessState();
  EXPECT_TRUE(winplat::Registry().GetValue(kKey, "Mine"));
  EXPECT_TRUE(winplat::Registry().GetValue(kKey, "Other"));
}

}  // namespace

}  // namespace large_hive_test
