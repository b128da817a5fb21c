#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace security_test {

namespace {

using winplat::testing::FreshMachine;

TEST(Sids, LayoutAndCopies) {
  FreshMachine machine;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  EXPECT_EQ(GetSidLengthRequired(2), 16u);
  alignas(DWORD) BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  EXPECT_FALSE(InitializeSid(sid, &nt, SID_MAX_SUB_AUTHORITIES + 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(InitializeSid(sid, &nt, 2));
  *GetSidSubAuthority(sid, 0) = 32;
  *GetSidSubAuthority(sid, 1) = 544;
  const BYTE expected[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
  EXPECT_EQ(0, std::memcmp(sid, expected, sizeof expected));
  EXPECT_TRUE(IsValidSid(sid));
  EXPECT_EQ(GetLengthSid(sid), 16u);
  EXPECT_EQ(*GetSidSubAuthorityCount(sid), 2);
  EXPECT_EQ(GetSidIdentifierAuthority(sid)->Value[5], 5);
  EXPECT_EQ(winplat::SidText(winplat::SidBytes(sid, sid + 16)), "S-1-5-32-544");
  EXPECT_EQ(winplat::SidFromText("S-1-5-32-544"), winplat::SidBytes(sid, sid + 16));

  alignas(DWORD) BYTE copy[16];
  EXPECT_FALSE(CopySid(15, copy, sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(sizeof copy, copy, sid));
  EXPECT_TRUE(EqualSid(copy, sid));
  sid[0] = 2;  // revision 2 is not a SID
  EXPECT_FALSE(IsValidSid(sid));
  EXPECT_FALSE(CopySid(sizeof copy, copy, sid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
}

EXPLICIT_ACCESS_A Entry(ACCESS_MODE mode, DWORD mask, DWORD inheritance, TRUSTEE_FORM form, void* trustee) {
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = mask;
  entry.grfAccessMode = mode;
  entry.grfInheritance = inheritance;
  entry.Trustee.TrusteeForm = form;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  entry.Trustee.ptstrName = static_cast<LPSTR>(trustee);
  return entry;
}

TEST(Acls, SetEntriesInAclKeepsOrderAndFlags) {
  FreshMachine machine;
  winplat::SidBytes system = winplat::SidFromText("S-1-5-18");
  char users[] = "BUILTIN\\Users";
  EXPLICIT_ACCESS_A entries[] = {
      Entry(SET_ACCESS, KEY_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT, TRUSTEE_IS_SID, system.data()),
      Entry(GRANT_ACCESS, KEY_READ, NO_INHERITANCE, TRUSTEE_IS_NAME, users),
      Entry(DENY_ACCESS, KEY_SET_VALUE, SUB_CONTAINERS_ONLY_INHERIT, TRUSTEE_IS_NAME, users),
  };
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclA(3, entries, nullptr, &acl), ERROR_SUCCESS);
  std::vector<winplat::Ace> expected = {
      {ACCESS_ALLOWED_ACE_TYPE, 3, KEY_ALL_ACCESS, system},
      {ACCESS_ALLOWED_ACE_TYPE, 0, KEY_READ, winplat::SidFromText("S-1-5-32-545")},
      {ACCESS_DENIED_ACE_TYPE, 2, KEY_SET_VALUE, winplat::SidFromText("S-1-5-32-545")},
  };
  EXPECT_EQ(winplat::ParseAcl(acl), expected);
  EXPECT_EQ(acl->AceCount, 3);
  EXPECT_EQ(LocalFree(reinterpret_cast<HLOCAL>(acl)), nullptr);

  struct Failure {
    EXPLICIT_ACCESS_A entry;
    DWORD code;
  };
  char nosuch[] = "nosuch";
  Failure failures[] = {
      {Entry(REVOKE_ACCESS, KEY_READ, 0, TRUSTEE_IS_SID, system.data()), ERROR_INVALID_PARAMETER},
      {Entry(SET_ACCESS, KEY_READ, 0, TRUSTEE_IS_NAME, nosuch), ERROR_NONE_MAPPED},
  };
  for (auto& f : failures) {
    acl = nullptr;
    EXPECT_EQ(SetEntriesInAclA(1, &f.entry, nullptr, &acl), f.code);
    EXPECT_EQ(acl, nullptr);
  }
  winplat::Faults().Add("SetEntriesInAclA", ERROR_INVALID_PARAMETER, 1);
  EXPECT_EQ(SetEntriesInAclA(1, entries, nullptr, &acl), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Descriptors, DaclSaclAndControl) {
  FreshMachine machine;
  SECURITY_DESCRIPTOR sd;
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ACL acl = {ACL_REVISION, 0, sizeof(ACL), 0, 0};
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE));
  BOOL present = FALSE, defaulted = TRUE;
  PACL out = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &out, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(out, &acl);
  EXPECT_FALSE(defaulted);
  ASSERT_TRUE(GetSecurityDescriptorSacl(&sd, &present, &out, nullptr));
  EXPECT_FALSE(present);
  ASSERT_TRUE(SetSecurityDescriptorSacl(&sd, TRUE, nullptr, TRUE));
  ASSERT_TRUE(GetSecurityDescriptorSacl(&sd, &present, &out, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_TRUE(defaulted);

  // The control calls are reached by name only.
  HMODULE advapi = LoadLibraryA("Advapi32.dll");
  ASSERT_NE(advapi, nullptr);
  auto set = reinterpret_cast<SetSecurityDescriptorControlProc>(GetProcAddress(advapi, "SetSecurityDescriptorControl"));
  auto get = reinterpret_cast<GetSecurityDescriptorControlProc>(GetProcAddress(advapi, "GetSecurityDescriptorControl"));
  ASSERT_TRUE(set && get);
  ASSERT_TRUE(set(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
  EXPECT_FALSE(set(&sd, SE_DACL_PRESENT, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(get(&sd, &control, &revision));
  EXPECT_EQ(control, SE_DACL_PRESENT | SE_SACL_PRESENT | SE_SACL_DEFAULTED | SE_DACL_PROTECTED);
  EXPECT_EQ(revision, 1u);
  FreeLibrary(advapi);
  sd.Revision = 0;
  EXPECT_FALSE(SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SECURITY_DESCR));
}

}  // namespace

}  // namespace security_test
