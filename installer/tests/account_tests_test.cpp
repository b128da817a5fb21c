/*
 * Tests the account checks on simulated machine profiles: the group answers of each profile, a 9x
 * machine run in a child process, failing Windows calls that throw InstallError while
 * IsAdministrator and IsPowerUser fall back to their argument, a missing FreeSid export, and a
 * failed allocation that throws std::bad_alloc.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "installer/account_tests.h"
#include "installer/install_errors.h"
#include "testing/child_case.h"
#include "win/win.h"
#include "winplat/modules.h"
#include "winplat/testing.h"

namespace account_tests_test {

namespace {

using winplat::testing::FreshMachine;

TEST(AccountTests, GroupsOfEachProfile) {
  // Each case gives a machine profile, a group marked deny-only for that profile's user (empty for
  // none), and the two answers expected.
  struct Case {
    const char* profile;
    const char* denyOnly;
    bool administrator, powerUser;
  } cases[] = {
      {"xp-admin", "", true, false},
      {"xp-poweruser", "", false, true},
      {"xp-user", "", false, false},
      {"w2k-admin", "", true, false},
      // A group held for deny only does not count.
      {"xp-admin", "Administrators", false, false},
      {"xp-poweruser", "Power Users", false, false},
  };
  for (const Case& c : cases) {
    FreshMachine machine(c.profile);
    if (*c.denyOnly)
      machine.SetProfileValue("user." + winplat::ProfileValue("identity", "user"), "denyonly", c.denyOnly);
    const std::string what = std::string(c.profile) + " " + c.denyOnly;
    EXPECT_EQ(TokenHasAdministratorsGroup(), c.administrator) << what;
    EXPECT_EQ(TokenHasPowerUsersGroup(), c.powerUser) << what;
    // With every call succeeding, the answer comes from the token whatever the argument, so both
    // values of the argument must give the same result.
    for (bool answer : {false, true}) {
      EXPECT_EQ(IsAdministrator(answer), c.administrator) << what;
      EXPECT_EQ(IsPowerUser(answer), c.powerUser) << what;
    }
  }
}

// The OS version is read once per process: the 9x machine gets a process of its own.
TEST(AccountTests, EveryUserCountsOffWindowsNt) {
  if (!qtest::IsChildCase()) {
    // The parent only runs this same test in a child process and expects exit code 0; the child
    // takes the branch below.
    EXPECT_EQ(qtest::RunChild("AccountTests.EveryUserCountsOffWindowsNt"), 0);
    return;
  }
  FreshMachine machine("win98");
  EXPECT_TRUE(IsAdministrator(false));
  EXPECT_TRUE(IsPowerUser(false));
}

TEST(AccountTests, FailuresThrowAndGiveTheDefaultAnswer) {
  struct Case {
    const char* function;
    DWORD code;
    const char* match;
    const char* text;  // the start of the text of the InstallError
  } cases[] = {
      {"OpenProcessToken", ERROR_ACCESS_DENIED, "", "OpenProcessToken() failed: Windows error 5: Access is denied."},
      {"GetTokenInformation", ERROR_ACCESS_DENIED, "",
       "GetTokenInformation() failed: Windows error 5: Access is denied."},
      {"AllocateAndInitializeSid", ERROR_NOT_ENOUGH_MEMORY, "",
       "AllocateAndInitializeSid() failed: Windows error 8: Not enough storage is available to process this command."},
      {"LoadLibraryA", ERROR_MOD_NOT_FOUND, "advapi32", "LoadLibrary("},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    // Each case makes one named call fail with its code; the LoadLibraryA case also gives
    // "advapi32" as its match.
    winplat::Faults().Add(c.function, c.code, 0, c.match);
    try {
      TokenHasAdministratorsGroup();
      ADD_FAILURE() << c.function << " did not throw";
    } catch (const InstallError& e) {
      // Only the start of the message is compared, as long as the case's text; for LoadLibrary
      // only "LoadLibrary(" is fixed.
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.text).size()), c.text) << e.what();
    }
    EXPECT_THROW(TokenHasPowerUsersGroup(), InstallError) << c.function;
    for (bool answer : {false, true}) {
      // After a failure, each answer equals the argument passed.
      EXPECT_EQ(IsAdministrator(answer), answer) << c.function;
      EXPECT_EQ(IsPowerUser(answer), answer) << c.function;
    }
  }
}

// The SID is freed through FreeSid by name; without that entry point it stays
// allocated and the answer still comes.
TEST(AccountTests, AMissingFreeSidIsNoFailure) {
  FreshMachine machine;
  // Registers advapi32.dll with FreeSid set to null, so the lookup by name finds nothing.
  winplat::RegisterModule("advapi32.dll", {{"FreeSid", nullptr}});
  EXPECT_TRUE(TokenHasAdministratorsGroup());
  // Puts the real FreeSid back for the tests that follow.
  winplat::RegisterModule("advapi32.dll", {{"FreeSid", winplat::Export(&FreeSid)}});
}

TEST(AccountTests, NoMemoryForTheGroupList) {
  FreshMachine machine;
  // A GlobalAlloc failure comes out as std::bad_alloc, not as InstallError.
  winplat::Faults().Add("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
  try {
    TokenHasAdministratorsGroup();
    ADD_FAILURE() << "no exception";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
  // As with the other failures, IsAdministrator returns its argument: false for false, true for
  // true.
  EXPECT_FALSE(IsAdministrator(false));
  EXPECT_TRUE(IsAdministrator(true));
}

}  // namespace

}  // namespace account_tests_test
