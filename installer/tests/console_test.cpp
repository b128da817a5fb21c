// Printed lines, converted whole to the console's code page, judged by iconv.
#include <gtest/gtest.h>

#include <string>

#include "installer/console.h"
#include "testing/captured_output.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace console_test {

namespace {

using winplat::testing::FreshMachine;

// What PrintLine writes to standard output.
std::string Printed(const std::string& line) {
  // Capture starts here so that only PrintLine's output is collected; End stops it before Out
  // reads what was gathered.
  qtest::CapturedOutput output;
  PrintLine(line);
  output.End();
  return output.Out();
}

// iconv's conversion of the whole line from the ANSI page to the console page, plus a newline, is
// the expected output; it is compared as hex so a mismatch shows its bytes. In the 932 case the
// second byte of a character is 0x5C, the same as a backslash, so the line cannot be converted in
// pieces split at backslashes.
TEST(Console, LinesAreConvertedWholeToTheConsoleCodePage) {
  struct Case {
    UINT ansi, console;
    std::string line;
    const char* from;  // iconv's names of the two pages
    const char* to;
  } cases[] = {
      {1252, 65001,
       "Installing C:\\Donn\xE9"
       "es\\a",
       "CP1252", "UTF-8"},
      {1252, 65001, "Warning: \x80 \x93quoted\x94 \xFF", "CP1252", "UTF-8"},
      {1252, 1252,
       "Installing C:\\Donn\xE9"
       "es\\a",
       "CP1252", "CP1252"},
      {932, 65001, "Installing C:\\\x83\x5C\x83\x74\x83\x67\\a", "CP932", "UTF-8"},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    machine.SetCodePages(c.ansi);
    // The console page is set through the profile apart from the ANSI page, so the two can differ.
    machine.SetProfileValue("codepages", "console", std::to_string(c.console));
    qtest::TempDir dir("judge");
    const std::string in = dir.Write("line", c.line);
    const std::string expected =
        qtest::Shell(std::string("iconv -f ") + c.from + " -t " + c.to + " " + qtest::Quote(in)) + "\n";
    EXPECT_EQ(qtest::Hex(Printed(c.line)), qtest::Hex(expected)) << c.ansi << " -> " << c.console;
  }
}

TEST(Console, ConsoleTextIsInTheConsoleCodePage) {
  FreshMachine machine;
  // On a fresh machine the console page is 65001, and the single ANSI byte \xE9 becomes the two
  // bytes \xC3\xA9.
  CodePageText text =
      ConsoleText(CodePageText("Donn\xE9"
                               "es",
                               kTextAll, GetACP()));
  EXPECT_EQ(text.GetCodePage(), 65001u);
  EXPECT_EQ(text.Str(),
            "Donn\xC3\xA9"
            "es");
}

}  // namespace

}  // namespace console_test
