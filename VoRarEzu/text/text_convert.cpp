// The conversions between the text classes: UTF-16 is the hub for code pages
// (the Windows calls), UCS-4 the hub between UTF-8 and UTF-16 (done here).
#include "VoRarEzu/text/text_convert.h"

#include <bit>
#include <climits>
#include <string_view>

#include "VoRarEzu/text/text_internals.h"
#include "VoRarEzu/text/text_wiper.h"
#include "win/kernel.h"

namespace {

using TI = TextInternals;

char DefaultByte(const char* defaultChar) { return defaultChar ? *defaultChar : '?'; }

// ---- string-level steps; each appends to an emptied destination ----

void EncodeUtf8(std::u32string_view source, std::string& out, char defaultByte) {
  out.reserve(source.size() * 6);
  for (const UCS4 unit : source) {
    const uint32_t c = unit;
    if (c >= 0x80000000u) {
      out.push_back(defaultByte);
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const int n = c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
    out.push_back(static_cast<char>(((0xFFu << (8 - n)) | (c >> (6 * (n - 1)))) & 0xFF));
    for (int k = n - 2; k >= 0; --k) out.push_back(static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F)));
  }
}

// The source is valid UTF-8 (every lead byte has its trail bytes). The value is
// built in 64 bits: the leads 0xFE and 0xFF shift by 36 and 42; the low 32 bits stay.
void DecodeUtf8(std::string_view source, Ucs4String& out) {
  out.reserve(source.size());
  uint64_t accumulator = 0;
  int pending = 0;
  for (const char ch : source) {
    unsigned b = static_cast<unsigned char>(ch);
    if (pending > 0) {
      --pending;
      accumulator |= static_cast<uint64_t>(b & 0x3F) << (6 * pending);
      if (pending == 0) out.push_back(static_cast<UCS4>(static_cast<uint32_t>(accumulator)));
    } else if (b < 0x80) {
      out.push_back(b);
    } else {
      const int ones = std::countl_one(static_cast<unsigned char>(b));
      b &= 0xFFu >> ones;
      pending = ones - 1;
      accumulator = static_cast<uint64_t>(b) << (6 * pending);
    }
  }
}

void Utf8BytesToAscii(std::string_view source, std::string& out, char defaultByte) {
  out.reserve(source.size());
  for (const char ch : source) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out.push_back(ch);
    else if (b >= 0xC0)
      out.push_back(defaultByte);
  }
}

void WidenUnits(std::u16string_view source, Ucs4String& out) {
  out.reserve(source.size());
  for (const char16_t u : source) out.push_back(u);
}

void NarrowUnits(std::u32string_view source, WString& out, const char* defaultChar) {
  // The default byte widens as a signed value.
  const char16_t fallback =
      static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(DefaultByte(defaultChar))));
  out.reserve(source.size());
  for (const UCS4 u : source) out.push_back(u < 0x10000 ? static_cast<char16_t>(u) : fallback);
}

// WideCharToMultiByte, measured then filled. -> the byte count or the call's result.
int WideToPage(std::u16string_view source, UINT codePage, const char* defaultChar, std::string& out) {
  if (source.size() > static_cast<size_t>(INT_MAX)) return 0;
  // The call reads the default character as a string: give it a terminated copy.
  char fallback[2] = {defaultChar ? *defaultChar : '\0', '\0'};
  const char* passed = defaultChar && codePage != CP_UTF7 && codePage != CP_UTF8 ? fallback : nullptr;
  const int length = static_cast<int>(source.size());
  const int n = WideCharToMultiByte(codePage, 0, source.data(), length, nullptr, 0, passed, nullptr);
  if (n < 1) return n;
  out.resize(static_cast<size_t>(n));
  const int m = WideCharToMultiByte(codePage, 0, source.data(), length, out.data(), n, passed, nullptr);
  out.resize(m < 1 ? 0 : static_cast<size_t>(m));
  return m;
}

// MultiByteToWideChar, measured then filled. -> the unit count or the call's result.
int PageToWide(std::string_view source, UINT codePage, WString& out) {
  if (source.size() > static_cast<size_t>(INT_MAX)) return 0;
  const int length = static_cast<int>(source.size());
  const int n = MultiByteToWideChar(codePage, 0, source.data(), length, nullptr, 0);
  if (n < 1) return n;
  out.resize(static_cast<size_t>(n));
  const int m = MultiByteToWideChar(codePage, 0, source.data(), length, out.data(), n);
  out.resize(m < 1 ? 0 : static_cast<size_t>(m));
  return m;
}

// A wiped stack temporary of a hub class.
template <class T>
struct Temporary {
  T text;
  TextWiper<T> wiper{&text, true};
};

}  // namespace

// ---- to UTF-8 ----

void Ucs4ToUtf8(const BasicText<UCS4>& source, Utf8Text& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  EncodeUtf8(source.Str(), TI::Units(destination), DefaultByte(defaultChar));
}

void Utf16ToUtf8(const BasicText<char16_t>& source, Utf8Text& destination) {
  Temporary<Ucs4Text> middle;
  Utf16ToUcs4(source, middle.text);
  Ucs4ToUtf8(middle.text, destination);
}

void WideToUtf8(const WString& source, Utf8Text& destination) {
  Temporary<Ucs4Text> middle;
  WideToUcs4(source, middle.text);
  Ucs4ToUtf8(middle.text, destination);
}

void CodePageToUtf8(const CodePageText& source, Utf8Text& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Utf16Text> middle;
  CodePageToUtf16(source, middle.text);
  Utf16ToUtf8(middle.text, destination);
}

void AsciiToUtf8(const AsciiText& source, Utf8Text& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  const char* chars = source.Chars();
  TI::Units(destination).assign(chars, std::char_traits<char>::length(chars));
}

// ---- to a code page ----

void Ucs4ToCodePage(const BasicText<UCS4>& source, CodePageText& destination, const char* defaultChar) {
  Temporary<Utf16Text> middle;
  Ucs4ToUtf16(source, middle.text, defaultChar);
  Utf16ToCodePage(middle.text, destination, defaultChar);
}

int Utf16ToCodePage(const BasicText<char16_t>& source, CodePageText& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  return WideToPage(source.Str(), destination.CodePage(), defaultChar, TI::Units(destination));
}

int WideToCodePage(const WString& source, CodePageText& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  return WideToPage(source, destination.CodePage(), defaultChar, TI::Units(destination));
}

void Utf8ToCodePage(const Utf8Text& source, CodePageText& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Ucs4Text> middle;
  Utf8ToUcs4(source, middle.text);
  Ucs4ToCodePage(middle.text, destination, defaultChar);
}

void AsciiToCodePage(const AsciiText& source, CodePageText& destination) {
  Temporary<Utf16Text> middle;
  AsciiToUtf16(source, middle.text);
  Utf16ToCodePage(middle.text, destination);
}

void CodePageToCodePage(const CodePageText& source, CodePageText& destination, const char* defaultChar) {
  // The source may be the destination: it is read before the destination is wiped.
  Temporary<Utf16Text> middle;
  CodePageToUtf16(source, middle.text);
  Utf16ToCodePage(middle.text, destination, defaultChar);
}

// ---- to ASCII ----

void Ucs4ToAscii(const BasicText<UCS4>& source, AsciiText& destination, const char* defaultChar) {
  Temporary<Utf8Text> middle;
  Ucs4ToUtf8(source, middle.text);
  Utf8ToAscii(middle.text, destination, defaultChar);
}

void Utf16ToAscii(const BasicText<char16_t>& source, AsciiText& destination, const char* defaultChar) {
  Temporary<Utf8Text> middle;
  Utf16ToUtf8(source, middle.text);
  Utf8ToAscii(middle.text, destination, defaultChar);
}

void WideToAscii(const WString& source, AsciiText& destination, const char* defaultChar) {
  Temporary<Utf8Text> middle;
  WideToUtf8(source, middle.text);
  Utf8ToAscii(middle.text, destination, defaultChar);
}

void Utf8ToAscii(const Utf8Text& source, AsciiText& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Utf8BytesToAscii(source.Str(), TI::Units(destination), DefaultByte(defaultChar));
}

void CodePageToAscii(const CodePageText& source, AsciiText& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Utf8Text> middle;
  CodePageToUtf8(source, middle.text);
  Utf8ToAscii(middle.text, destination, defaultChar);
}

// ---- to UCS-4 ----

void Utf16ToUcs4(const BasicText<char16_t>& source, Ucs4Text& destination) {
  TI::WipeAndClear(destination);
  WidenUnits(source.Str(), TI::Units(destination));
}

void WideToUcs4(const WString& source, Ucs4Text& destination) {
  TI::WipeAndClear(destination);
  WidenUnits(source, TI::Units(destination));
}

void Utf8ToUcs4(const Utf8Text& source, Ucs4Text& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  DecodeUtf8(source.Str(), TI::Units(destination));
}

void CodePageToUcs4(const CodePageText& source, Ucs4Text& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Utf16Text> middle;
  CodePageToUtf16(source, middle.text);
  Utf16ToUcs4(middle.text, destination);
}

void AsciiToUcs4(const AsciiText& source, Ucs4Text& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Utf8Text> middle;
  AsciiToUtf8(source, middle.text);
  Utf8ToUcs4(middle.text, destination);
}

// ---- to UTF-16 ----

void Ucs4ToUtf16(const BasicText<UCS4>& source, Utf16Text& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  NarrowUnits(source.Str(), TI::Units(destination), defaultChar);
}

void Ucs4ToWide(const BasicText<UCS4>& source, WString& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  NarrowUnits(source.Str(), destination, defaultChar);
}

void Utf8ToUtf16(const Utf8Text& source, Utf16Text& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Ucs4Text> middle;
  Utf8ToUcs4(source, middle.text);
  Ucs4ToUtf16(middle.text, destination, defaultChar);
}

void Utf8ToWide(const Utf8Text& source, WString& destination, const char* defaultChar) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Ucs4Text> middle;
  Utf8ToUcs4(source, middle.text);
  Ucs4ToWide(middle.text, destination, defaultChar);
}

int CodePageToUtf16(const CodePageText& source, Utf16Text& destination) {
  TI::WipeAndClear(destination);
  return PageToWide(source.Str(), source.CodePage(), TI::Units(destination));
}

int CodePageToWide(const CodePageText& source, WString& destination) {
  TI::WipeAndClear(destination);
  return PageToWide(source.Str(), source.CodePage(), destination);
}

void AsciiToUtf16(const AsciiText& source, Utf16Text& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Utf8Text> middle;
  AsciiToUtf8(source, middle.text);
  Utf8ToUtf16(middle.text, destination);
}

void AsciiToWide(const AsciiText& source, WString& destination) {
  TI::WipeAndClear(destination);
  if (!source.IsValid()) return;
  Temporary<Utf8Text> middle;
  AsciiToUtf8(source, middle.text);
  Utf8ToWide(middle.text, destination);
}
