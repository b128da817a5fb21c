/*
 * Checks how the simulated machine answers token privilege queries and changes, account lookups by
 * name and by SID, and the computer name. Three helpers wrap the token calls. Privileges reads the
 * token's whole list, AttributesOf finds one privilege in it, and Adjust changes one entry. Each
 * test builds a FreshMachine first, so every expectation is about that machine's starting state.
 * Fault injection through winplat::Faults() makes the following call fail with a chosen error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace identity_test {

namespace {

using winplat::testing::FreshMachine;

// Uses the usual two-call probe: a null buffer must fail with ERROR_INSUFFICIENT_BUFFER and report
// the byte count. The buffer is made of DWORDs plus one extra, so the TOKEN_PRIVILEGES cast is
// aligned and covers all size bytes; a size of 42 gives 11 DWORDs, which is 44 bytes. The entries
// are copied out so they outlive the buffer.
std::vector<LUID_AND_ATTRIBUTES> Privileges(HANDLE token) {
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size));
  auto* list = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
  return std::vector<LUID_AND_ATTRIBUTES>(list->Privileges, list->Privileges + list->PrivilegeCount);
}

// Both LUID halves must match. The 0xFFFFFFFF return means the token lacks the privilege, which
// keeps it apart from 0, meaning held but disabled.
DWORD AttributesOf(HANDLE token, const char* name) {
  LUID luid;
  EXPECT_TRUE(LookupPrivilegeValueA(nullptr, name, &luid));
  for (const auto& p : Privileges(token))
    if (p.Luid.LowPart == luid.LowPart && p.Luid.HighPart == luid.HighPart) return p.Attributes;
  return 0xFFFFFFFF;  // not held
}

// Builds a one-entry change. DisableAllPrivileges is FALSE and no previous state is requested. A
// TRUE return does not mean the change took effect: callers must also read GetLastError for
// ERROR_NOT_ALL_ASSIGNED.
BOOL Adjust(HANDLE token, const char* name, DWORD attributes) {
  TOKEN_PRIVILEGES change = {};
  change.PrivilegeCount = 1;
  EXPECT_TRUE(LookupPrivilegeValueA(nullptr, name, &change.Privileges[0].Luid));
  change.Privileges[0].Attributes = attributes;
  return AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr);
}

// On xp-admin the four privileges start held and disabled and can be enabled. On xp-user they are
// absent: Adjust still returns TRUE, sets ERROR_NOT_ALL_ASSIGNED and grants nothing.
TEST(Token, PrivilegesOfTheProfileUsers) {
  const char* four[] = {"SeSecurityPrivilege", "SeBackupPrivilege", "SeRestorePrivilege", "SeTakeOwnershipPrivilege"};
  for (const char* profile : {"xp-admin", "xp-user"}) {
    FreshMachine machine(profile);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, &token));
    bool admin = std::string(profile) == "xp-admin";
    for (const char* name : four) {
      EXPECT_EQ(AttributesOf(token, name), admin ? 0u : 0xFFFFFFFFu) << profile << " " << name;
      // Clears any stale error so the admin case can require exactly 0 after a successful adjust.
      SetLastError(0);
      EXPECT_TRUE(Adjust(token, name, SE_PRIVILEGE_ENABLED));
      EXPECT_EQ(GetLastError(), admin ? 0u : static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED)) << profile << " " << name;
      EXPECT_EQ(AttributesOf(token, name), admin ? static_cast<DWORD>(SE_PRIVILEGE_ENABLED) : 0xFFFFFFFFu);
    }
    // Attributes 0 disables the privilege again without removing it, so admin reads back 0 and
    // user still reads not held.
    EXPECT_TRUE(Adjust(token, "SeBackupPrivilege", 0));
    EXPECT_EQ(AttributesOf(token, "SeBackupPrivilege"), admin ? 0u : 0xFFFFFFFFu);
    EXPECT_TRUE(CloseHandle(token));
  }
}

TEST(Token, Failures) {
  FreshMachine machine;
  HANDLE token = nullptr;
  LUID luid;
  EXPECT_FALSE(LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &luid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
  // Privilege names match regardless of case; the test pins the LUID low part to 17.
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "sebackupprivilege", &luid));
  EXPECT_EQ(luid.LowPart, 17u);
  // A token opened for querying only cannot be adjusted.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_FALSE(Adjust(token, "SeBackupPrivilege", SE_PRIVILEGE_ENABLED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(token);
  // The test expects the next OpenProcessToken to fail with the queued error, even with a valid
  // process handle.
  winplat::Faults().Add("OpenProcessToken", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// One lookup expectation. A null sid marks a name that must fail with ERROR_NONE_MAPPED, and
// domain is then unused.
struct NameCase {
  const char16_t* name;
  const char* sid;  // nullptr: unknown
  const char16_t* domain;
  SID_NAME_USE use;
};

TEST(Accounts, LookupByNameAndBySid) {
  FreshMachine machine;
  const NameCase cases[] = {
      {u"NT AUTHORITY\\SYSTEM", "S-1-5-18", u"NT AUTHORITY", SidTypeWellKnownGroup},
      {u"system", "S-1-5-18", u"NT AUTHORITY", SidTypeWellKnownGroup},
      {u"BUILTIN\\Administrators", "S-1-5-32-544", u"BUILTIN", SidTypeAlias},
      {u"administrators", "S-1-5-32-544", u"BUILTIN", SidTypeAlias},
      {u"XP-WORKSTATION\\Administrators", "S-1-5-32-544", u"BUILTIN", SidTypeAlias},
      {u"NT AUTHORITY\\Authenticated Users", "S-1-5-11", u"NT AUTHORITY", SidTypeWellKnownGroup},
      {u"Everyone", "S-1-1-0", u"", SidTypeWellKnownGroup},
      {u"xp-workstation\\administrator", "S-1-5-21-1957994488-492894223-1801674531-500", u"XP-WORKSTATION",
       SidTypeUser},
      {u"None", "S-1-5-21-1957994488-492894223-1801674531-513", u"XP-WORKSTATION", SidTypeGroup},
      {u"XP-WORKSTATION", "S-1-5-21-1957994488-492894223-1801674531", u"XP-WORKSTATION", SidTypeDomain},
      {u"nosuch", nullptr, nullptr, SidTypeUnknown},
      {u"OTHER\\Administrator", nullptr, nullptr, SidTypeUnknown},
  };
  for (const NameCase& c : cases) {
    std::string label(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use = SidTypeUnknown;
    // The sizing call must fail even for known names; its error tells unknown names apart from a
    // short buffer.
    EXPECT_FALSE(LookupAccountNameW(nullptr, c.name, nullptr, &sidSize, nullptr, &domainSize, &use)) << label;
    if (!c.sid) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED)) << label;
      continue;
    }
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << label;
    std::u16string domainText(c.domain);
    // The sizing call counts the terminator and the successful call does not: for "BUILTIN" the
    // size is 8, then 7.
    EXPECT_EQ(domainSize, domainText.size() + 1) << label;
    std::vector<DWORD> sid(sidSize / sizeof(DWORD) + 1);
    std::vector<WCHAR> domain(domainSize);
    ASSERT_TRUE(LookupAccountNameW(nullptr, c.name, sid.data(), &sidSize, domain.data(), &domainSize, &use)) << label;
    winplat::SidBytes bytes(reinterpret_cast<BYTE*>(sid.data()), reinterpret_cast<BYTE*>(sid.data()) + sidSize);
    EXPECT_EQ(winplat::SidText(bytes), c.sid) << label;
    EXPECT_EQ(std::u16string(domain.data()), domainText) << label;
    EXPECT_EQ(domainSize, domainText.size()) << label;
    EXPECT_EQ(use, c.use) << label;

    // And back from the SID.
    DWORD nameSize = 0;
    // Reset so this call is a pure sizing probe instead of reusing the length from the name
    // lookup.
    domainSize = 0;
    EXPECT_FALSE(LookupAccountSidW(nullptr, sid.data(), nullptr, &nameSize, nullptr, &domainSize, &use));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<WCHAR> name(nameSize), domain2(domainSize);
    ASSERT_TRUE(LookupAccountSidW(nullptr, sid.data(), name.data(), &nameSize, domain2.data(), &domainSize, &use));
    EXPECT_EQ(std::u16string(domain2.data()), domainText) << label;
    EXPECT_EQ(use, c.use) << label;
  }
  // A domain SID the machine does not own must not map to any account.
  winplat::SidBytes unknown = winplat::SidFromText("S-1-5-21-1-2-3-4");
  DWORD nameSize = 0, domainSize = 0;
  SID_NAME_USE use;
  EXPECT_FALSE(LookupAccountSidW(nullptr, unknown.data(), nullptr, &nameSize, nullptr, &domainSize, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

TEST(Accounts, ComputerName) {
  FreshMachine machine;
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  // A 3-char buffer is too small: the call reports 15, which is 14 characters plus a terminator.
  // The next call reuses 15, which fits, and returns 14 without the terminator.
  DWORD size = 3;
  EXPECT_FALSE(GetComputerNameW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 15u);
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"XP-WORKSTATION");
  EXPECT_EQ(size, 14u);
  // The next GetComputerNameW is expected to fail with the queued error.
  winplat::Faults().Add("GetComputerNameW", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(GetComputerNameW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace

}  // namespace identity_test
