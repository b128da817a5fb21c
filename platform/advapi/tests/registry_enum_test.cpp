#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace registry_enum_test {

namespace {

using winplat::testing::FreshMachine;

const char kBase[] = "SOFTWARE\\Enum";

HKEY Open(const std::string& sub, REGSAM access) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, access, &key), ERROR_SUCCESS) << sub;
  return key;
}

void SetValue(const std::string& sub, const char* name, DWORD type, const std::string& bytes) {
  winplat::Registry().SetValue("HKLM\\" + sub, name, type, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

std::vector<std::string> SubKeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[262];
  for (DWORD i = 0;; ++i) {
    DWORD size = 261;
    LONG code = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(code, ERROR_SUCCESS);
    if (code != ERROR_SUCCESS) break;
    EXPECT_EQ(size, std::string(name).size());
    names.push_back(name);
  }
  return names;
}

TEST(RegistryEnum, SubKeysByUpperCasedNameValuesInCreationOrder) {
  FreshMachine machine;
  const std::string base = kBase;
  for (const char* sub : {"_x", "b", "A", "Zeta"}) winplat::Registry().CreateKey("HKLM\\" + base + "\\" + sub);
  SetValue(base, "z", REG_SZ, std::string("last\0", 5));
  SetValue(base, "a", REG_DWORD, std::string("\x01\x02\x03\x04", 4));
  SetValue(base, "", REG_BINARY, "");

  HKEY key = Open(base, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
  // '_' sorts after the letters once they are upper-cased.
  EXPECT_EQ(SubKeyNames(key), (std::vector<std::string>{"A", "b", "Zeta", "_x"}));

  struct Value {
    std::string name;
    DWORD type;
    std::string data;
  };
  const Value expected[] = {
      {"z", REG_SZ, std::string("last\0", 5)}, {"a", REG_DWORD, "\x01\x02\x03\x04"}, {"", REG_BINARY, ""}};
  for (DWORD i = 0; i < 3; ++i) {
    char name[262];
    DWORD nameSize = 261, type = 0, dataSize = 16;
    BYTE data[16];
    ASSERT_EQ(RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_SUCCESS) << i;
    EXPECT_EQ(name, expected[i].name);
    EXPECT_EQ(nameSize, expected[i].name.size());
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), expected[i].data);
  }
  char name[262];
  DWORD nameSize = 261;
  EXPECT_EQ(RegEnumValueA(key, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST(RegistryEnum, NamesThatDoNotFitAndMissingRights) {
  FreshMachine machine;
  const std::string base = kBase;
  winplat::Registry().CreateKey("HKLM\\" + base + "\\four");
  SetValue(base, "five5", REG_SZ, std::string("0123456789\0", 11));
  HKEY all = Open(base, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
  HKEY queryOnly = Open(base, KEY_QUERY_VALUE);
  HKEY enumerateOnly = Open(base, KEY_ENUMERATE_SUB_KEYS);
  char name[16];
  BYTE data[16];
  struct Case {
    const char* what;
    LONG (*call)(HKEY, char*, BYTE*, DWORD&, DWORD&);
    HKEY key;
    DWORD nameSize, dataSize;
    LONG code;
    DWORD nameSizeAfter, dataSizeAfter;
  };
  auto enumKey = [](HKEY k, char* n, BYTE*, DWORD& ns, DWORD&) {
    return RegEnumKeyExA(k, 0, n, &ns, nullptr, nullptr, nullptr, nullptr);
  };
  auto enumValue = [](HKEY k, char* n, BYTE* d, DWORD& ns, DWORD& ds) {
    return RegEnumValueA(k, 0, n, &ns, nullptr, nullptr, d, &ds);
  };
  const Case cases[] = {
      {"key name fits with its terminator", enumKey, all, 5, 0, ERROR_SUCCESS, 4, 0},
      {"key name without room for the terminator", enumKey, all, 4, 0, ERROR_MORE_DATA, 4, 0},
      {"key listing needs KEY_ENUMERATE_SUB_KEYS", enumKey, queryOnly, 16, 0, ERROR_ACCESS_DENIED, 16, 0},
      {"value name fits", enumValue, all, 6, 16, ERROR_SUCCESS, 5, 11},
      {"value name too long", enumValue, all, 5, 16, ERROR_MORE_DATA, 5, 16},
      {"value data too long", enumValue, all, 6, 10, ERROR_MORE_DATA, 5, 11},
      {"value listing needs KEY_QUERY_VALUE", enumValue, enumerateOnly, 16, 16, ERROR_ACCESS_DENIED, 16, 16},
  };
  for (const Case& c : cases) {
    DWORD nameSize = c.nameSize, dataSize = c.dataSize;
    EXPECT_EQ(c.call(c.key, name, data, nameSize, dataSize), c.code) << c.what;
    EXPECT_EQ(nameSize, c.nameSizeAfter) << c.what;
    EXPECT_EQ(dataSize, c.dataSizeAfter) << c.what;
  }
  winplat::Faults().Add("RegEnumKeyExA", ERROR_NOT_ENOUGH_MEMORY, 1);
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(all, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NOT_ENOUGH_MEMORY);
  for (HKEY key : {all, queryOnly, enumerateOnly}) RegCloseKey(key);
}

TEST(RegistryDelete, KeysWithoutSubKeysAndValues) {
  FreshMachine machine;
  const std::string base = std::string("HKLM\\") + kBase;
  winplat::Registry().CreateKey(base + "\\Parent\\Child");
  SetValue(std::string(kBase) + "\\Parent", "v", REG_SZ, std::string("x\0", 2));
  HKEY parent = Open(std::string(kBase) + "\\Parent", KEY_QUERY_VALUE);
  HKEY writable = Open(std::string(kBase) + "\\Parent", KEY_SET_VALUE);
  HKEY enumKey = Open(kBase, KEY_ENUMERATE_SUB_KEYS);

  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Enum\\Parent"), ERROR_ACCESS_DENIED);  // a child remains
  EXPECT_EQ(RegDeleteValueA(parent, "v"), ERROR_ACCESS_DENIED);                                 // no KEY_SET_VALUE
  EXPECT_EQ(RegDeleteValueA(writable, "missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(writable, "v"), ERROR_SUCCESS);
  EXPECT_FALSE(winplat::Registry().GetValue(base + "\\Parent", "v"));
  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);  // the sub-key is named below any handle
  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(enumKey, "parent"), ERROR_SUCCESS);
  EXPECT_FALSE(winplat::Registry().Exists(base + "\\Parent"));
  EXPECT_EQ(SubKeyNames(enumKey), std::vector<std::string>{});
  for (HKEY key : {parent, writable, enumKey}) RegCloseKey(key);
}

TEST(RegistryDelete, APlainUserMayNotDeleteBelowSoftware) {
  FreshMachine machine("xp-user");
  winplat::Registry().CreateKey(std::string("HKLM\\") + kBase);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBase), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(winplat::Registry().Exists(std::string("HKLM\\") + kBase));
}

}  // namespace

}  // namespace registry_enum_test
