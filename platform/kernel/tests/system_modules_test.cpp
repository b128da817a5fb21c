// The system DLLs the base library binds by name, per profile.
#include <gtest/gtest.h>

#include "win/win.h"
#include "winplat/testing.h"

namespace system_modules_test {

namespace {

// The profile decides whether Uxtheme.dll exists and which version comctl's DllGetVersion reports:
// the XP profile has Uxtheme and 6.0.2900, and the NT4 profile has no Uxtheme and 4.70.0.
TEST(SystemModules, PresenceAndVersionFollowTheProfile) {
  struct Case {
    const char* profile;
    bool uxtheme;
    DWORD major, minor, build;
  } cases[] = {
      {"xp-admin", true, 6, 0, 2900},
      {"nt4-sp5-admin", false, 4, 70, 0},
  };
  for (const Case& c : cases) {
    // A fresh machine for each case, so one case's profile does not carry into the next.
    winplat::testing::FreshMachine machine(c.profile);
    HMODULE ux = LoadLibraryA("C:\\WINDOWS\\system32\\Uxtheme.dll");
    EXPECT_EQ(ux != nullptr, c.uxtheme) << c.profile;
    if (ux) {
      FreeLibrary(ux);
    } else {
      // A missing module must fail with ERROR_MOD_NOT_FOUND as the last error.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.profile;
    }

    HMODULE comctl = LoadLibraryA("Comctl32.dll");
    ASSERT_NE(comctl, nullptr) << c.profile;
    auto get = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(comctl, "DllGetVersion"));
    ASSERT_NE(get, nullptr) << c.profile;
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(get(&info), 0);
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.profile;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.profile;
    EXPECT_EQ(info.dwBuildNumber, c.build) << c.profile;
    // A cbSize of 4, smaller than DLLVERSIONINFO, must be refused with a nonzero result.
    info.cbSize = 4;
    EXPECT_NE(get(&info), 0);
    FreeLibrary(comctl);
  }
}

TEST(SystemModules, Kernel32CreateFileWAndAdvapi32) {
  winplat::testing::FreshMachine machine;
  HMODULE kernel = LoadLibraryA("C:\\WINDOWS\\system32\\Kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  // Kernel32 loaded by full path must hand back the same CreateFileW the program itself links.
  EXPECT_EQ(GetProcAddress(kernel, "CreateFileW"), reinterpret_cast<FARPROC>(&CreateFileW));
  HMODULE advapi = LoadLibraryA("Advapi32.dll");
  EXPECT_NE(advapi, nullptr);
  // A name absent from system32 fails the same way as Uxtheme under NT4.
  EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\system32\\NoSuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  FreeLibrary(kernel);
  FreeLibrary(advapi);
}

}  // namespace

}  // namespace system_modules_test
