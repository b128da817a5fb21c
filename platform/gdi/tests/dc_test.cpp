#include <gtest/gtest.h>

#include "win/win.h"
#include "winplat/testing.h"

namespace dc_test {

namespace {

using winplat::testing::FreshMachine;

TEST(GdiDc, TextIsMeasuredAtTheProfilesFixedWidth) {
  FreshMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  struct Case {
    const char16_t* text;
    int count;
    LONG cx;
  } cases[] = {{u"", 0, 0}, {u"a", 1, 6}, {u"C:\\Program Files", 16, 96}, {u"\u65E5\u672C", 2, 12}, {u"abc", 2, 12}};
  for (const Case& c : cases) {
    SIZE size{-1, -1};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text, c.count, &size));
    EXPECT_EQ(size.cx, c.cx) << c.count;
    EXPECT_EQ(size.cy, 13);
  }
  EXPECT_TRUE(DeleteDC(dc));
  machine.SetProfileValue("fonts", "default_width", "7");
  dc = CreateCompatibleDC(nullptr);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"abc", 3, &size));
  EXPECT_EQ(size.cx, 21);
}

TEST(GdiDc, DeadOrUnknownDcsFail) {
  FreshMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(dc);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, dc);
  EXPECT_TRUE(DeleteDC(dc));
  SIZE size{5, 5};
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"a", 1, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(size.cx, 5);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &size));
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32W(second, u"a", -1, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetTextExtentPoint32W(second, u"a", 1, nullptr));
  EXPECT_TRUE(DeleteDC(second));
}

TEST(GdiDc, SwitchingMachinesForgetsDcs) {
  HDC dc;
  {
    FreshMachine first;
    dc = CreateCompatibleDC(nullptr);
  }
  FreshMachine second;
  EXPECT_FALSE(DeleteDC(dc));
}

}  // namespace

}  // namespace dc_test
