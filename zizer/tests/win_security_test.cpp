// The security classes on a fresh machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/exceptions.h"
#include "testing/child_case.h"
#include "winplat/modules.h"
#include "winplat/testing.h"
#include "zizer/privilege.h"
#include "zizer/win_security.h"

namespace win_security_test {

namespace {

using winplat::testing::FreshMachine;

// The NT authority gives the "S-1-5" prefix used in the cases below.
const SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;

std::u16string MessageOf(const TException& e) { return e.WideText().Str(); }

TEST(Sids, TextForms) {
  FreshMachine machine;
  // The authority bytes are big-endian. With the top two bytes zero the value prints in decimal
  // (0x12345678 gives 305419896); otherwise it prints as 0x and twelve hex digits.
  struct Case {
    SID_IDENTIFIER_AUTHORITY authority;
    DWORD count;
    DWORD sub0, sub1;
    const char16_t* text;
  } cases[] = {
      {kNt, 1, 18, 0, u"S-1-5-18"},
      {kNt, 2, 32, 544, u"S-1-5-32-544"},
      {{{0, 1, 0, 0, 0, 0}}, 1, 7, 0, u"S-1-0x000100000000-7"},
      {{{0, 0, 0x12, 0x34, 0x56, 0x78}}, 1, 4294967295u, 0, u"S-1-305419896-4294967295"},
  };
  for (const Case& c : cases) {
    Sid sid;
    sid.Set(c.authority, c.count, c.sub0, c.sub1);
    EXPECT_EQ(SidToText(sid.Ptr()), c.text);
    Sid copy;
    copy.Copy(sid.Ptr());
    // A copied SID compares equal (0) to its source.
    EXPECT_EQ(CompareSids(copy.Ptr(), sid.Ptr()), 0);
  }
  // The leading bytes do not form a valid SID, so SidToText prints "<invalid>", as it does for
  // null.
  BYTE invalid[12] = {2, 1};
  EXPECT_EQ(SidToText(invalid), u"<invalid>");
  EXPECT_EQ(SidToText(nullptr), u"<invalid>");

  // Counts 0 and 9 lie outside the range Set accepts; 8 succeeds below.
  for (DWORD count : {0u, 9u}) {
    Sid sid;
    try {
      sid.Set(kNt, count, 1);
      ADD_FAILURE() << count;
    } catch (const WException& e) {
      std::string digits = std::to_string(count);
      EXPECT_EQ(MessageOf(e),
                u"Sid::Set() - invalid subauthority count (" + std::u16string(digits.begin(), digits.end()) + u")");
    }
  }
  Sid eight;
  eight.Set(kNt, 8, 1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(SidToText(eight.Ptr()), u"S-1-5-1-2-3-4-5-6-7-8");
  // Replaces only the final subauthority: 8 becomes 500.
  SetLastRid(eight.Ptr(), 500);
  EXPECT_EQ(SidToText(eight.Ptr()), u"S-1-5-1-2-3-4-5-6-7-500");
  try {
    SetLastRid(nullptr, 1);
    ADD_FAILURE();
  } catch (const WException& e) {
    EXPECT_EQ(MessageOf(e), u"SetLastRid(): the specified SID is null");
  }
  // A default Sid holds no pointer, and Copy(nullptr) leaves it empty.
  Sid empty;
  EXPECT_EQ(empty.Ptr(), nullptr);
  empty.Copy(nullptr);
  EXPECT_TRUE(empty.Empty());
}

TEST(Sids, Order) {
  FreshMachine machine;
  Sid builtin, admins, system, world;
  // Null sorts first, then invalid, then valid SIDs. Authority 1 (world) precedes 5. Within 5, 18
  // precedes 32, and a prefix (S-1-5-32) precedes its extension (S-1-5-32-544).
  builtin.Set(kNt, 1, 32);
  admins.Set(kNt, 2, 32, 544);
  system.Set(kNt, 1, 18);
  world.Set(SECURITY_WORLD_SID_AUTHORITY, 1, 0);
  BYTE invalid[12] = {9, 1};
  struct Case {
    PSID a;
    PSID b;
    int sign;
  } cases[] = {
      {nullptr, system.Ptr(), -1},     {system.Ptr(), nullptr, 1},        {nullptr, nullptr, 0},
      {invalid, system.Ptr(), -1},     {builtin.Ptr(), admins.Ptr(), -1}, {system.Ptr(), builtin.Ptr(), -1},
      {world.Ptr(), system.Ptr(), -1}, {admins.Ptr(), admins.Ptr(), 0},
  };
  for (const Case& c : cases) {
    int r = CompareSids(c.a, c.b);
    // The result is reduced to -1, 0 or 1. The message prints text lengths, because a null or
    // invalid SID has no other useful text.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << SidToText(c.a).size() << " " << SidToText(c.b).size();
  }
  const char16_t* names[] = {
      u"unrecognized",    u"user",    u"group",   u"domain",   u"alias",       u"well-known group",
      u"deleted account", u"invalid", u"unknown", u"computer", u"unrecognized"};
  // Types 0 and 10 both map to "unrecognized"; 1 to 9 have their own names.
  for (int type = 0; type <= 10; ++type) EXPECT_EQ(SidTypeName(static_cast<SID_NAME_USE>(type)), names[type]);
}

// The server key's descriptor: Local System and Administrators full, inherited, protected.
struct ServerKeySecurity {
  Sid system, admins;
  Acl acl;
  // Declared after acl because SetDacl stores acl.Ptr() itself (see GetDacl below). Members are
  // destroyed in reverse order, so the descriptor goes before the ACL it points to.
  SecurityDescriptor descriptor;

  ServerKeySecurity() {
    system.Set(kNt, 1, SECURITY_LOCAL_SYSTEM_RID);
    admins.Set(kNt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    EXPLICIT_ACCESS_A entries[] = {
        ExplicitAccess(SET_ACCESS, KEY_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT,
                       TrusteeEntry(TRUSTEE_IS_WELL_KNOWN_GROUP, system.Ptr())),
        ExplicitAccess(SET_ACCESS, KEY_ALL_ACCESS, SUB_CONTAINERS_AND_OBJECTS_INHERIT,
                       TrusteeEntry(TRUSTEE_IS_WELL_KNOWN_GROUP, admins.Ptr())),
    };
    // Both entries point into system and admins, so those SIDs must be set before this call.
    acl.SetEntries(2, entries);
    descriptor.Init();
    descriptor.SetDacl(TRUE, acl.Ptr(), FALSE);
    // The first argument is the mask of bits to change and the second their new values.
    descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
};

TEST(SecurityObjects, ServerKeyDescriptor) {
  FreshMachine machine;
  ServerKeySecurity security;
  // SE_DACL_PRESENT comes from SetDacl being passed TRUE.
  EXPECT_EQ(security.descriptor.GetControl(), SE_DACL_PRESENT | SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  security.descriptor.GetDacl(&present, &dacl, &defaulted);
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl, security.acl.Ptr());
  EXPECT_FALSE(defaulted);
  security.descriptor.GetSacl(&present, &dacl, nullptr);
  EXPECT_FALSE(present);

  // The constructor fills nLength, as the check below shows.
  SecurityAttributes attributes(security.descriptor.Ptr(), FALSE);
  EXPECT_EQ(attributes.nLength, sizeof(SECURITY_ATTRIBUTES));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Quarvel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, &attributes, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  auto stored = winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel\\Quarvel");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->control & SE_DACL_PROTECTED);
  std::vector<winplat::Ace> expected = {
      {ACCESS_ALLOWED_ACE_TYPE, 3, KEY_ALL_ACCESS, winplat::SidFromText("S-1-5-18")},
      {ACCESS_ALLOWED_ACE_TYPE, 3, KEY_ALL_ACCESS, winplat::SidFromText("S-1-5-32-544")},
  };
  EXPECT_EQ(stored->dacl, expected);
  // "User" matches neither ACE, so opening the key is refused.
  machine.SetCurrentUser("User");
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarvel\\Quarvel", 0, KEY_QUERY_VALUE, &key),
            ERROR_ACCESS_DENIED);
}

TEST(SecurityObjects, FailuresNameTheCall) {
  FreshMachine machine;
  Sid system;
  system.Set(kNt, 1, SECURITY_LOCAL_SYSTEM_RID);
  EXPLICIT_ACCESS_A entry =
      ExplicitAccess(SET_ACCESS, KEY_READ, NO_INHERITANCE, TrusteeEntry(TRUSTEE_IS_WELL_KNOWN_GROUP, system.Ptr()));
  EXPECT_EQ(entry.grfAccessPermissions, static_cast<DWORD>(KEY_READ));
  EXPECT_EQ(entry.grfAccessMode, SET_ACCESS);
  EXPECT_EQ(entry.Trustee.TrusteeForm, TRUSTEE_IS_SID);
  EXPECT_EQ(entry.Trustee.TrusteeType, TRUSTEE_IS_WELL_KNOWN_GROUP);
  Acl acl;
  // The failure message names the call without its A suffix, and the ACL stays null.
  winplat::Faults().Add("SetEntriesInAclA", ERROR_INVALID_PARAMETER, 1);
  try {
    acl.SetEntries(1, &entry);
    ADD_FAILURE();
  } catch (const WException& e) {
    EXPECT_EQ(MessageOf(e), u"SetEntriesInAcl() failed: Windows error 87: A parameter is not valid.");
  }
  EXPECT_EQ(acl.Ptr(), nullptr);
  // A trustee named by an account that does not exist makes SetEntries throw too.
  TrusteeEntry byName(TRUSTEE_IS_USER, "nosuch");
  EXPLICIT_ACCESS_A named = ExplicitAccess(GRANT_ACCESS, KEY_READ, NO_INHERITANCE, byName);
  EXPECT_THROW(acl.SetEntries(1, &named), WException);

  winplat::Faults().Add("LocalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
  SecurityDescriptor descriptor;
  try {
    descriptor.Init();
    ADD_FAILURE();
  } catch (const WException& e) {
    // Only the prefix is checked, since the remainder is the system's text for the code.
    EXPECT_EQ(MessageOf(e).rfind(u"SecurityDescriptor: LocalAlloc() failed: ", 0), 0u);
  }
  EXPECT_EQ(descriptor.Ptr(), nullptr);
}

TEST(SecurityObjects, ControlBeforeNt5) {
  // The Windows version is cached per process, so the parent only launches this test in a child
  // and checks its exit code.
  if (!qtest::IsChildCase()) {
    EXPECT_EQ(qtest::RunChild("SecurityObjects.ControlBeforeNt5"), 0);
    return;
  }
  FreshMachine machine("nt4-sp5-admin");
  SecurityDescriptor descriptor;
  descriptor.Init();
  // Before NT 5, SetControl changes nothing and returns 0, and GetControl reads 0 as well.
  EXPECT_EQ(descriptor.SetControl(SE_DACL_PROTECTED, SE_DACL_PROTECTED), 0);
  EXPECT_EQ(descriptor.GetControl(), 0);
  // Advapi32.dll was not loaded for it.
  EXPECT_EQ(winplat::ModuleReferences(winplat::BuiltinModuleHandle("advapi32.dll")), 0u);
}

// The four privileges' states as the token shows them (0 when not held).
DWORD TokenAttributes(const char* name) {
  // Works like the helper in the privilege tests, but returns the whole attribute word.
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  EXPECT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size));
  CloseHandle(token);
  LUID luid;
  LookupPrivilegeValueA(nullptr, name, &luid);
  auto* list = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < list->PrivilegeCount; ++i)
    if (list->Privileges[i].Luid.LowPart == luid.LowPart) return list->Privileges[i].Attributes;
  return 0;
}

TEST(Privileges, AdministratorHoldsTheFour) {
  FreshMachine machine;
  for (Privilege* p : {&Privilege::Security, &Privilege::Backup, &Privilege::Restore, &Privilege::TakeOwnership})
    EXPECT_EQ(Privilege(p->Name()).QueryState(), Privilege::kDisabled) << p->Name();

  Privilege backup("SeBackupPrivilege");
  ASSERT_TRUE(backup.Acquire());
  EXPECT_EQ(backup.QueryState(), Privilege::kEnabled);
  EXPECT_EQ(TokenAttributes("SeBackupPrivilege"), static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
  // A second user counts without opening the token.
  winplat::Faults().Add("OpenProcessToken", ERROR_ACCESS_DENIED);
  EXPECT_TRUE(backup.Acquire());
  EXPECT_EQ(backup.UseCount(), 2u);
  winplat::Faults().Clear();
  // The first release keeps the privilege enabled; only the second, at count 0, disables it.
  backup.Release();
  EXPECT_EQ(TokenAttributes("SeBackupPrivilege"), static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
  backup.Release();
  EXPECT_EQ(TokenAttributes("SeBackupPrivilege"), 0u);
  EXPECT_EQ(backup.QueryState(), Privilege::kDisabled);

  // A token that cannot be opened makes the privilege unavailable.
  winplat::Faults().Add("OpenProcessToken", ERROR_ACCESS_DENIED, 1);
  EXPECT_EQ(Privilege("SeRestorePrivilege").QueryState(), Privilege::kNotAvailable);
}

TEST(Privileges, PlainUserLacksThem) {
  FreshMachine machine("xp-user");
  Privilege restore("SeRestorePrivilege");
  EXPECT_EQ(restore.QueryState(), Privilege::kNotAvailable);
  EXPECT_FALSE(restore.Acquire());
  // Never queried before Acquire, so Acquire alone finds that the privilege is unavailable.
  Privilege fresh("SeTakeOwnershipPrivilege");
  EXPECT_FALSE(fresh.Acquire());
  EXPECT_EQ(fresh.QueryState(), Privilege::kNotAvailable);
}

TEST(Privileges, ReleaseWithoutUserAsserts) {
  // On this machine a failed assertion ends the process with code 5 and prints the source file,
  // line and failed expression.
  winplat::testing::DyingMachine machine;
  Privilege backup("SeBackupPrivilege");
  EXPECT_EXIT(backup.Release(), ::testing::ExitedWithCode(5),
              ::testing::HasSubstr("source file 'zizer\\WinSecurity', line 406:\r\n!!m_count"));
}

}  // namespace

}  // namespace win_security_test
