// Hex texts of byte strings, the one form every test uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace qtest {

// Lower-case hex of the bytes, no separators; "" for none.
std::string Hex(const void* data, std::size_t length);

// A contiguous run of one-byte elements: std::string, byte vectors and arrays, SecByteBlock.
template <class Bytes>
concept ByteRange = requires(const Bytes& b) {
  std::data(b);
  std::size(b);
  requires sizeof(*std::data(b)) == 1;
};

template <ByteRange Bytes>
std::string Hex(const Bytes& bytes) {
  return Hex(std::data(bytes), std::size(bytes));
}
// A string literal would bring its final NUL: write Hex(std::string("...")).
std::string Hex(const char*) = delete;

// Bytes of a hex text: blanks between digits are allowed, either case; "" gives none.
// Throws std::invalid_argument on another character or an odd number of digits.
std::string Unhex(std::string_view hex);
std::vector<uint8_t> UnhexBytes(std::string_view hex);

}  // namespace qtest
