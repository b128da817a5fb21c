/*
 * Checks device contexts from the win layer. It covers text extents of wide strings against the
 * same characters narrow, the fixed 13-pixel cell height and per-character widths. It also covers
 * the failures and error codes for deleted, null or unknown DCs and bad arguments. Each test
 * builds a FreshMachine first. The last test shows that a DC made under one machine is unknown
 * once another machine replaces it.
 */
#include <gtest/gtest.h>

#include "win/win.h"
#include "winplat/testing.h"

namespace dc_test {

namespace {

using winplat::testing::FreshMachine;

TEST(GdiDc, WideTextIsMeasuredByItsCharacters) {
  FreshMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  TEXTMETRICA metrics{};
  ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
  // Each case measures count characters of text. The last case passes 2 for "abc", so only "ab" is
  // measured and compared with the narrow "ab". The empty case checks a zero-length extent.
  struct Case {
    const char16_t* text;
    int count;
    const char* narrow;  // the same characters in code page 1252
  } cases[] = {{u"", 0, ""}, {u"a", 1, "a"}, {u"C:\\Program Files", 16, "C:\\Program Files"}, {u"abc", 2, "ab"}};
  for (const Case& c : cases) {
    // Both sizes start at -1, so a call that returned true without writing its result would fail
    // the comparisons.
    SIZE size{-1, -1}, narrow{-1, -1};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, c.text, c.count, &size));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, c.narrow, c.count, &narrow));
    EXPECT_EQ(size.cx, narrow.cx) << c.narrow;
    EXPECT_EQ(size.cy, 13);
  }
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"\u65E5\u672C", 2, &size));
  // Characters outside the narrow code page each take the font's average width: two of them give 2
  // * tmAveCharWidth.
  EXPECT_EQ(size.cx, 2 * metrics.tmAveCharWidth);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"iiii", 4, &size));
  SIZE wide{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"WWWW", 4, &wide));
  // The font is proportional, so four i's must measure narrower than four W's.
  EXPECT_LT(size.cx, wide.cx);
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiDc, DeadOrUnknownDcsFail) {
  FreshMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  // A live DC is accepted as the reference, and the result must be a new handle.
  HDC second = CreateCompatibleDC(dc);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, dc);
  EXPECT_TRUE(DeleteDC(dc));
  // size starts at 5,5 so the check after the failed call shows that a refusal leaves the output
  // untouched.
  SIZE size{5, 5};
  SetLastError(0);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, u"a", 1, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(size.cx, 5);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &size));
  // A deleted DC as the reference gives null and ERROR_INVALID_HANDLE, like any other use of the
  // dead handle.
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  // A negative count is refused with ERROR_INVALID_PARAMETER even on a live DC.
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
  // The handle from the first machine means nothing to the second, so deleting it fails.
  EXPECT_FALSE(DeleteDC(dc));
}

}  // namespace

}  // namespace dc_test
