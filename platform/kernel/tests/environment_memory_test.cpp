/*
 * Checks, on a fresh machine per case, how the emulated kernel expands %NAME% references from a
 * machine profile, how its global allocator hands out and frees fixed blocks, and how _strcmpi
 * compares. Faults added through winplat::Faults() with a count of 1 make only the next call of
 * the named function fail, so the call after it succeeds again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/crt.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace environment_memory_test {

namespace {

using winplat::testing::FreshMachine;

// Names match whatever their case. A name the profile lacks, or a lone '%', stays as written. In
// "100%%windir%" the first '%' has no name before the next one, so it is kept and the scan
// restarts at the second.
TEST(ExpandEnvironmentStrings, NamesOfTheProfileBlock) {
  struct Case {
    const char* profile;
    const char* text;
    const char* expanded;
  } cases[] = {
      {"xp-admin", "%SystemRoot%\\system32", "C:\\WINDOWS\\system32"},
      {"xp-admin", "%systemroot%;%WINDIR%", "C:\\WINDOWS;C:\\WINDOWS"},
      {"xp-admin", "%NoSuchName%\\x %", "%NoSuchName%\\x %"},
      {"xp-admin", "100%%windir%", "100%C:\\WINDOWS"},
      {"xp-admin", "%TEMP%", "C:\\Documents and Settings\\Administrator\\Local Settings\\Temp"},
      {"xp-user", "%USERPROFILE%", "C:\\Documents and Settings\\User"},
      {"xp-admin",
       "Donn\xE9"
       "es %SystemDrive%",
       "Donn\xE9"
       "es C:"},
      {"xp-admin", "", ""},
  };
  for (const Case& c : cases) {
    FreshMachine machine(c.profile);
    // The count includes the terminating NUL. For example, "C:\WINDOWS\system32" is 19 characters,
    // so needed is 20.
    const DWORD needed = static_cast<DWORD>(std::strlen(c.expanded) + 1);
    // With no buffer, the call still reports the size needed instead of failing.
    EXPECT_EQ(ExpandEnvironmentStringsA(c.text, nullptr, 0), needed) << c.text;
    std::string small(needed, 'x');
    // A buffer one byte short still returns the full size and, as the next check shows, is not
    // written at all, so a caller can grow it and call again.
    EXPECT_EQ(ExpandEnvironmentStringsA(c.text, small.data(), needed - 1), needed) << c.text;
    EXPECT_EQ(small, std::string(needed, 'x')) << "a short buffer is left alone: " << c.text;
    char out[128];
    EXPECT_EQ(ExpandEnvironmentStringsA(c.text, out, sizeof out), needed) << c.text;
    EXPECT_STREQ(out, c.expanded);
  }
}

// A null source fails with 0 and ERROR_INVALID_PARAMETER. After the injected failure passes, the
// same call returns 11, which is "C:\WINDOWS" (10 characters) plus its NUL.
TEST(ExpandEnvironmentStrings, Failures) {
  FreshMachine machine;
  char out[16];
  EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, out, sizeof out), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  winplat::Faults().Add("ExpandEnvironmentStringsA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%", out, sizeof out), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(ExpandEnvironmentStringsA("%windir%", out, sizeof out), 11u);
}

// The pointer GlobalAlloc returns also serves as the handle. A first free returns nullptr, while a
// second free of the same handle returns the handle itself and sets ERROR_INVALID_HANDLE.
TEST(GlobalMemory, ZeroedBlocksFreedOnce) {
  FreshMachine machine;
  auto* block = static_cast<BYTE*>(static_cast<void*>(GlobalAlloc(GMEM_ZEROINIT, 64)));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0) << i;
  HGLOBAL handle = static_cast<HGLOBAL>(static_cast<void*>(block));
  EXPECT_EQ(GlobalFree(handle), nullptr);
  // This is cleared so that the error checked next can only come from the second free.
  SetLastError(0);
  EXPECT_EQ(GlobalFree(handle), handle);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalAlloc(0x0002, 8), nullptr);  // only fixed memory
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  winplat::Faults().Add("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(GlobalAlloc(GPTR, 8), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(Crt, StrcmpiFoldsAsciiLettersToLowerCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Advapi32.DLL", "advapi32.dll", 0},
      {"", "", 0},
      {"a", "B", -1},
      {"B", "a", 1},
      {"abc", "ab", 1},
      {"[", "a", -1},        // compared as lower case: '[' before 'a'
      {"\xC9", "\xE9", -1},  // no code page: only A-Z fold
  };
  for (const Case& c : cases) {
    int r = _strcmpi(c.a, c.b);
    // Only the sign of _strcmpi is specified, so the result is reduced to -1, 0 or 1. "[" sorts
    // before "a" because only A-Z are folded to lower case before the bytes are compared.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

}  // namespace

}  // namespace environment_memory_test
