#include "testing/judges.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace judges_test {

namespace {

TEST(SourceTree, FindsTheOracleScriptsAndTheBuild) {
  EXPECT_TRUE(std::filesystem::exists(qtest::OracleScript("datetime_oracle.py")));
  EXPECT_TRUE(std::filesystem::exists(qtest::SourceFile("testing/judges.h")));
  EXPECT_TRUE(std::filesystem::exists(qtest::BuildFile("CMakeCache.txt")));
}

// Without the variables ctest may set, the tree is found from the test program.
TEST(SourceTree, FoundFromTheProgramWithoutTheEnvironment) {
  const std::string script = qtest::OracleScript("datetime_oracle.py");
  const std::string cache = qtest::BuildFile("CMakeCache.txt");
  for (const char* name : {"QUARVEL_SOURCE_DIR", "QUARVEL_BINARY_DIR"}) {
    const char* value = std::getenv(name);
    const std::string saved = value ? value : "";
    unsetenv(name);
    EXPECT_EQ(std::filesystem::canonical(qtest::OracleScript("datetime_oracle.py")), std::filesystem::canonical(script))
        << name;
    EXPECT_EQ(std::filesystem::canonical(qtest::BuildFile("CMakeCache.txt")), std::filesystem::canonical(cache))
        << name;
    if (value) setenv(name, saved.c_str(), 1);
  }
}

TEST(Judges, PythonAnswersEachRequestOnItsLine) {
  winplat::testing::FreshMachine machine;
  int status = -1;
  // Day 0 and one day, one millisecond and one microsecond later.
  const std::vector<std::string> answers = qtest::Python("datetime_oracle.py", {"0", "86400001001"}, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(answers, (std::vector<std::string>{"1 1 1 0 0 0 0 0 1 1", "1 1 2 0 0 0 1 1 2 2"}));
  EXPECT_EQ(qtest::PythonLine("datetime_oracle.py", "0"), answers[0]);
  // The requests went through a scratch file of the machine, removed since (the machine
  // has none when its path holds a letter the ANSI code page lacks: see TempDir).
  const std::string scratch = machine.Root() + "/tmp";
  EXPECT_TRUE(!std::filesystem::exists(scratch) || std::filesystem::is_empty(scratch));
}

TEST(Judges, FailuresAreReported) {
  winplat::testing::FreshMachine machine;
  int status = 0;
  EXPECT_EQ(qtest::Python("no_such_oracle.py", {"a", "b"}, &status), (std::vector<std::string>{"", ""}));
  EXPECT_NE(status, 0);
  EXPECT_THROW(qtest::PythonLine("datetime_oracle.py", "not a number"), std::runtime_error);
  EXPECT_THROW(qtest::Shell("exit 3"), std::runtime_error);
  EXPECT_EQ(qtest::Shell("printf 'a b\\n\\n'"), "a b\n\n");
  const qtest::Outcome outcome = qtest::Run("echo out; exit 2");
  EXPECT_EQ(outcome.out, "out\n");
  EXPECT_NE(outcome.status, 0);
}

TEST(Judges, QuotingAndFields) {
  EXPECT_EQ(qtest::Shell("printf %s " + qtest::Quote("it's $HOME")), "it's $HOME");
  EXPECT_EQ(qtest::Chomp("line\r\n\n"), "line");
  EXPECT_EQ(qtest::Field(std::string()), "-");
  EXPECT_EQ(qtest::Field(std::string("\x01\xfe")), "01fe");
}

}  // namespace

}  // namespace judges_test
