// KeySettingReader on a fresh machine: the default only for a missing key or value,
// the output untouched on every other failure.
#include "winwrap/key_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winplat/security.h"
#include "winplat/testing.h"

namespace key_setting_test {

namespace {

using RUDuv::KeySettingReader;
using winplat::testing::FreshMachine;

// The full root name, while the setup writes through the short HKLM form, so the Stored case
// passes only if both spellings reach the same key.
const char kPath[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\TestKeys";
// These default bytes differ from the 0xEE fill of each case's output. The output therefore shows
// whether the reader wrote the default or left the buffer as it was.
const unsigned char kDefault[4] = {0xD0, 0xD1, 0xD2, 0xD3};

TEST(KeySettingReader, DefaultOnlyWhenMissing) {
  FreshMachine machine;
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\TestKeys", "Stored", REG_BINARY, {1, 2, 3, 4});
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\TestKeys", "Short", REG_BINARY, {1, 2, 3});
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\TestKeys", "Long", REG_BINARY, {1, 2, 3, 4, 5});
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\TestKeys", "Empty", REG_BINARY, {});
  winplat::Registry().SetString("HKLM\\SOFTWARE\\Quarvel\\TestKeys", "Text", "abc");
  // A key only SYSTEM may open: its value exists but cannot be read.
  winplat::KeySecurity systemOnly;
  systemOnly.control = SE_DACL_PRESENT;
  // The DACL holds one entry, granting KEY_ALL_ACCESS to S-1-5-18, so the test's own process is
  // refused when the reader opens this key.
  systemOnly.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, KEY_ALL_ACCESS, winplat::SidFromText("S-1-5-18")});
  ASSERT_TRUE(winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Quarvel\\Locked", &systemOnly));
  winplat::Registry().SetValue("HKLM\\SOFTWARE\\Quarvel\\Locked", "Stored", REG_BINARY, {1, 2, 3, 4});
  // Each case gives the expected result, code and output bytes. Every failure row expects the 0xEE
  // fill unchanged, and the three length rows hold 3, 5 and 0 bytes against the 4 the reader asks
  // for.
  struct Case {
    const char* path;
    const char* name;
    KeySettingReader::Result result;
    DWORD code;
    std::vector<unsigned char> out;
  } cases[] = {
      {kPath, "Stored", KeySettingReader::kStored, 0, {1, 2, 3, 4}},
      {kPath, "Absent", KeySettingReader::kDefault, 2, {0xD0, 0xD1, 0xD2, 0xD3}},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\NoKeys",
       "Stored",
       KeySettingReader::kDefault,
       2,
       {0xD0, 0xD1, 0xD2, 0xD3}},
      {kPath, "Short", KeySettingReader::kWrongLength, 13, {0xEE, 0xEE, 0xEE, 0xEE}},
      {kPath, "Long", KeySettingReader::kWrongLength, 13, {0xEE, 0xEE, 0xEE, 0xEE}},
      {kPath, "Empty", KeySettingReader::kWrongLength, 13, {0xEE, 0xEE, 0xEE, 0xEE}},
      {kPath, "Text", KeySettingReader::kWrongType, 1804, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvel\\Locked",
       "Stored",
       KeySettingReader::kUnreadable,
       5,
       {0xEE, 0xEE, 0xEE, 0xEE}},
      {"HKCR\\x", "Stored", KeySettingReader::kUnreadable, 6, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.path) + " " + c.name;
    // Refilled for each case, so one case's bytes never carry over into the next comparison.
    std::vector<unsigned char> out(4, 0xEE);
    KeySettingReader reader(c.path, c.name, out.data(), 4, kDefault);
    EXPECT_EQ(reader.GetResult(), c.result) << label;
    // Loaded is true for a stored value or the default, and false for the wrong-length, wrong-type
    // and unreadable results.
    EXPECT_EQ(reader.Loaded(), c.result == KeySettingReader::kStored || c.result == KeySettingReader::kDefault)
        << label;
    EXPECT_EQ(reader.GetCode(), c.code) << label;
    EXPECT_EQ(out, c.out) << label;
  }
}

}  // namespace

}  // namespace key_setting_test
