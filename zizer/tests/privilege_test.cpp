// Privileges the token lacks, keeps apart or already has, and the scoped enabler.
#include <gtest/gtest.h>

#include <string>

#include "winplat/testing.h"
#include "zizer/privilege.h"

namespace privilege_test {

namespace {

using winplat::testing::FreshMachine;

// SE_PRIVILEGE_ENABLED on the token's entry for the name; false when it has none.
bool EnabledInToken(const char* name) {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  // Called with no buffer only to learn the needed byte count in size, so its result is not
  // checked.
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  // Held as DWORDs so the TOKEN_PRIVILEGES read from it is aligned, and the +1 rounds up: size 38
  // gives 10 DWORDs, which is 40 bytes.
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size));
  CloseHandle(token);
  LUID luid{};
  LookupPrivilegeValueA(nullptr, name, &luid);
  const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < list->PrivilegeCount; ++i)
    if (list->Privileges[i].Luid.LowPart == luid.LowPart) return list->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED;
  return false;
}

// Each case calls Acquire twice on the same Privilege, to show that the second failure reports the
// same code and state as the first.
TEST(Privileges, UnavailableKeepsItsReasonForGood) {
  struct Case {
    const char* profile;
    const char* name;
    const char* tokenPrivileges;  // the current user's, when set
    DWORD error;
  } cases[] = {
      {"xp-admin", "SeTcbPrivilege", nullptr, ERROR_PRIVILEGE_NOT_HELD},
      {"nt4-sp6-admin", "SeTcbPrivilege", nullptr, ERROR_PRIVILEGE_NOT_HELD},
      {"xp-admin", "SeNoSuchPrivilege", nullptr, ERROR_NO_SUCH_PRIVILEGE},
      {"xp-admin", "SeBackupPrivilege", "SeChangeNotifyPrivilege:3, SeBackupPrivilege:4", ERROR_PRIVILEGE_NOT_HELD},
      {"xp-user", "SeBackupPrivilege", nullptr, ERROR_PRIVILEGE_NOT_HELD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.name);
    FreshMachine machine(c.profile);
    // Replaces the administrator's privilege list in the profile before the Privilege below is
    // built.
    if (c.tokenPrivileges) machine.SetProfileValue("user.Administrator", "privileges", c.tokenPrivileges);
    Privilege privilege(c.name);
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Cleared so that the check after it sees only the code Acquire left.
      SetLastError(0);
      EXPECT_FALSE(privilege.Acquire());
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(privilege.QueryState(), Privilege::kNotAvailable);
      EXPECT_EQ(privilege.Error(), c.error);
    }
  }
}

TEST(Privileges, TcbIsTheStaticOfItsName) {
  EXPECT_STREQ(Privilege::Tcb.Name(), "SeTcbPrivilege");
  // Nothing in this test has used the shared static, so its count is 0.
  EXPECT_EQ(Privilege::Tcb.UseCount(), 0u);
}

// The single fault is used up by QueryState. Acquire still fails with ERROR_ACCESS_DENIED, so the
// first code is kept and the token is not asked again.
TEST(Privileges, AnUnopenableTokenKeepsItsCode) {
  FreshMachine machine;
  winplat::Faults().Add("OpenProcessToken", ERROR_ACCESS_DENIED, 1);
  Privilege backup("SeBackupPrivilege");
  EXPECT_EQ(backup.QueryState(), Privilege::kNotAvailable);
  SetLastError(0);
  EXPECT_FALSE(backup.Acquire());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(PrivilegeEnablers, EnableOnceReleaseAtTheEnd) {
  FreshMachine machine;
  Privilege backup("SeBackupPrivilege");
  {
    PrivilegeEnabler outer(backup);
    EXPECT_TRUE(outer.Enable());
    // A second Enable on the same enabler does not count again, so the use count stays 1.
    EXPECT_TRUE(outer.Enable());
    EXPECT_EQ(backup.UseCount(), 1u);
    {
      PrivilegeEnabler inner(backup);
      EXPECT_TRUE(inner.Enable());
      EXPECT_EQ(backup.UseCount(), 2u);
    }
    // The inner enabler is gone, but the privilege stays enabled because the outer one still holds
    // it.
    EXPECT_TRUE(EnabledInToken("SeBackupPrivilege"));
    // Set inside the scope, so the check after it shows that the outer enabler's destructor leaves
    // the last error as it found it.
    SetLastError(77);
  }
  EXPECT_EQ(GetLastError(), 77u);
  EXPECT_FALSE(EnabledInToken("SeBackupPrivilege"));
  EXPECT_EQ(backup.QueryState(), Privilege::kDisabled);

  // A holder that never enabled releases nothing.
  { PrivilegeEnabler idle(backup); }
  EXPECT_EQ(backup.UseCount(), 0u);
}

TEST(PrivilegeEnablers, AlreadyEnabledIsDisabledByTheLastUser) {
  FreshMachine machine;
  // The fresh token starts with this privilege enabled, yet the last user's release disables it
  // rather than restoring that state.
  ASSERT_TRUE(EnabledInToken("SeChangeNotifyPrivilege"));
  Privilege notify("SeChangeNotifyPrivilege");
  {
    PrivilegeEnabler enabler(notify);
    EXPECT_TRUE(enabler.Enable());
  }
  EXPECT_FALSE(EnabledInToken("SeChangeNotifyPrivilege"));
}

TEST(PrivilegeEnablers, AFailureIsRepeatedWithItsFirstCode) {
  FreshMachine machine;
  Privilege backup("SeBackupPrivilege");
  PrivilegeEnabler enabler(backup);
  // Added after the enabler is built, so the one failure lands on Enable.
  winplat::Faults().Add("OpenProcessToken", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(enabler.Enable());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The token opens now, but the enabler does not try again.
  SetLastError(0);
  // The fault is spent, but the second Enable still reports the first code and adds no use.
  EXPECT_FALSE(enabler.Enable());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(backup.UseCount(), 0u);
}

}  // namespace

}  // namespace privilege_test
