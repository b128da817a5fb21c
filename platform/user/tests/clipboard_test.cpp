// The clipboard's owner, and global memory's lock count.
#include <gtest/gtest.h>

#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace {

using winplat::testing::FreshMachine;

TEST(Clipboard, OneWindowHoldsItOpen) {
  FreshMachine machine;
  HWND a = CreateWindowExA(0, "Static", "a", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Static", "b", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  SetLastError(0);
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_TRUE(OpenClipboard(a)) << "again by the same window";
  EXPECT_FALSE(OpenClipboard(b));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetOpenClipboardWindow(), a);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
  EXPECT_TRUE(OpenClipboard(b));
  EXPECT_TRUE(CloseClipboard());
  winplat::Faults().Add("OpenClipboard", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_FALSE(OpenClipboard(a));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST(GlobalMemory, LocksAreCounted) {
  FreshMachine machine;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(block, nullptr);
  SetLastError(0);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalLock(block), static_cast<LPVOID>(block));
  EXPECT_EQ(GlobalLock(block), static_cast<LPVOID>(block));
  EXPECT_TRUE(GlobalUnlock(block));
  SetLastError(5);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  GlobalLock(block);
  EXPECT_EQ(GlobalFree(block), nullptr) << "a locked block is freed with its count";
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GlobalUnlock(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
