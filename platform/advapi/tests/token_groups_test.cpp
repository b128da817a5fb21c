#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace token_groups_test {

namespace {

using winplat::testing::FreshMachine;

const char kAdministrators[] = "S-1-5-32-544";
const char kPowerUsers[] = "S-1-5-32-547";

// The token's groups: SID text -> attributes, read with the probe-then-read protocol.
std::map<std::string, DWORD> Groups() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(size);
  DWORD shortSize = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), size - 1, &shortSize));
  EXPECT_EQ(shortSize, size);
  EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
  CloseHandle(token);
  std::map<std::string, DWORD> out;
  auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    const BYTE* sid = static_cast<const BYTE*>(groups->Groups[i].Sid);
    EXPECT_TRUE(sid >= buffer.data() && sid + GetLengthSid(groups->Groups[i].Sid) <= buffer.data() + size);
    out[winplat::SidText(winplat::SidBytes(sid, sid + GetLengthSid(groups->Groups[i].Sid)))] =
        groups->Groups[i].Attributes;
  }
  return out;
}

TEST(TokenGroups, OfEachProfileAndTheDenyOnlySwitch) {
  const DWORD enabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
  const DWORD absent = 0xFFFFFFFF;
  struct Case {
    const char* profile;
    const char* denyOnly;
    DWORD administrators, powerUsers;
  } cases[] = {
      {"xp-admin", "", enabled, absent},
      {"xp-poweruser", "", absent, enabled},
      {"xp-user", "", absent, absent},
      {"xp-admin", "Administrators", SE_GROUP_USE_FOR_DENY_ONLY, absent},
      {"xp-poweruser", "power users, Users", absent, SE_GROUP_USE_FOR_DENY_ONLY},
  };
  for (const Case& c : cases) {
    FreshMachine machine(c.profile);
    const std::string user = winplat::ProfileValue("identity", "user");
    if (*c.denyOnly) machine.SetProfileValue("user." + user, "denyonly", c.denyOnly);
    std::map<std::string, DWORD> groups = Groups();
    auto attributes = [&](const char* sid) { return groups.count(sid) ? groups[sid] : absent; };
    EXPECT_EQ(attributes(kAdministrators), c.administrators) << c.profile << " " << c.denyOnly;
    EXPECT_EQ(attributes(kPowerUsers), c.powerUsers) << c.profile << " " << c.denyOnly;
    EXPECT_EQ(attributes("S-1-1-0"), enabled) << c.profile;  // Everyone
  }
}

// A group held for deny only takes part in deny entries, never in allow entries.
TEST(TokenGroups, DenyOnlyGroupsMatchDenyEntriesOnly) {
  FreshMachine machine;
  machine.SetProfileValue("user.Administrator", "denyonly", "Administrators");
  HKEY key = nullptr;
  // HKLM\SOFTWARE lets Administrators write and Users read.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_SET_VALUE, &key), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  winplat::KeySecurity denied;
  denied.control = SE_DACL_PRESENT;
  denied.dacl = {{ACCESS_DENIED_ACE_TYPE, 0, KEY_QUERY_VALUE, winplat::SidFromText(kAdministrators)},
                 {ACCESS_ALLOWED_ACE_TYPE, 0, KEY_ALL_ACCESS, winplat::SidFromText("S-1-1-0")}};
  winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Denied", &denied);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Denied", 0, KEY_QUERY_VALUE, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Denied", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(Sids, AllocateAndInitializeSidAndTheAdvapiExports) {
  FreshMachine machine;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_POWER_USERS, 0, 0, 0, 0, 0,
                                       0, &sid));
  ASSERT_TRUE(IsValidSid(sid));
  EXPECT_EQ(winplat::SidText(winplat::SidBytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid))),
            kPowerUsers);
  EXPECT_EQ(FreeSid(sid), nullptr);
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 1, 2, 3, 4, 5, 6, 7, 8, &sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  winplat::Faults().Add("AllocateAndInitializeSid", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 1, 18, 0, 0, 0, 0, 0, 0, 0, &sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  HMODULE advapi = LoadLibraryA("Advapi32.dll");
  ASSERT_NE(advapi, nullptr);
  for (const char* name :
       {"AllocateAndInitializeSid", "FreeSid", "OpenProcessToken", "GetTokenInformation", "IsValidSid", "EqualSid"})
    EXPECT_NE(GetProcAddress(advapi, name), nullptr) << name;
  FreeLibrary(advapi);
}

}  // namespace

}  // namespace token_groups_test
