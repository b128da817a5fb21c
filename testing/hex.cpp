#include "testing/hex.h"

#include <stdexcept>

namespace qtest {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Hex(const void* data, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(2 * length);
  for (std::size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string Unhex(std::string_view hex) {
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const int value = DigitValue(c);
    if (value < 0) throw std::invalid_argument("Unhex: not a hex digit in \"" + std::string(hex) + "\"");
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>(high << 4 | value);
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("Unhex: odd number of digits in \"" + std::string(hex) + "\"");
  return bytes;
}

std::vector<uint8_t> UnhexBytes(std::string_view hex) {
  const std::string bytes = Unhex(hex);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace qtest
