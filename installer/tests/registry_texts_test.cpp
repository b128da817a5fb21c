// Registry texts: what they read and write, and the failures they turn into InstallError.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_texts.h"
#include "installer/registry_texts.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace registry_texts_test {

namespace {

using winplat::testing::FreshMachine;

// Relative to HKLM; SetValue below adds the "HKLM\" prefix for the registry layer.
const char kKey[] = "SOFTWARE\\Quarvel\\Texts";

void SetValue(const char* name, DWORD type, const std::string& bytes) {
  winplat::Registry().SetValue(std::string("HKLM\\") + kKey, name, type, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

// The InstallError's text; "" when nothing was thrown.
TEST(RegistryTexts, ReadExpandedOrRefused) {
  FreshMachine machine;
  // Explicit lengths keep the terminating zero in the stored data: ten characters plus one zero
  // make 11.
  SetValue("plain", REG_SZ, std::string("C:\\Halvern\0", 11));
  SetValue("expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\Halvern\0", 21));
  SetValue("number", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kKey, "plain"), "C:\\Halvern");
  // A REG_EXPAND_SZ value comes back expanded, here with %SystemRoot% set to C:\WINDOWS on the
  // test machine.
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kKey, "expand"), "C:\\WINDOWS\\Halvern");

  struct Case {
    const char* subKey;
    const char* value;
    std::string text;
  } cases[] = {
      {kKey, "missing", "The system cannot find the file specified."},
      {"SOFTWARE\\Missing", "plain", "The system cannot find the file specified."},
      {kKey, "number", GetWindowsErrorTextA(ERROR_INVALID_DATATYPE).Str()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InstallFailure([&] { ReadRegistryText(HKEY_LOCAL_MACHINE, c.subKey, c.value); }), c.text) << c.value;
  EXPECT_EQ(InstallFailure([] { ReadRegistryMultiText(HKEY_LOCAL_MACHINE, kKey, "missing"); }),
            "The system cannot find the file specified.");
}

// The last argument chooses REG_EXPAND_SZ; the result is true only when the call created the key,
// so the second write into the same key returns false.
TEST(RegistryTexts, WrittenWithTheirTypesTrueWhenTheKeyIsNew) {
  FreshMachine machine;
  EXPECT_TRUE(WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "a", "%TEMP%\\x", true));
  EXPECT_FALSE(WriteRegistryText(HKEY_LOCAL_MACHINE, kKey, "b", "plain", false));
  EXPECT_EQ(winplat::Registry().GetValue(std::string("HKLM\\") + kKey, "a")->type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(winplat::Registry().GetValue(std::string("HKLM\\") + kKey, "b")->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kKey, "a"),
            "C:\\Documents and Settings\\Administrator\\Local Settings\\Temp\\x");

  // Empty entries inside a list come back in place, so a list round-trips whole.
  const std::vector<std::vector<std::string>> lists = {
      {"one"},
      {"\\??\\C:\\x.txt", "", "\\??\\C:\\a", "!\\??\\C:\\b"},
      {"a", "", "b c"},
  };
  bool first = true;
  for (const auto& list : lists) {
    EXPECT_EQ(WriteRegistryMultiText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Lists", "v", list), first);
    first = false;
    EXPECT_EQ(ReadRegistryMultiText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Lists", "v"), list);
  }

  // An ordinary user is refused with access denied, whether the key is new or already there.
  machine.SetCurrentUser("User");
  EXPECT_EQ(InstallFailure([] { WriteRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "a", "x", false); }),
            "Access is denied.");
  EXPECT_EQ(InstallFailure([] { WriteRegistryMultiText(HKEY_LOCAL_MACHINE, kKey, "a", {"x"}); }), "Access is denied.");
}

}  // namespace

}  // namespace registry_texts_test
