/*
 * Checks GetTempFolder: the folder comes from the profile or from TMP, whole and with one trailing
 * backslash, and is empty text when GetTempPathA fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/temp_folder.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace temp_folder_test {

namespace {

using winplat::testing::FreshMachine;

TEST(TempFolder, WholeWithItsBackslash) {
  // 300 characters, longer than a MAX_PATH buffer, so the folder must still come back whole.
  const std::string longFolder = "C:\\" + std::string(300, 't');
  struct Case {
    const char* tmp;  // the environment's TMP; null: the profile's
    std::string folder;
  } cases[] = {
      {nullptr, "C:\\Documents and Settings\\Administrator\\Local Settings\\Temp\\"},
      {"C:\\Temp\\", "C:\\Temp\\"},
      {longFolder.c_str(), longFolder + "\\"},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    if (c.tmp) machine.SetProfileValue("environment", "TMP", c.tmp);
    EXPECT_EQ(GetTempFolder(), c.folder);
  }
  FreshMachine machine;
  winplat::Faults().Add("GetTempPathA", ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetTempFolder(), "");
}

}  // namespace

}  // namespace temp_folder_test
