/*
 * Checks the child-case helpers: a CHILD_TEST body runs only when RunChild starts it, shares the
 * caller's machine, sees its role, and reports failure through RunChild's result.
 */
#include "testing/child_case.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"
#include "winplat/machine.h"
#include "winplat/testing.h"

namespace child_case_test {

namespace {

// Writes the role it was given into a file of the machine; fails for "fail".
CHILD_TEST(ChildCaseBody, Run) {
  ASSERT_NE(qtest::ChildRole(), "fail");
  qtest::WriteFile(winplat::RootFile("role.txt"), qtest::ChildRole());
}

TEST(ChildCase, RunsOnlyInTheChildOnTheSameMachine) {
  winplat::testing::FreshMachine machine;
  const auto* unit = ::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit->total_test_suite_count(); ++i)
    EXPECT_NE(std::string(unit->GetTestSuite(i)->name()), "ChildCaseBody") << "listed in the program's own run";
  EXPECT_EQ(qtest::ChildRole(), "");
  // 0 for a passing body; the failed ASSERT_NE under "fail" gives 1 below.
  EXPECT_EQ(qtest::RunChild("ChildCaseBody.Run", "writer"), 0);
  EXPECT_EQ(qtest::ReadFile(machine.Root() + "/role.txt"), "writer");
  EXPECT_EQ(qtest::RunChild("ChildCaseBody.Run", "fail"), 1);
}

TEST(ChildCase, ACaseOfTheProgramRunAgainKnowsItIsTheChild) {
  // In the run that RunChild starts, the same case takes this branch and checks the role passed
  // in.
  if (qtest::IsChildCase()) {
    EXPECT_EQ(qtest::ChildRole(), "again");
    return;
  }
  EXPECT_EQ(qtest::RunChild("ChildCase.ACaseOfTheProgramRunAgainKnowsItIsTheChild", "again"), 0);
}

}  // namespace

}  // namespace child_case_test
