/*
 * Checks that Hex formats every byte container as lower-case pairs, and that Unhex and UnhexBytes
 * parse them back.
 */
#include "testing/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace hex_test {

namespace {

TEST(Hex, EveryByteFormOfTheSameBytes) {
  // The explicit length keeps the leading zero byte, at which a plain literal would end the
  // string.
  const std::string text("\x00\x0a\xff\x7f", 4);
  const std::vector<uint8_t> vector{0x00, 0x0a, 0xff, 0x7f};
  const std::array<unsigned char, 4> array{0x00, 0x0a, 0xff, 0x7f};
  const uint8_t raw[] = {0x00, 0x0a, 0xff, 0x7f};
  for (const std::string& hex :
       {qtest::Hex(text), qtest::Hex(vector), qtest::Hex(array), qtest::Hex(raw), qtest::Hex(raw, sizeof raw)})
    EXPECT_EQ(hex, "000aff7f");
  EXPECT_EQ(qtest::Hex(std::string()), "");
  EXPECT_EQ(qtest::Hex(std::vector<uint8_t>()), "");
}

TEST(Unhex, BlanksAndCaseAreFreeTheDigitsAreNot) {
  const struct {
    const char* hex;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"000aff7f", std::string("\x00\x0a\xff\x7f", 4)},
      {"00 0A Ff 7f", std::string("\x00\x0a\xff\x7f", 4)},
      {" 0 0\n", std::string(1, '\0')},
  };
  // Blanks are skipped even between a byte's two digits, so " 0 0\n" yields one zero byte.
  for (const auto& c : cases) {
    EXPECT_EQ(qtest::Unhex(c.hex), c.bytes) << c.hex;
    EXPECT_EQ(qtest::Hex(qtest::UnhexBytes(c.hex)), qtest::Hex(c.bytes)) << c.hex;
  }
  // An odd count of digits, a non-hex letter, a sign or a 0x prefix throws.
  for (const char* bad : {"0", "abc", "0g", "-", "0x00"}) EXPECT_THROW(qtest::Unhex(bad), std::invalid_argument) << bad;
}

}  // namespace

}  // namespace hex_test
