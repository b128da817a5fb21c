// Raw three-way compares.
#include "VoRarEzu/text/raw_compare.h"

#include <cstring>
#include <string>

namespace {

// Only the 26 ASCII capitals fold; UTF-16 letters outside ASCII keep their case.
template <class Unit>
Unit FoldAscii(Unit unit) {
  return unit >= 'A' && unit <= 'Z' ? static_cast<Unit>(unit + 0x20) : unit;
}

// Case-insensitive walk over the first string, which is not the longer one.
template <class Unit, class Value>
int CompareFolded(const Unit* a, uint32_t aLength, const Unit* b, uint32_t bLength) {
  // Callers pass the shorter string as a, so b[i] stays in range. With Value as signed char, a
  // byte such as 0xE9 counts as -23 and sorts below 'a'. Comparing "B" with "a" gives 'b' - 'a' =
  // 1.
  for (uint32_t i = 0; i < aLength; ++i) {
    const Value x = static_cast<Value>(FoldAscii(a[i]));
    const Value y = static_cast<Value>(FoldAscii(b[i]));
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
  }
  // Every compared unit matched. A shorter a is then a proper prefix and ranks first; equal
  // lengths give 0.
  return aLength < bLength ? -1 : 0;
}

int CompareRaw(const void* a, const void* b, size_t bytes, bool shorter) {
  if (bytes > 0) {
    const int order = std::memcmp(a, b, bytes);
    // The sign of memcmp is reduced to -1 or 1, so the case-sensitive result never carries a
    // magnitude.
    if (order != 0) return order < 0 ? -1 : 1;
  }
  return shorter ? -1 : 0;
}

}  // namespace

int CompareBytes(const char* a, uint32_t aLength, const char* b, uint32_t bLength, int ignoreCase) {
  // Swapping makes a the shorter string, and the sign is flipped back: "abc" against "ab" returns
  // -(-1) = 1.
  if (bLength < aLength) return -CompareBytes(b, bLength, a, aLength, ignoreCase);
  if (ignoreCase) return CompareFolded<char, signed char>(a, aLength, b, bLength);
  return CompareRaw(a, b, aLength, aLength < bLength);
}

int CompareUnits(const WCHAR* a, uint32_t aLength, const WCHAR* b, uint32_t bLength, int ignoreCase) {
  if (bLength < aLength) return -CompareUnits(b, bLength, a, aLength, ignoreCase);
  if (ignoreCase) return CompareFolded<WCHAR, uint16_t>(a, aLength, b, bLength);
  // Byte by byte in memory order, as the units lie in a little-endian machine.
  for (uint32_t i = 0; i < aLength; ++i) {
    // The low byte is compared first. So 0x0100 against 0x00FF compares 0x00 with 0xFF and returns
    // -1, although 0x0100 is the larger number.
    const uint8_t x[2] = {static_cast<uint8_t>(a[i] & 0xFF), static_cast<uint8_t>(a[i] >> 8)};
    const uint8_t y[2] = {static_cast<uint8_t>(b[i] & 0xFF), static_cast<uint8_t>(b[i] >> 8)};
    const int order = CompareRaw(x, y, 2, false);
    if (order != 0) return order;
  }
  return aLength < bLength ? -1 : 0;
}

int CompareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

size_t SafeStrLen(const char* text) { return text ? std::strlen(text) : 0; }

size_t SafeWcsLen(const WCHAR* text) { return text ? std::char_traits<WCHAR>::length(text) : 0; }
