// Conversions between the text objects of VoRarEzu/text/text.h.
//
// Every conversion takes (source, destination[, default character]). The
// destination is wiped and emptied first and holds the result afterwards; the
// intermediate texts of two-step conversions are wiped on every path out.
// "Checks validity": a source that is not valid in its encoding gives an empty
// destination. The default character is one byte given by pointer; null means
// '?' where these functions replace a character, and the system's own default
// where the Windows call does. Surrogates are never paired: a UTF-16 unit is
// one UCS-4 unit of the same value. Allocation failures throw std::bad_alloc.
#pragma once

#include <string>

#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/containers/nocrt_string.h"
#include "VoRarEzu/text/str_ref.h"
#include "VoRarEzu/text/text.h"

// ---- to UTF-8 ----
// Six-byte UTF-8 of values up to 0x7FFFFFFF (surrogates too); larger values
// become the default character.
void Ucs4ToUtf8(const BasicText<UCS4>& source, Utf8Text& destination, const char* defaultChar = nullptr);
void Utf16ToUtf8(const BasicText<char16_t>& source, Utf8Text& destination);
void WideToUtf8(const WString& source, Utf8Text& destination);
// Checks validity.
void CodePageToUtf8(const CodePageText& source, Utf8Text& destination);
// Checks validity; the bytes up to the first zero byte.
void AsciiToUtf8(const AsciiText& source, Utf8Text& destination);

// ---- to a code page (the destination's) ----
void Ucs4ToCodePage(const BasicText<UCS4>& source, CodePageText& destination, const char* defaultChar = nullptr);
// WideCharToMultiByte, measured then filled; no default character is passed to
// 65000 and 65001. -> the byte count, or the call's result (< 1) with an empty
// destination when it fails.
int Utf16ToCodePage(const BasicText<char16_t>& source, CodePageText& destination, const char* defaultChar = nullptr);
int WideToCodePage(const WString& source, CodePageText& destination, const char* defaultChar = nullptr);
// Checks validity.
void Utf8ToCodePage(const Utf8Text& source, CodePageText& destination, const char* defaultChar = nullptr);
void AsciiToCodePage(const AsciiText& source, CodePageText& destination);
void CodePageToCodePage(const CodePageText& source, CodePageText& destination, const char* defaultChar = nullptr);

// ---- to ASCII: a lead byte becomes the default character, trail bytes drop ----
void Ucs4ToAscii(const BasicText<UCS4>& source, AsciiText& destination, const char* defaultChar = nullptr);
void Utf16ToAscii(const BasicText<char16_t>& source, AsciiText& destination, const char* defaultChar = nullptr);
void WideToAscii(const WString& source, AsciiText& destination, const char* defaultChar = nullptr);
// Checks validity.
void Utf8ToAscii(const Utf8Text& source, AsciiText& destination, const char* defaultChar = nullptr);
// Checks validity.
void CodePageToAscii(const CodePageText& source, AsciiText& destination, const char* defaultChar = nullptr);

// ---- to UCS-4 ----
void Utf16ToUcs4(const BasicText<char16_t>& source, Ucs4Text& destination);
void WideToUcs4(const WString& source, Ucs4Text& destination);
// Checks validity; computed in 64 bits, the low 32 kept (leads 0xFE and 0xFF).
void Utf8ToUcs4(const Utf8Text& source, Ucs4Text& destination);
// Checks validity.
void CodePageToUcs4(const CodePageText& source, Ucs4Text& destination);
// Checks validity.
void AsciiToUcs4(const AsciiText& source, Ucs4Text& destination);

// ---- to UTF-16 ----
// Units above 0xFFFF become the default character, widened as a signed byte
// (0x80 gives 0xFF80).
void Ucs4ToUtf16(const BasicText<UCS4>& source, Utf16Text& destination, const char* defaultChar = nullptr);
void Ucs4ToWide(const BasicText<UCS4>& source, WString& destination, const char* defaultChar = nullptr);
// Checks validity.
void Utf8ToUtf16(const Utf8Text& source, Utf16Text& destination, const char* defaultChar = nullptr);
void Utf8ToWide(const Utf8Text& source, WString& destination, const char* defaultChar = nullptr);
// MultiByteToWideChar in the source's code page, measured then filled; bytes the
// page does not define become what the call makes of them. -> the unit count, or
// the call's result (< 1) with an empty destination when it fails.
int CodePageToUtf16(const CodePageText& source, Utf16Text& destination);
int CodePageToWide(const CodePageText& source, WString& destination);
// Checks validity.
void AsciiToUtf16(const AsciiText& source, Utf16Text& destination);
void AsciiToWide(const AsciiText& source, WString& destination);

// ---- by code-page number: 65001 UTF-8, 65502 ASCII, any other a Windows code page ----
// The bytes are taken as text of that class and converted; an invalid source gives
// an empty result. The temporaries are wiped on every path out.
void BytesToUtf16(const StrRef& bytes, Utf16Text& destination, UINT codePage);
void BytesToWide(const StrRef& bytes, WString& destination, UINT codePage);
// To the code page without default character ('?' for ASCII and UTF-8, the page's
// own otherwise). The NoCrtString and datavect forms -> 0, or the failed size in
// `af_` (a NoCrtString is emptied first, which clears its failure).
void Utf16ToBytes(const BasicText<char16_t>& text, std::string& destination, UINT codePage);
uint32_t Utf16ToBytes(const BasicText<char16_t>& text, NoCrtString& destination, UINT codePage);
uint32_t Utf16ToBytes(const BasicText<char16_t>& text, datavect<unsigned char>& destination, UINT codePage);
void WideToBytes(const WString& text, std::string& destination, UINT codePage);
uint32_t WideToBytes(const WString& text, NoCrtString& destination, UINT codePage);
uint32_t WideToBytes(const WString& text, datavect<unsigned char>& destination, UINT codePage);
// The index of the first character of `text` (a surrogate pair is one) that the code page
// cannot carry: WideToBytes and BytesToWide do not give it back as it was; npos when
// the whole text comes back unchanged. The temporaries are wiped.
size_t FirstUncarriedChar(const WString& text, UINT codePage);

// ---- convenience forms ----
Utf16Text MakeUtf16Text(const AsciiText& text);
Utf16Text MakeUtf16Text(const Utf8Text& text);
Utf16Text MakeUtf16Text(const CodePageText& text);
Utf16Text MakeUtf16Text(const WString& text);
Utf8Text MakeUtf8Text(const BasicText<char16_t>& text);
Utf8Text MakeUtf8Text(const WString& text);
// UTF-8 standard strings and wide strings, through code page 65001.
std::string WideToUtf8(const WString& text);
WString Utf8ToWide(const std::string& text);

// ---- wide units ----
// The destination is wiped, then receives every unit of the source.
void CopyWideUnits(BasicText<char16_t>& destination, const BasicText<char16_t>& source);
// destination = destination followed by source, built in a wiped temporary.
void AppendWideUnits(BasicText<char16_t>& destination, const BasicText<char16_t>& source);
// Units [first, last) of the source; a range outside it throws std::out_of_range.
void CopyWideUnitsRange(BasicText<char16_t>& destination, const BasicText<char16_t>& source, size_t first, size_t last);
// Swaps the two bytes of every unit; a null buffer does nothing.
void SwapUtf16Bytes(BasicText<char16_t>& text);
void SwapUtf16Bytes(WString& text);
void SwapUtf16Bytes(WCHAR* zeroTerminated);
