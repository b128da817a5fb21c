// File security by path and the explicit entries of access lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace named_security_test {

namespace {

using winplat::Ace;
using winplat::SidFromText;
using winplat::testing::FreshMachine;
using winplat::testing::Security;

// Default flags for Allow: the entry passes to both child files and child folders.
constexpr BYTE kInherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// An ACL of allow entries, as Windows bytes.
struct Acl {
  // The bytes are owned here; get() is valid only while this object lives and bytes is not
  // resized.
  explicit Acl(const std::vector<Ace>& entries) : bytes(winplat::BuildAcl(entries)) {}
  PACL get() { return reinterpret_cast<PACL>(bytes.data()); }
  std::vector<BYTE> bytes;
};

Ace Allow(const char* sid, DWORD mask, BYTE flags = kInherit) {
  return {ACCESS_ALLOWED_ACE_TYPE, flags, mask, SidFromText(sid)};
}

void MakeFolder(const char* path) { ASSERT_TRUE(CreateDirectoryA(path, nullptr)) << path; }

// The path is copied because SetNamedSecurityInfoA takes a non-const string. extra carries the
// protection flags.
DWORD SetDacl(const char* path, PACL dacl, DWORD extra) {
  std::string name = path;
  return SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | extra, nullptr, nullptr, dacl,
                               nullptr);
}

TEST(NamedSecurity, SetThenReadBack) {
  FreshMachine machine;
  MakeFolder("C:\\Top");
  MakeFolder("C:\\Top\\Sub");
  Acl top({Allow("S-1-5-18", 0x1F01FF), Allow("S-1-5-32-545", 0x120089, CONTAINER_INHERIT_ACE)});
  // The lower-case path with a trailing backslash must reach C:\Top, so paths are matched
  // regardless of case and the trailing separator.
  ASSERT_EQ(SetDacl("c:\\top\\", top.get(), PROTECTED_DACL_SECURITY_INFORMATION), 0u);
  winplat::KeySecurity stored = Security("C:\\Top");
  EXPECT_EQ(stored.control, SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED);
  EXPECT_EQ(stored.dacl, winplat::ParseAcl(top.get()));

  // Unprotected: the given entries, then what the parent passes on, marked inherited.
  Acl sub({Allow("S-1-5-32-547", GENERIC_WRITE, 0)});
  // Unprotected: the explicit entry comes first, then the parent's inheritable entries marked
  // INHERITED_ACE. The CONTAINER_INHERIT_ACE entry reaches Sub because Sub is a folder.
  ASSERT_EQ(SetDacl("C:\\Top\\Sub", sub.get(), UNPROTECTED_DACL_SECURITY_INFORMATION), 0u);
  stored = Security("C:\\Top\\Sub");
  EXPECT_EQ(stored.control, SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED);
  ASSERT_EQ(stored.dacl.size(), 3u);
  EXPECT_EQ(stored.dacl[0], Allow("S-1-5-32-547", GENERIC_WRITE, 0));
  EXPECT_EQ(stored.dacl[1], Allow("S-1-5-18", 0x1F01FF, kInherit | INHERITED_ACE));
  EXPECT_EQ(stored.dacl[2], Allow("S-1-5-32-545", 0x120089, CONTAINER_INHERIT_ACE | INHERITED_ACE));

  // Read back by path: a self-relative descriptor in one block, the DACL inside it.
  PACL dacl = nullptr;
  // Preset to a non-null value so the test can see that the call clears an owner it was not asked
  // for.
  PSID owner = reinterpret_cast<PSID>(1);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoA("C:\\TOP\\SUB\\", SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                  nullptr, &descriptor),
            0u);
  EXPECT_EQ(owner, nullptr);
  ASSERT_NE(dacl, nullptr);
  // The DACL pointer must lie inside the returned block, so freeing descriptor alone releases
  // both.
  EXPECT_GT(reinterpret_cast<BYTE*>(dacl), static_cast<BYTE*>(descriptor));
  EXPECT_EQ(winplat::ParseAcl(dacl), stored.dacl);
  auto getControl = reinterpret_cast<GetSecurityDescriptorControlProc>(
      GetProcAddress(GetModuleHandleA("advapi32.dll"), "GetSecurityDescriptorControl"));
  ASSERT_NE(getControl, nullptr);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(getControl(descriptor, &control, &revision));
  EXPECT_EQ(control, SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED | SE_SELF_RELATIVE);

  // Only the explicit entry, as a grant by SID.
  ULONG count = 0;
  PEXPLICIT_ACCESS_A entries = nullptr;
  // Inherited entries are skipped, leaving only the one explicit grant.
  ASSERT_EQ(GetExplicitEntriesFromAclA(dacl, &count, &entries), 0u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(entries[0].grfAccessPermissions, static_cast<DWORD>(GENERIC_WRITE));
  EXPECT_EQ(entries[0].grfAccessMode, GRANT_ACCESS);
  EXPECT_EQ(entries[0].grfInheritance, 0u);
  EXPECT_EQ(entries[0].Trustee.TrusteeForm, TRUSTEE_IS_SID);
  const BYTE* sid = reinterpret_cast<const BYTE*>(entries[0].Trustee.ptstrName);
  EXPECT_EQ(winplat::SidText(winplat::SidBytes(sid, sid + GetLengthSid(entries[0].Trustee.ptstrName))), "S-1-5-32-547");
  EXPECT_EQ(LocalFree(reinterpret_cast<HLOCAL>(entries)), nullptr);
  EXPECT_EQ(LocalFree(static_cast<HLOCAL>(descriptor)), nullptr);

  // Neither protection flag keeps the object's own state.
  Acl plain({Allow("S-1-5-32-544", 0x1F01FF)});
  // With neither flag, C:\Top stays protected and gains no inherited entries, so it holds just the
  // one given entry.
  ASSERT_EQ(SetDacl("C:\\Top", plain.get(), 0), 0u);
  EXPECT_EQ(Security("C:\\Top").control, SE_DACL_PRESENT | SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED);
  EXPECT_EQ(Security("C:\\Top").dacl.size(), 1u);
}

TEST(NamedSecurity, ExplicitEntriesOfAnyList) {
  FreshMachine machine;
  Acl mixed({{ACCESS_DENIED_ACE_TYPE, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, 0x2, SidFromText("S-1-1-0")},
             Allow("S-1-5-18", 0x1F01FF, kInherit | INHERITED_ACE),
             Allow("S-1-5-11", 0xA0000000)});
  // Count is preset to catch a call that fails to overwrite it.
  ULONG count = 9;
  PEXPLICIT_ACCESS_A entries = nullptr;
  ASSERT_EQ(GetExplicitEntriesFromAclA(mixed.get(), &count, &entries), 0u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(entries[0].grfAccessMode, DENY_ACCESS);
  EXPECT_EQ(entries[0].grfInheritance, static_cast<DWORD>(OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE));
  EXPECT_EQ(entries[1].grfAccessPermissions, 0xA0000000u);
  // Object plus container inheritance is reported as SUB_CONTAINERS_AND_OBJECTS_INHERIT, while the
  // deny entry keeps its raw flags.
  EXPECT_EQ(entries[1].grfInheritance, static_cast<DWORD>(SUB_CONTAINERS_AND_OBJECTS_INHERIT));
  EXPECT_TRUE(EqualSid(entries[1].Trustee.ptstrName, SidFromText("S-1-5-11").data()));
  LocalFree(reinterpret_cast<HLOCAL>(entries));

  // No list and a list of inherited entries only: none, nothing to free.
  Acl inherited({Allow("S-1-5-18", 1, INHERITED_ACE)});
  for (PACL acl : {static_cast<PACL>(nullptr), inherited.get()}) {
    count = 9;
    // Both outputs are preset to non-null values so the test can see they are reset to 0 and
    // nullptr on success.
    entries = reinterpret_cast<PEXPLICIT_ACCESS_A>(1);
    ASSERT_EQ(GetExplicitEntriesFromAclA(acl, &count, &entries), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(entries, nullptr);
  }
  // AclSize 4 is smaller than the ACL header, yet the list claims one entry.
  ACL broken{ACL_REVISION, 0, 4, 1, 0};
  EXPECT_EQ(GetExplicitEntriesFromAclA(&broken, &count, &entries), static_cast<DWORD>(ERROR_INVALID_ACL));
  EXPECT_EQ(GetExplicitEntriesFromAclA(mixed.get(), nullptr, &entries), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(NamedSecurity, Refusals) {
  FreshMachine machine("xp-admin+with-fat-d");
  MakeFolder("C:\\There");
  MakeFolder("D:\\Fat");
  Acl acl({Allow("S-1-5-18", 0x1F01FF)});
  ACL broken{ACL_REVISION, 0, 4, 1, 0};
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  auto get = [&](const char* path, SE_OBJECT_TYPE type = SE_FILE_OBJECT, DWORD info = DACL_SECURITY_INFORMATION) {
    return GetNamedSecurityInfoA(path, type, info, nullptr, nullptr, &dacl, nullptr, &descriptor);
  };
  EXPECT_EQ(get("C:\\Missing"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing parent gives ERROR_PATH_NOT_FOUND, while a missing final part gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(get("C:\\Missing\\x"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(get("C:\\There", SE_UNKNOWN_OBJECT_TYPE), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(get("C:\\There", SE_FILE_OBJECT, 0x8), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetDacl("C:\\Missing", acl.get(), 0), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SetDacl("C:\\There", &broken, 0), static_cast<DWORD>(ERROR_INVALID_ACL));
  // Asking for protected and unprotected together is contradictory and refused.
  EXPECT_EQ(
      SetDacl("C:\\There", acl.get(), PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION),
      static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A volume without access lists: everyone allowed, and nothing can be set.
  ASSERT_EQ(get("D:\\Fat"), 0u);
  EXPECT_EQ(dacl, nullptr);
  LocalFree(static_cast<HLOCAL>(descriptor));
  EXPECT_EQ(SetDacl("D:\\Fat", acl.get(), PROTECTED_DACL_SECURITY_INFORMATION),
            static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  // Each queued fault is expected to fail the next call of that name once.
  winplat::Faults().Add("GetNamedSecurityInfoA", ERROR_ACCESS_DENIED, 1);
  winplat::Faults().Add("SetNamedSecurityInfoA", ERROR_ACCESS_DENIED, 1);
  winplat::Faults().Add("GetExplicitEntriesFromAclA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(get("C:\\There"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetDacl("C:\\There", acl.get(), 0), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ULONG count = 0;
  PEXPLICIT_ACCESS_A entries = nullptr;
  EXPECT_EQ(GetExplicitEntriesFromAclA(acl.get(), &count, &entries), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The refused set must not have left C:\There protected.
  EXPECT_FALSE(Security("C:\\There").control & SE_DACL_PROTECTED);
}

// "[drives] host=none": host paths still show under Z:, which reaches nothing.
TEST(HostDrive, NoneMapsNothing) {
  // Once host is none, relative paths still resolve under Z:, but every lookup there fails with
  // ERROR_PATH_NOT_FOUND. The root path resolves on the current drive Z:, and C: stays reachable.
  FreshMachine machine;
  EXPECT_NE(GetFileAttributesA("Z:\\"), INVALID_FILE_ATTRIBUTES);
  machine.SetProfileValue("drives", "host", "none");
  char full[MAX_PATH] = {};
  ASSERT_GT(GetFullPathNameA("relative", sizeof full, full, nullptr), 0u);
  EXPECT_EQ(full[0], 'Z');
  for (const char* path : {"Z:\\", "Z:\\tmp", "relative", "\\"}) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << path;
  }
  EXPECT_FALSE(CreateDirectoryA("Z:\\tmp\\winplat-none", nullptr));
  EXPECT_EQ(GetVolumeInformationA("Z:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0), FALSE);
  EXPECT_NE(GetFileAttributesA("C:\\WINDOWS"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

}  // namespace named_security_test
