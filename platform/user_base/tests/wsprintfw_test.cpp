/*
 * Checks that wsprintfW handles a few conversions: %lu, zero-padded %02hx of bytes promoted to
 * int, %s, %i, %u, %08X, right-aligned %5s and %%. It also checks that output is cut to 1023
 * characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "win/win.h"

namespace wsprintfw_test {

namespace {

TEST(WsprintfW, SubsetOfConversions) {
  WCHAR out[1024];
  wsprintfW(out, u"S-%lu-", 1u);
  EXPECT_EQ(std::u16string(out), u"S-1-");
  BYTE b[6] = {0, 1, 0, 0, 0, 0x2a};
  wsprintfW(out, u"0x%02hx%02hx%02hx%02hx%02hx%02hx", b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(std::u16string(out), u"0x00010000002a");
  // 36 is the output's length without the terminator.
  EXPECT_EQ(wsprintfW(out, u"%s=%i|%u|%08X|%5s|%%", u"name", -12, 4294967295u, 0xBEEFu, u"ab"), 36);
  EXPECT_EQ(std::u16string(out), u"name=-12|4294967295|0000BEEF|   ab|%");
  std::u16string longText(2000, u'x');
  // 2000 characters are cut to 1023, because the 1024-unit limit includes the terminator.
  EXPECT_EQ(wsprintfW(out, u"%s", longText.c_str()), 1023);
}

}  // namespace

}  // namespace wsprintfw_test
