// Code page 932 (Shift-JIS with the vendor extensions), through tables built
// once from glibc's "CP932" converter.
//
// Corrections to what glibc gives:
// - the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF are defined (U+0080,
//   U+F8F0 to U+F8F3), both ways;
// - a character is encoded only when its bytes decode back to it: glibc's
//   look-alike mappings (U+00A5 to 0x5C, U+203E to 0x7E, U+2014 to 0x815C)
//   give the default character instead.
#include <iconv.h>

#include <mutex>
#include <vector>

#include "platform/kernel/codepages.h"

namespace winplat::codepages {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

struct Tables {
  bool available = false;
  char16_t single[256] = {};     // 0 with a non-zero byte: undefined
  std::vector<char16_t> pair;    // [lead << 8 | trail], 0: undefined
  std::vector<uint16_t> encode;  // [unit]: byte, or lead << 8 | trail; 0: none
};

// One character through the converter; false when it has no mapping.
bool Convert(iconv_t cd, const char* in, size_t inLength, char* out, size_t outSize, size_t& written) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* ip = const_cast<char*>(in);
  char* op = out;
  size_t il = inLength, ol = outSize;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  written = outSize - ol;
  // A positive result counts irreversible (substituted) conversions.
  return r == 0 && il == 0;
}

bool DecodeOne(iconv_t cd, const char* bytes, size_t n, char16_t& unit) {
  char out[8];
  size_t written;
  if (!Convert(cd, bytes, n, out, sizeof out, written) || written != 2) return false;
  unit = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
  return true;
}

char16_t Decode(const Tables& t, uint16_t code) { return code < 0x100 ? t.single[code] : t.pair[code]; }

void Build(Tables& t) {
  iconv_t dec = iconv_open("UTF-16LE", "CP932");
  iconv_t enc = iconv_open("CP932", "UTF-16LE");
  if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) {
    if (dec != reinterpret_cast<iconv_t>(-1)) iconv_close(dec);
    if (enc != reinterpret_cast<iconv_t>(-1)) iconv_close(enc);
    return;
  }
  t.pair.assign(0x10000, 0);
  t.encode.assign(0x10000, 0);
  for (int b = 0; b < 256; ++b) {
    if (IsLead(static_cast<unsigned char>(b))) continue;
    char in = static_cast<char>(b);
    DecodeOne(dec, &in, 1, t.single[b]);
  }
  t.single[0x80] = 0x0080;
  t.single[0xA0] = 0xF8F0;
  t.single[0xFD] = 0xF8F1;
  t.single[0xFE] = 0xF8F2;
  t.single[0xFF] = 0xF8F3;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      DecodeOne(dec, in, 2, t.pair[(lead << 8) | trail]);
    }
  }
  for (uint32_t u = 1; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    char out[8];
    size_t written;
    if (!Convert(enc, in, 2, out, sizeof out, written) || written < 1 || written > 2) continue;
    uint16_t code = static_cast<unsigned char>(out[0]);
    if (written == 2) code = static_cast<uint16_t>((code << 8) | static_cast<unsigned char>(out[1]));
    if (Decode(t, code) == u) t.encode[u] = code;
  }
  for (int b : {0x80, 0xA0, 0xFD, 0xFE, 0xFF}) t.encode[t.single[b]] = static_cast<uint16_t>(b);
  iconv_close(dec);
  iconv_close(enc);
  t.available = true;
}

const Tables& Get() {
  static std::once_flag once;
  static Tables* tables = new Tables;  // never destroyed: usable from static destructors
  std::call_once(once, [] { Build(*tables); });
  return *tables;
}

}  // namespace

bool Cp932Available() { return Get().available; }

void Cp932ToUtf16(std::string_view bytes, std::u16string& out) {
  const Tables& t = Get();
  out.clear();
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0) {
      out.push_back(0);
    } else if (!IsLead(b)) {
      char16_t u = t.single[b];
      out.push_back(u ? u : kReplacement);
    } else {
      // An undefined or cut pair replaces the lead byte alone; the next byte starts over.
      char16_t u = i + 1 < bytes.size() ? t.pair[(b << 8) | static_cast<unsigned char>(bytes[i + 1])] : 0;
      if (u) {
        out.push_back(u);
        ++i;
      } else {
        out.push_back(kReplacement);
      }
    }
  }
}

void Utf16ToCp932(std::u16string_view units, std::string_view defaultChar, std::string& out, bool& usedDefault) {
  const Tables& t = Get();
  out.clear();
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    uint16_t code = u ? t.encode[u] : 0;
    if (u == 0) {
      out.push_back(0);
    } else if (code == 0) {
      out.append(defaultChar);
      usedDefault = true;
    } else if (code < 0x100) {
      out.push_back(static_cast<char>(code));
    } else {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
  }
}

}  // namespace winplat::codepages
