// ScopedHandle over each traits class on a fresh machine: a handle is closed exactly
// once, by its last owner, and never when it holds nothing.
#include "VoRarEzu/scoped_handle.h"

#include <gtest/gtest.h>

#include <utility>

#include "winplat/modules.h"
#include "winplat/testing.h"

namespace scoped_handle_test {

namespace {

using winplat::testing::FreshMachine;

// True while the handle is still open (a second close would succeed).
bool EventOpen(HANDLE event) { return WaitForSingleObject(event, 0) != WAIT_FAILED; }

bool KeyOpen(HKEY key) {
  DWORD size = 0;
  return RegQueryValueExA(key, "absent", nullptr, nullptr, nullptr, &size) != ERROR_INVALID_HANDLE;
}

TEST(ScopedHandle, ClosesOnceWhenTheLastOwnerDies) {
  FreshMachine machine;
  HANDLE raw = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  {
    ScopedKernelHandle first(raw);
    EXPECT_TRUE(first.IsValid());
    ScopedKernelHandle second(std::move(first));
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(second.Get(), raw);
    EXPECT_TRUE(EventOpen(raw));
  }
  EXPECT_FALSE(EventOpen(raw));

  // Release gives the handle up unclosed; Reset closes the one held.
  HANDLE kept = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE replaced = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    ScopedKernelHandle owner(kept);
    EXPECT_EQ(owner.Release(), kept);
    EXPECT_FALSE(owner.IsValid());
    owner.Reset(replaced);
    ScopedKernelHandle other;
    other = std::move(owner);
    EXPECT_EQ(other.Get(), replaced);
  }
  EXPECT_TRUE(EventOpen(kept));
  EXPECT_FALSE(EventOpen(replaced));
  EXPECT_TRUE(CloseHandle(kept));
}

TEST(ScopedHandle, HoldsNothingForTheFailureValuesAndKeepsTheLastError) {
  FreshMachine machine;
  for (HANDLE nothing : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    {
      ScopedKernelHandle owner(nothing);
      EXPECT_FALSE(owner.IsValid());
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  // A close in between leaves the error of the call before it.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    ScopedKernelHandle owner(event);
    SetLastError(ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(EventOpen(event));
}

TEST(ScopedHandle, RegistryKeysAndModules) {
  FreshMachine machine;
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_QUERY_VALUE, &raw), ERROR_SUCCESS);
  {
    ScopedRegistryKey key(raw);
    EXPECT_TRUE(KeyOpen(raw));
  }
  EXPECT_FALSE(KeyOpen(raw));
  { ScopedRegistryKey root(HKEY_LOCAL_MACHINE); }
  EXPECT_TRUE(KeyOpen(HKEY_LOCAL_MACHINE));

  HMODULE module = LoadLibraryA("advapi32.dll");
  ASSERT_NE(module, nullptr);
  const unsigned before = winplat::ModuleReferences(module);
  {
    ScopedModule loaded(LoadLibraryA("advapi32.dll"));
    EXPECT_EQ(winplat::ModuleReferences(module), before + 1);
  }
  EXPECT_EQ(winplat::ModuleReferences(module), before);
  FreeLibrary(module);
}

}  // namespace

}  // namespace scoped_handle_test
