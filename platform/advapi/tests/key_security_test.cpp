// RegGetKeySecurity and RegSetKeySecurity, reached by name as the code reaches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace key_security_test {

namespace {

using winplat::testing::FreshMachine;

// Both getters look up the export on each call and return null if advapi32 lacks it. Only
// GetSecurity is checked for null before use.
RegGetKeySecurityProc GetSecurity() {
  return reinterpret_cast<RegGetKeySecurityProc>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegGetKeySecurity"));
}
RegSetKeySecurityProc SetSecurity() {
  return reinterpret_cast<RegSetKeySecurityProc>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegSetKeySecurity"));
}

// A failed open is only a non-fatal expectation, so callers may receive a null key.
HKEY Open(const char* subKey, REGSAM access) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access, &key), ERROR_SUCCESS) << subKey;
  return key;
}

TEST(KeySecurity, ReadAsASelfRelativeDescriptor) {
  FreshMachine machine;
  ASSERT_NE(GetSecurity(), nullptr);
  HKEY software = Open("SOFTWARE", READ_CONTROL);
  DWORD size = 0;
  EXPECT_EQ(GetSecurity()(software, DACL_SECURITY_INFORMATION, nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
  const DWORD needed = size;
  ASSERT_GT(needed, 20u);
  // Eight extra bytes filled with 0xEE let the test see that a failing call leaves the buffer
  // untouched.
  std::vector<BYTE> descriptor(needed + 8, 0xEE);
  // One byte short must still fail and report the exact size needed.
  size = needed - 1;
  EXPECT_EQ(GetSecurity()(software, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(descriptor[0], 0xEE);
  size = static_cast<DWORD>(descriptor.size());
  ASSERT_EQ(GetSecurity()(software, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);

  // Revision 1, self-relative with a DACL, no owner, group or SACL, the DACL after the header.
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  auto getControl = reinterpret_cast<GetSecurityDescriptorControlProc>(
      GetProcAddress(GetModuleHandleA("advapi32.dll"), "GetSecurityDescriptorControl"));
  ASSERT_TRUE(getControl(descriptor.data(), &control, &revision));
  EXPECT_EQ(revision, 1u);
  EXPECT_EQ(control & (SE_SELF_RELATIVE | SE_DACL_PRESENT), SE_SELF_RELATIVE | SE_DACL_PRESENT);
  // Bytes 4 to 19 of a self-relative descriptor are the owner, group, SACL and DACL offsets. Only
  // the DACL is set, at 20, right after the 20-byte header.
  const std::vector<BYTE> offsets(descriptor.begin() + 4, descriptor.begin() + 20);
  EXPECT_EQ(offsets, (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0}));
  std::optional<winplat::KeySecurity> read;
  // Parsing the descriptor back must give exactly what the registry stores for the key.
  ASSERT_TRUE(winplat::SecurityOfDescriptor(descriptor.data(), read));
  EXPECT_EQ(read, winplat::Registry().Security("HKLM\\SOFTWARE"));
  RegCloseKey(software);
}

TEST(KeySecurity, CopiedOntoAnotherKey) {
  FreshMachine machine;
  winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Quarvel");
  // The keys must differ at first, or the equality after the copy would prove nothing.
  ASSERT_NE(winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel"), winplat::Registry().Security("HKLM\\SOFTWARE"));
  HKEY software = Open("SOFTWARE", READ_CONTROL);
  std::vector<BYTE> descriptor(4096);
  DWORD size = static_cast<DWORD>(descriptor.size());
  ASSERT_EQ(GetSecurity()(software, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_SUCCESS);
  HKEY maker = Open("SOFTWARE\\Quarvel", WRITE_DAC);
  ASSERT_EQ(SetSecurity()(maker, DACL_SECURITY_INFORMATION, descriptor.data()), ERROR_SUCCESS);
  EXPECT_EQ(winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel"), winplat::Registry().Security("HKLM\\SOFTWARE"));

  // An absolute descriptor with a null DACL opens the key to everyone.
  SECURITY_DESCRIPTOR absolute;
  InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
  // DaclPresent TRUE with a null ACL pointer gives a null DACL, which differs from an empty one.
  SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE);
  ASSERT_EQ(SetSecurity()(maker, DACL_SECURITY_INFORMATION, &absolute), ERROR_SUCCESS);
  auto open = winplat::Registry().Security("HKLM\\SOFTWARE\\Quarvel");
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->nullDacl);
  RegCloseKey(maker);
  RegCloseKey(software);
}

TEST(KeySecurity, Refusals) {
  FreshMachine machine;
  winplat::Registry().CreateKey("HKLM\\SOFTWARE\\Quarvel");
  HKEY query = Open("SOFTWARE\\Quarvel", KEY_QUERY_VALUE);
  HKEY control = Open("SOFTWARE\\Quarvel", READ_CONTROL | WRITE_DAC);
  std::vector<BYTE> descriptor(4096);
  DWORD size = static_cast<DWORD>(descriptor.size());
  ASSERT_EQ(GetSecurity()(control, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_SUCCESS);
  std::vector<BYTE> notADescriptor(descriptor);
  // Byte 0 is the revision; 9 is not a valid revision, so the set must be refused.
  notADescriptor[0] = 9;

  struct Case {
    const char* what;
    LONG code;
    LONG expected;
  } cases[] = {
      {"get without READ_CONTROL", GetSecurity()(query, DACL_SECURITY_INFORMATION, descriptor.data(), &size),
       ERROR_ACCESS_DENIED},
      {"set without WRITE_DAC", SetSecurity()(query, DACL_SECURITY_INFORMATION, descriptor.data()),
       ERROR_ACCESS_DENIED},
      {"owner information", GetSecurity()(control, 1, descriptor.data(), &size), ERROR_INVALID_PARAMETER},
      {"no size", GetSecurity()(control, DACL_SECURITY_INFORMATION, descriptor.data(), nullptr),
       ERROR_INVALID_PARAMETER},
      {"not a descriptor", SetSecurity()(control, DACL_SECURITY_INFORMATION, notADescriptor.data()),
       ERROR_INVALID_SECURITY_DESCR},
      {"closed handle",
       GetSecurity()(reinterpret_cast<HKEY>(0x7000), DACL_SECURITY_INFORMATION, descriptor.data(), &size),
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;

  // Per the two expectations, the queued fault fails only the first matching call and the retry
  // succeeds.
  winplat::Faults().Add("RegGetKeySecurity", ERROR_NOT_ENOUGH_MEMORY, 1, "Quarvel");
  EXPECT_EQ(GetSecurity()(control, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetSecurity()(control, DACL_SECURITY_INFORMATION, descriptor.data(), &size), ERROR_SUCCESS);
  RegCloseKey(query);
  RegCloseKey(control);
}

}  // namespace

}  // namespace key_security_test
