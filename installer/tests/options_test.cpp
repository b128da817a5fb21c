#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "installer/install_options.h"
#include "installer/product_texts.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace options_test {

namespace {

TEST(InstallOptions, StartCleared) {
  winplat::testing::FreshMachine machine;
  InstallOptions options;
  EXPECT_FALSE(options.m_interactive || options.m_force || options.m_noRollback || options.m_acceptEula);
  for (const CodePageText* text :
       {&options.m_installDir, &options.m_mainProgramPath, &options.m_uninstallParam, &options.m_uninstallerPath}) {
    EXPECT_EQ(text->Length(), 0u);
    EXPECT_EQ(text->GetCodePage(), GetACP());
  }
  EXPECT_EQ(options.m_cmdLine, nullptr);
  EXPECT_EQ(&InstallOptions::Global(), &InstallOptions::Global());
}

TEST(ProductTexts, UsageTextLines) {
  const std::vector<std::string> lines = {
      "This program will install Quarvel Halvern 4.28",
      "on the machine it is being run on.",
      "",
      "Halvern is an SSH2 server for Windows NT/2000/XP/2003.",
      "For more information, please visit https://www.quarvel.example/halvern/.",
      "",
      "This program must be run by a user with administrator privileges.",
      "If run without command line options, installation will be",
      "performed in interactive mode. If run with command line options,",
      "installation will be performed in unattended mode.",
      "",
      "Usage (unattended mode only):",
      " HalvernInstaller -installDir=directory OR -site=site-name",
      std::string(18, ' ') + "[-acceptEULA] [-force] [-noRollback]",
      std::string(18, ' ') + "[-settings=settings-file]",
      "",
      " site-name: \"Halvern\" for the default site",
      std::string(12, ' ') + "\"Halvern-<name>\" for a named site",
  };
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_EQ(UsageText(), expected);
}

}  // namespace

}  // namespace options_test
