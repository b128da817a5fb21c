// PrivateSecurity and the SIDs it is built from, on a fresh machine.
#include "zizer/private_security.h"
#include "testing/judges.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "VoRarEzu/exceptions.h"
#include "win/win.h"
#include "winplat/security.h"
#include "winplat/testing.h"

namespace private_security_test {

namespace {

using winplat::testing::FreshMachine;

// The entries of the descriptor's DACL, which must be present and protected.
std::vector<winplat::Ace> ProtectedDacl(PrivateSecurity& security) {
  // Reads the descriptor as a plain SECURITY_DESCRIPTOR. Both the present and the protected flags
  // must be set before the DACL is parsed into its entries.
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(security.Attributes()->lpSecurityDescriptor);
  EXPECT_EQ(descriptor->Control & (SE_DACL_PRESENT | SE_DACL_PROTECTED), SE_DACL_PRESENT | SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  return winplat::ParseAcl(dacl);
}

// An allow entry with no flags that grants GENERIC_ALL to the SID given as text.
winplat::Ace FullAccess(const std::string& sid) {
  return {ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, winplat::SidFromText(sid)};
}

// kSystemAndAdministrators gives exactly two full-access entries, local system then
// administrators, in that order. kCurrentUserOnly gives one entry, for the SID that CurrentUserSid
// also reports. The attributes are sized for SECURITY_ATTRIBUTES and are not inheritable.
TEST(PrivateSecurity, GrantsTheListedTrusteesAlone) {
  FreshMachine machine;
  const std::string user = winplat::CurrentUserSidText();
  ASSERT_FALSE(user.empty());
  CurrentUserSid current;
  EXPECT_EQ(SidToText(current.Ptr()), std::u16string(user.begin(), user.end()));

  PrivateSecurity ownerOnly(kSystemAndAdministrators);
  EXPECT_EQ(ownerOnly.Attributes()->nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(ownerOnly.Attributes()->bInheritHandle);
  EXPECT_EQ(ProtectedDacl(ownerOnly), (std::vector<winplat::Ace>{FullAccess("S-1-5-18"), FullAccess("S-1-5-32-544")}));
  PrivateSecurity userOnly(kCurrentUserOnly);
  EXPECT_EQ(ProtectedDacl(userOnly), std::vector<winplat::Ace>{FullAccess(user)});

  // A file made with either is its owner's alone, whatever the umask lets through.
  const mode_t oldUmask = umask(022);
  for (PrivateSecurity* security : {&ownerOnly, &userOnly}) {
    const std::string name = security == &ownerOnly ? "owner.key" : "user.key";
    // The file on C: is created with no sharing and CREATE_ALWAYS; its path on disk is the drive_c
    // folder under the machine root.
    HANDLE file = CreateFileA(("C:\\" + name).c_str(), GENERIC_WRITE, 0, security->Attributes(), CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    CloseHandle(file);
    EXPECT_EQ(winplat::testing::RunCommandLine("stat -c %a " + qtest::Quote(machine.Root() + "/drive_c/" + name)),
              "600")
        << name;
  }
  umask(oldUmask);
}

TEST(PrivateSecurity, FailuresNameTheCall) {
  FreshMachine machine;
  struct Case {
    const char* fault;
    DWORD code;
    const char16_t* text;
  } cases[] = {
      {"OpenProcessToken", ERROR_ACCESS_DENIED, u"OpenProcessToken() failed: Windows error 5: Access is denied."},
      {"SetEntriesInAclA", ERROR_INVALID_PARAMETER,
       u"SetEntriesInAcl() failed: Windows error 87: A parameter is not valid."},
  };
  // Each fault makes its call fail once. The constructor must throw a WException whose text names
  // the call and the Windows error, and reaching the line after construction counts as a failure.
  // Faults are cleared after every case so they cannot affect the next one.
  for (const Case& c : cases) {
    winplat::Faults().Add(c.fault, c.code, 1);
    try {
      PrivateSecurity security(kCurrentUserOnly);
      ADD_FAILURE() << c.fault;
    } catch (const WException& e) {
      EXPECT_EQ(e.WideText().Str(), c.text) << c.fault;
    }
    winplat::Faults().Clear();
  }
}

}  // namespace

}  // namespace private_security_test
