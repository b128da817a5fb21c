// The conversions by code-page number, the convenience forms and the wide-unit
// helpers of VoRarEzu/text/text_convert.h.
#include <climits>
#include <stdexcept>

#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/text_convert.h"
#include "VoRarEzu/text/text_internals.h"
#include "VoRarEzu/text/text_wiper.h"

namespace {

using TI = TextInternals;

// One name per step for both source forms.
void ToUtf8(const BasicText<char16_t>& s, Utf8Text& d) { Utf16ToUtf8(s, d); }
void ToUtf8(const WString& s, Utf8Text& d) { WideToUtf8(s, d); }
void ToAscii(const BasicText<char16_t>& s, AsciiText& d) { Utf16ToAscii(s, d); }
void ToAscii(const WString& s, AsciiText& d) { WideToAscii(s, d); }
void ToPage(const BasicText<char16_t>& s, CodePageText& d) { Utf16ToCodePage(s, d); }
void ToPage(const WString& s, CodePageText& d) { WideToCodePage(s, d); }
void FromUtf8(const Utf8Text& s, Utf16Text& d) { Utf8ToUtf16(s, d); }
void FromUtf8(const Utf8Text& s, WString& d) { Utf8ToWide(s, d); }
void FromAscii(const AsciiText& s, Utf16Text& d) { AsciiToUtf16(s, d); }
void FromAscii(const AsciiText& s, WString& d) { AsciiToWide(s, d); }
void FromPage(const CodePageText& s, Utf16Text& d) { CodePageToUtf16(s, d); }
void FromPage(const CodePageText& s, WString& d) { CodePageToWide(s, d); }

// The bytes as text of the class the code page selects, converted into `destination`.
template <class Destination>
void FromBytes(const StrRef& bytes, Destination& destination, UINT codePage) {
  if (codePage == kCodePageUtf8) {
    TextWiper<Utf8Text> source(true);
    TextAssignBytes(*source, bytes.Ptr(), bytes.Length());
    FromUtf8(*source, destination);
  } else if (codePage == kCodePageAscii) {
    TextWiper<AsciiText> source(true);
    TextAssignBytes(*source, bytes.Ptr(), bytes.Length());
    FromAscii(*source, destination);
  } else {
    TextWiper<CodePageText> source(true, codePage);
    TextAssignBytes(*source, bytes.Ptr(), bytes.Length());
    FromPage(*source, destination);
  }
}

// The text converted into the code page, handed to `fill` as bytes.
template <class Source, class Fill>
void ToBytes(const Source& text, UINT codePage, Fill fill) {
  if (codePage == kCodePageUtf8) {
    TextWiper<Utf8Text> bytes(true);
    ToUtf8(text, *bytes);
    fill(bytes->Str());
  } else if (codePage == kCodePageAscii) {
    TextWiper<AsciiText> bytes(true);
    ToAscii(text, *bytes);
    fill(bytes->Str());
  } else {
    TextWiper<CodePageText> bytes(true, codePage);
    ToPage(text, *bytes);
    fill(bytes->Str());
  }
}

template <class Source>
void IntoString(const Source& text, std::string& destination, UINT codePage) {
  TI::WipeAndClear(destination);
  ToBytes(text, codePage, [&](const std::string& bytes) { destination.assign(bytes); });
}

template <class Source>
uint32_t IntoNoCrtString(const Source& text, NoCrtString& destination, UINT codePage) {
  SecureZero(destination.data(), destination.size());
  destination.Resize(0);
  ToBytes(text, codePage, [&](const std::string& bytes) {
    if (bytes.size() >= static_cast<size_t>(INT_MAX))
      destination.af_ = kDataVectTooLarge;
    else if (!bytes.empty())
      destination.Insert(NoCrtString::npos, bytes.data(), static_cast<int>(bytes.size()));
  });
  return destination.af_;
}

template <class Source>
uint32_t IntoBytes(const Source& text, datavect<unsigned char>& destination, UINT codePage) {
  if (!destination.af_) SecureZero(destination.data(), destination.Size());
  ToBytes(text, codePage, [&](const std::string& bytes) {
    if (bytes.size() > UINT32_MAX) {
      destination.af_ = kDataVectTooLarge;
      return;
    }
    destination.Assign(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  });
  return destination.af_;
}

}  // namespace

// ---- by code-page number ----

void BytesToUtf16(const StrRef& bytes, Utf16Text& destination, UINT codePage) {
  FromBytes(bytes, destination, codePage);
}

void BytesToWide(const StrRef& bytes, WString& destination, UINT codePage) { FromBytes(bytes, destination, codePage); }

void Utf16ToBytes(const BasicText<char16_t>& text, std::string& destination, UINT codePage) {
  IntoString(text, destination, codePage);
}

uint32_t Utf16ToBytes(const BasicText<char16_t>& text, NoCrtString& destination, UINT codePage) {
  return IntoNoCrtString(text, destination, codePage);
}

uint32_t Utf16ToBytes(const BasicText<char16_t>& text, datavect<unsigned char>& destination, UINT codePage) {
  return IntoBytes(text, destination, codePage);
}

void WideToBytes(const WString& text, std::string& destination, UINT codePage) {
  IntoString(text, destination, codePage);
}

uint32_t WideToBytes(const WString& text, NoCrtString& destination, UINT codePage) {
  return IntoNoCrtString(text, destination, codePage);
}

uint32_t WideToBytes(const WString& text, datavect<unsigned char>& destination, UINT codePage) {
  return IntoBytes(text, destination, codePage);
}

namespace {

// The text through the code page and back, unchanged.
bool ComesBack(const WString& text, UINT codePage) {
  std::string bytes;
  WString back;
  IntoString(text, bytes, codePage);
  FromBytes(StrRef(bytes.data(), bytes.size()), back, codePage);
  const bool same = back == text;
  TI::WipeAndClear(bytes);
  TI::WipeAndClear(back);
  return same;
}

}  // namespace

size_t FirstUncarriedChar(const WString& text, UINT codePage) {
  if (ComesBack(text, codePage)) return WString::npos;
  for (size_t i = 0; i < text.size();) {
    const bool pair =
        i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    const size_t length = pair ? 2 : 1;
    WString one = text.substr(i, length);
    const bool carried = ComesBack(one, codePage);
    TI::WipeAndClear(one);
    if (!carried) return i;
    i += length;
  }
  // Every character alone comes back, the whole text does not.
  return 0;
}

// ---- convenience forms ----

Utf16Text MakeUtf16Text(const AsciiText& text) {
  Utf16Text result;
  AsciiToUtf16(text, result);
  return result;
}

Utf16Text MakeUtf16Text(const Utf8Text& text) {
  Utf16Text result;
  Utf8ToUtf16(text, result);
  return result;
}

Utf16Text MakeUtf16Text(const CodePageText& text) {
  Utf16Text result;
  CodePageToUtf16(text, result);
  return result;
}

Utf16Text MakeUtf16Text(const WString& text) { return Utf16Text(text); }

Utf8Text MakeUtf8Text(const BasicText<char16_t>& text) {
  Utf8Text result;
  Utf16ToUtf8(text, result);
  return result;
}

Utf8Text MakeUtf8Text(const WString& text) {
  Utf8Text result;
  WideToUtf8(text, result);
  return result;
}

std::string WideToUtf8(const WString& text) {
  std::string result;
  WideToBytes(text, result, kCodePageUtf8);
  return result;
}

WString Utf8ToWide(const std::string& text) {
  WString result;
  BytesToWide(StrRef(text), result, kCodePageUtf8);
  return result;
}

// ---- wide units ----

void CopyWideUnits(BasicText<char16_t>& destination, const BasicText<char16_t>& source) {
  if (&destination == &source) return;
  TI::WipeAndClear(destination);
  TI::Units(destination).assign(source.Str());
}

void AppendWideUnits(BasicText<char16_t>& destination, const BasicText<char16_t>& source) {
  Utf16Text joined;
  TextWiper<Utf16Text> wiper(&joined, true);
  WString& units = TI::Units(joined);
  units.reserve(destination.Length() + source.Length());
  units.append(destination.Str());
  units.append(source.Str());
  CopyWideUnits(destination, joined);
}

void CopyWideUnitsRange(BasicText<char16_t>& destination, const BasicText<char16_t>& source, size_t first,
                        size_t last) {
  if (first > last || last > source.Length()) throw std::out_of_range("CopyWideUnitsRange: range outside the text");
  Utf16Text range;
  TextWiper<Utf16Text> wiper(&range, true);
  range.Assign(source, first, last - first);
  CopyWideUnits(destination, range);
}

namespace {

void SwapUnits(char16_t* units, size_t count) {
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>((units[i] << 8) | (units[i] >> 8));
}

}  // namespace

void SwapUtf16Bytes(BasicText<char16_t>& text) {
  WString& units = TI::Units(text);
  SwapUnits(units.data(), units.size());
}

void SwapUtf16Bytes(WString& text) { SwapUnits(text.data(), text.size()); }

void SwapUtf16Bytes(WCHAR* zeroTerminated) {
  if (zeroTerminated) SwapUnits(zeroTerminated, std::char_traits<WCHAR>::length(zeroTerminated));
}
