// Code page 1252: Latin-1 with the printable characters of 0x80-0x9F.
// The five bytes the page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 controls of the same value, both ways.
#include "platform/kernel/codepages.h"

namespace winplat::codepages {

namespace {

const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// The byte of a unit, or -1 when the page lacks it.
int ByteOf(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == unit) return 0x80 + i;
  return -1;
}

}  // namespace

void Cp1252ToUtf16(std::string_view bytes, std::u16string& out) {
  out.clear();
  out.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char16_t>(b));
  }
}

void Utf16ToCp1252(std::u16string_view units, std::string_view defaultChar, std::string& out, bool& usedDefault) {
  out.clear();
  out.reserve(units.size());
  for (char16_t u : units) {
    int b = ByteOf(u);
    if (b >= 0) {
      out.push_back(static_cast<char>(b));
    } else {
      out.append(defaultChar);
      usedDefault = true;
    }
  }
}

}  // namespace winplat::codepages
