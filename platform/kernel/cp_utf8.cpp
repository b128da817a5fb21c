// Code page 65001: UTF-8 to and from UTF-16.
// Only well-formed sequences decode (no overlong forms, no surrogates, nothing
// above U+10FFFF); each maximal ill-formed part becomes one U+FFFD.
#include "platform/kernel/codepages.h"

namespace winplat::codepages {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points from U+10000 on become a surrogate pair; for U+1F600, c - 0x10000 is 0xF600, giving
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void PutCodePoint(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Trail count of a lead byte and the allowed range of the byte after it;
// false for a byte that cannot start a sequence.
bool Lead(unsigned char b, int& trails, unsigned char& low, unsigned char& high) {
  // Only the first trail byte gets a narrowed range: after E0 it rejects overlong forms, after ED
  // surrogates, after F0 overlong forms and after F4 values above U+10FFFF.
  low = 0x80;
  high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    trails = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    trails = 2;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    trails = 3;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    // C0, C1, F5 to FF and stray trail bytes never start a sequence and each become one U+FFFD.
    return false;
  }
  return true;
}

void PutUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void Utf8ToUtf16(std::string_view bytes, std::u16string& out) {
  out.clear();
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i++]);
    if (b < 0x80) {
      out.push_back(b);
      continue;
    }
    int trails;
    unsigned char low, high;
    if (!Lead(b, trails, low, high)) {
      out.push_back(kReplacement);
      continue;
    }
    // Keeps the lead's payload bits: 0x1F with one trail, 0x0F with two, 0x07 with three.
    char32_t value = b & (0x3F >> trails);
    bool complete = true;
    for (int k = 0; k < trails; ++k) {
      // A sequence cut by the end of the text gives one U+FFFD for all of its bytes.
      if (i >= bytes.size()) {
        complete = false;
        break;
      }
      unsigned char t = static_cast<unsigned char>(bytes[i]);
      if (t < low || t > high) {
        complete = false;  // the byte starts over
        break;
      }
      value = (value << 6) | (t & 0x3F);
      // Later trail bytes take the whole 0x80 to 0xBF range.
      low = 0x80;
      high = 0xBF;
      ++i;
    }
    // For E2 82 41, the 41 fails the range check and is not consumed, so the output is U+FFFD then
    // 'A'.
    if (complete)
      PutCodePoint(value, out);
    else
      out.push_back(kReplacement);
  }
}

void Utf16ToUtf8(std::u16string_view units, std::string& out) {
  out.clear();
  // Three bytes is the most one unit takes; a surrogate pair takes four for its two units.
  out.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      PutUtf8(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      PutUtf8(kReplacement, out);
    } else {
      PutUtf8(u, out);
    }
  }
}

}  // namespace winplat::codepages
