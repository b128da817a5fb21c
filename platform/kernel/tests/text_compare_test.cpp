/*
 * Checks the sign of ANSI string comparisons under code pages 1252 and 932. Each case gets a fresh
 * machine, so SetCodePages does not leak between cases. lstrcmpiA and _mbsicmp must agree without
 * regard to case: Latin-1 letters fold under 1252, and double-byte characters compare whole under
 * 932. _mbscmp must keep case and flip its sign when its arguments swap.
 */
#include <gtest/gtest.h>

#include "win/win.h"
#include "winplat/testing.h"

namespace text_compare_test {

namespace {

using winplat::testing::FreshMachine;

// Reduces a result to -1, 0 or 1 so the cases depend only on the sign; e.g. Sign(-7) gives -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(TextCompare, CaseInsensitiveInTheAnsiCodePage) {
  struct Case {
    UINT codePage;
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {1252, "HKEY_LOCAL_MACHINE", "hkey_local_machine", 0},
      {1252, "HKCU", "hkcr", 1},
      {1252, "LanmanNT", "lanmannt", 0},
      {1252, "abc", "abcd", -1},
      {1252, "\xC9t\xE9", "\xE9T\xC9", 0},  // accented letters fold under 1252
      {1252, "\x8A", "\x9A", 0},
      {932, "\x82\x61", "\x82\x41", 1},  // trail bytes are not letters
      {932, "\x82\x61x", "\x82\x61X", 0},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    machine.SetCodePages(c.codePage);
    // E.g. "HKCU" against "hkcr" folds to "HKCU" and "HKCR", and 'U' above 'R' gives 1.
    EXPECT_EQ(Sign(lstrcmpiA(c.a, c.b)), c.sign) << c.a << " / " << c.b << " @" << c.codePage;
    EXPECT_EQ(Sign(_mbsicmp(reinterpret_cast<const unsigned char*>(c.a), reinterpret_cast<const unsigned char*>(c.b))),
              c.sign)
        << c.a << " / " << c.b << " @" << c.codePage;
  }
}

TEST(TextCompare, MultibyteCompareKeepsCase) {
  struct Case {
    UINT codePage;
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {1252, "abc", "abc", 0},           {1252, "ABC", "abc", -1},
      {1252, "abc", "abcd", -1},         {1252, "\xE9", "z", 1},  // bytes compare unsigned
      {932, "\xDF", "\x82\x41", -1},                              // a double-byte character above every single byte
      {932, "\x82\x41", "\x82\x61", -1}, {932, "\x82\x41x", "\x82\x41x", 0},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    machine.SetCodePages(c.codePage);
    EXPECT_EQ(_mbscmp(reinterpret_cast<const unsigned char*>(c.a), reinterpret_cast<const unsigned char*>(c.b)), c.sign)
        << c.a << " / " << c.b << " @" << c.codePage;
    // The same case is checked in both argument orders, so the comparison must be antisymmetric.
    EXPECT_EQ(_mbscmp(reinterpret_cast<const unsigned char*>(c.b), reinterpret_cast<const unsigned char*>(c.a)),
              -c.sign)
        << c.b << " / " << c.a << " @" << c.codePage;
  }
}

}  // namespace

}  // namespace text_compare_test
