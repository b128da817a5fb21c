// Events, the Windows version of each profile, _mbsnicmp and SendMessageA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/win.h"
#include "winplat/testing.h"

namespace events_version_test {

namespace {

// A manual-reset event stays signalled through any number of waits until ResetEvent. An auto-reset
// event created signalled is consumed by the first wait that succeeds.
TEST(Events, ManualAndAutoReset) {
  winplat::testing::FreshMachine machine;
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 20), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  // INFINITE returns at once here only because the manual event is still signalled; an unsignalled
  // or already consumed event would block the test.
  EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // taken by the first wait

  EXPECT_TRUE(CloseHandle(manual));
  // A closed handle is dead: waits return WAIT_FAILED with ERROR_INVALID_HANDLE, and SetEvent
  // fails.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(manual));
  CloseHandle(automatic);
}

// The "Global\" prefix and the bare name open one event. The second create gets a distinct handle
// and ERROR_ALREADY_EXISTS, and a signal set through b is seen through a.
TEST(Events, NamesAndInjectedFailure) {
  winplat::testing::FreshMachine machine;
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "Global\\QuarvelTestEvent");
  // A create under a new name sets ERROR_SUCCESS itself, so this check does not depend on an
  // earlier last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "QuarvelTestEvent");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_NE(a, b);
  SetEvent(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);

  winplat::Faults().Add("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HANDLE c = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_NE(c, nullptr);
  CloseHandle(c);
}

// Each profile reports its own version. The extended structure is accepted only where extended is
// true; elsewhere the call fails with ERROR_INVALID_PARAMETER. A size field that matches neither
// structure fails in every profile.
TEST(Version, EachProfileAnswers) {
  struct Case {
    const char* profile;
    DWORD platform, major, minor;
    const char* csd;
    bool extended;
    // This is -1 where extended is false and is never compared, because the extended call fails in
    // those profiles.
    int servicePack;
    const char* systemDir;
  } cases[] = {
      {"xp-admin", 2, 5, 1, "Service Pack 2", true, 2, "C:\\WINDOWS\\system32"},
      {"nt4-sp5-admin", 2, 4, 0, "Service Pack 5", false, -1, "C:\\WINDOWS\\system32"},
      {"win98", 1, 4, 10, "A", false, -1, "C:\\WINDOWS\\system32"},
  };
  for (const Case& c : cases) {
    winplat::testing::FreshMachine machine(c.profile);
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    // The size field tells GetVersionExA which structure it was given; the zeroing leaves every
    // other field at a known value.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info)) << c.profile;
    EXPECT_EQ(info.dwPlatformId, c.platform) << c.profile;
    EXPECT_EQ(info.dwMajorVersion, c.major) << c.profile;
    EXPECT_EQ(info.dwMinorVersion, c.minor) << c.profile;
    EXPECT_STREQ(info.szCSDVersion, c.csd) << c.profile;

    OSVERSIONINFOEXA ex;
    std::memset(&ex, 0, sizeof ex);
    ex.dwOSVersionInfoSize = sizeof ex;
    BOOL ok = GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex));
    EXPECT_EQ(ok != FALSE, c.extended) << c.profile;
    if (ok) {
      EXPECT_EQ(ex.wServicePackMajor, c.servicePack) << c.profile;
      EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION) << c.profile;
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.profile;
    }
    info.dwOSVersionInfoSize = 100;
    EXPECT_FALSE(GetVersionExA(&info));
    char dir[MAX_PATH];
    // All three profiles give the same system directory.
    GetSystemDirectoryA(dir, sizeof dir);
    EXPECT_STREQ(dir, c.systemDir);
  }
}

// At most count characters are compared. "Same" and "SAME" compare equal with count 10 because the
// comparison ends at their terminators. "Service Pak 6" is greater because 'k' follows 'c' at the
// eleventh character.
TEST(MbsNicmp, ComparesCharactersWithoutCase) {
  winplat::testing::FreshMachine machine;
  auto u = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
  struct Case {
    const char* a;
    const char* b;
    size_t count;
    int sign;
  } cases[] = {
      {"Service Pack 6", "service pack", 12, 0},
      {"Service Pak 6", "service pack", 12, 1},
      {"abc", "ABD", 2, 0},
      {"abc", "ABD", 3, -1},
      {"", "x", 1, -1},
      {"Same", "SAME", 10, 0},
  };
  for (const Case& c : cases) {
    int r = _mbsnicmp(u(c.a), u(c.b), c.count);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  // From here count is in characters, not bytes. A count of 1 therefore covers both bytes of the
  // pair, and a count of 2 reaches 'Z' against 'z', which fold to equal.
  machine.SetCodePages(932);
  // 0x82 0x60 is one double-byte character: its trail byte is no letter to fold.
  EXPECT_NE(_mbsnicmp(u("\x82\x60"), u("\x82\x41"), 1), 0);
  EXPECT_EQ(_mbsnicmp(u("\x82\x60Z"), u("\x82\x60z"), 2), 0);
}

TEST(SendMessage, EveryWindowIsInvalid) {
  winplat::testing::FreshMachine machine;
  // This is cleared so that ERROR_INVALID_WINDOW_HANDLE is known to come from SendMessageA.
  SetLastError(0);
  EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x10010), WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace

}  // namespace events_version_test
