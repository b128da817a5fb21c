/*
 * Test-side hex helpers over winplat's hex coding. Hex forwards unchanged, Unhex drops blanks and
 * turns a decode failure into an exception, and UnhexBytes reuses Unhex.
 */
#include "testing/hex.h"

#include <stdexcept>

#include "winplat/hex.h"

namespace qtest {

std::string Hex(const void* data, std::size_t length) { return winplat::Hex(data, length); }

std::string Unhex(std::string_view hex) {
  std::string digits;
  // Only space, tab, newline and carriage return are dropped, so blanks may stand anywhere, even
  // inside a byte's two digits.
  for (char c : hex)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') digits += c;
  const auto bytes = winplat::Unhex(digits);
  if (!bytes) throw std::invalid_argument("Unhex: not an even number of hex digits in \"" + std::string(hex) + "\"");
  return std::string(bytes->begin(), bytes->end());
}

std::vector<uint8_t> UnhexBytes(std::string_view hex) {
  const std::string bytes = Unhex(hex);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace qtest
