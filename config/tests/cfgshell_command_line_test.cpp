// cfgshell as a user meets it: --help, and file names typed in UTF-8 on machines of
// each code page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/judges.h"
#include "testing/process.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace cfgshell_command_line_test {

namespace {

using winplat::testing::FreshMachine;

struct Ran {
  int status = -1;
  std::string out, err;
};

// cfgshell with the arguments (shell words) and the lines on its standard input.
Ran Shell(const FreshMachine& machine, const std::string& arguments, const std::string& lines) {
  const std::string input = machine.Root() + "/input", err = machine.Root() + "/err";
  qtest::WriteFile(input, lines);
  const qtest::Outcome outcome = qtest::Run(qtest::Quote(qtest::BuildFile("config/cfgshell")) + " " + arguments +
                                            " < " + qtest::Quote(input) + " 2> " + qtest::Quote(err));
  return {WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1, outcome.out, qtest::FileText(err)};
}

// The names of drive C:'s top folder.
std::set<std::string> DriveC(const FreshMachine& machine) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(machine.Root() + "/drive_c"))
    names.insert(entry.path().filename().string());
  return names;
}

// The usage goes to standard output, and no line of standard input is run.
TEST(CfgShellCommandLine, HelpPrintsTheUsageAndReadsNoInput) {
  FreshMachine machine;
  const struct {
    const char* arguments;
    int status;
    bool usageOut;  // else on standard error
  } cases[] = {
      {"--help", 0, true},
      {"-h", 0, true},
      {"--help more", 64, false},
      {"--nonesuch", 64, false},
  };
  for (const auto& c : cases) {
    const Ran ran = Shell(machine, c.arguments, "save C:\\read.hsf\n");
    EXPECT_EQ(ran.status, c.status) << c.arguments;
    EXPECT_EQ((c.usageOut ? ran.out : ran.err).rfind("usage: cfgshell", 0), 0u) << c.arguments;
    EXPECT_EQ(c.usageOut ? ran.err : ran.out, "") << c.arguments;
    EXPECT_FALSE(std::filesystem::exists(machine.Root() + "/drive_c/read.hsf")) << c.arguments;
  }
}

// A file name is taken as UTF-8 and reaches the machine in its ANSI code page, the host
// file named by the same letters; a name the code page cannot carry is refused, nothing
// written, never a "?" in a letter's place.
TEST(CfgShellCommandLine, FileNamesAreUtf8InTheMachinesCodePage) {
  const struct {
    unsigned codePage;
    std::string name;     // UTF-8
    std::string refused;  // the character named, when refused
  } cases[] = {
      {1252, "\xc3\x86r\xc3\xb8.hsf", ""},                  // Ærø
      {1252, "caf\xc3\xa9 \xe2\x82\xac.hsf", ""},           // café €
      {1252, "\xd0\x96.hsf", "\xd0\x96"},                   // Ж
      {1252, "a\xf0\x9f\x98\x80.hsf", "\xf0\x9f\x98\x80"},  // a grinning face
      {932, "\xe6\x97\xa5\xe6\x9c\xac.hsf", ""},            // 日本
      {932, "\xc3\x86.hsf", "\xc3\x86"},                    // Æ
      {65001, "\xd0\x96\xf0\x9f\x98\x80.hsf", ""},          // Ж and the face
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + c.name);
    FreshMachine machine;
    machine.SetCodePages(c.codePage);
    const std::set<std::string> before = DriveC(machine);
    const std::string file = "C:\\" + c.name;
    const Ran ran = Shell(machine, "",
                          "server.acceptDelayMs 450\nsave " + file + "\nserver.acceptDelayMs 300\nload " + file +
                              "\nq server.acceptDelayMs\n");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    if (c.refused.empty()) {
      EXPECT_EQ(ran.out, "450\n");
      std::set<std::string> after = before;
      after.insert(c.name);
      EXPECT_EQ(DriveC(machine), after);
    } else {
      const std::string why =
          " holds " + c.refused + ", which code page " + std::to_string(c.codePage) + " cannot carry";
      EXPECT_EQ(ran.out, "save: the file name " + file + why + "; nothing was written\n" + "load: the file name " +
                             file + why + "; the settings are as they were\n300\n");
      EXPECT_EQ(DriveC(machine), before);
    }
  }
}

// A line that is not UTF-8 is refused whole, not run with its bytes replaced.
TEST(CfgShellCommandLine, ALineThatIsNotUtf8IsNotRun) {
  FreshMachine machine;
  const std::set<std::string> before = DriveC(machine);
  const Ran ran = Shell(machine, "",
                        "save C:\\\xc6r\xf8.hsf\n"  // Ærø in code page 1252
                        "server.acceptDelayMs 45\xff\n"
                        "q server.acceptDelayMs\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out,
            "cfgshell: the line is not UTF-8; it was not run\n"
            "cfgshell: the line is not UTF-8; it was not run\n"
            "200\n");
  EXPECT_EQ(DriveC(machine), before);
}

}  // namespace

}  // namespace cfgshell_command_line_test
