#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/text/string_helpers.h"
#include "installer/client/client_texts.h"

namespace client_texts_test {

namespace {

TEST(ClientTexts, UsageHasFourteenLines) {
  const std::string& usage = UsageText();
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  const std::vector<std::string> lines = SplitText(usage.substr(0, usage.size() - 1), '\n');
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "This program will install Quarvel Trevalane 4.29");
  EXPECT_EQ(lines[4], "Vista/2008. For more information, please visit https://www.quarvel.example/trevalane/.");
  EXPECT_EQ(lines[13], "                    [-installForMeOnly] [-noDesktopIcon]");
  EXPECT_STREQ(ComponentFolderList[0], "Tavrin-5.06");
  EXPECT_EQ(ComponentFolderList[1], nullptr);
  EXPECT_EQ(std::string(UninstallKeyPath), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trevalane");
}

}  // namespace

}  // namespace client_texts_test
