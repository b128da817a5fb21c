/*
 * Checks the number-to-text helpers: base, zero-fill width and sign handling in wide and narrow
 * forms, dotted IPv4 formatting, and NarrowInt, which throws an AException for values that do not
 * fit in 32 bits.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/exceptions.h"
#include "VoRarEzu/text/number_text.h"

namespace number_text_test {

namespace {

// Width pads with zeros on the left even before a minus sign, as in "0-5". Negative values in
// bases 16 and 8 print in their unsigned 32-bit form, and a number longer than the width is not
// cut.
TEST(NumberText, BaseSignAndWidth) {
  struct Case {
    WString text, expected;
  } cases[] = {
      {UIntToWideString(255, 16, 4), u"00ff"},
      {UIntToWideString(7, 10, 0), u"7"},
      {UIntToWideString(8, 8, 0), u"10"},
      {UIntToWideString(5, 2, 0), u"5"},  // other bases give decimal
      {UIntToWideString(123456, 10, 3), u"123456"},
      {UIntToWideString(4294967295u), u"4294967295"},
      {IntToWideString(-5, 10, 3), u"0-5"},
      {IntToWideString(-5, 16, 0), u"fffffffb"},
      {IntToWideString(-8, 8, 0), u"37777777770"},
      {IntToWideString(-2147483647 - 1), u"-2147483648"},
      {FormatNumberZeroFilled(42, 10, 5), u"00042"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
  EXPECT_EQ(UIntToString(255, 16, 4), "00ff");
  EXPECT_EQ(UIntToString(90), "90");
  EXPECT_EQ(ULongToString(10, 16, 0), "a");

  std::string ip = "old";
  FormatIpAddress(0xC0A80001, ip);
  EXPECT_EQ(ip, "192.168.0.1");
  WString wideIp;
  FormatIpAddressW(0xFFFFFFFF, wideIp);
  EXPECT_EQ(wideIp, u"255.255.255.255");
  FormatIpAddressW(0, wideIp);
  EXPECT_EQ(wideIp, u"0.0.0.0");
}

TEST(NumberText, NarrowInt) {
  EXPECT_EQ(NarrowInt(0xFFFFFFFFull), 4294967295u);
  EXPECT_EQ(NarrowInt(0), 0u);
  for (uint64_t big : {0x100000000ull, 0xFFFFFFFFFFFFFFFFull}) {
    try {
      NarrowInt(big);
      ADD_FAILURE() << big;
    } catch (const AException& e) {
      EXPECT_STREQ(e.what(), "NarrowInt: integer overflow");
    }
  }
}

}  // namespace

}  // namespace number_text_test
