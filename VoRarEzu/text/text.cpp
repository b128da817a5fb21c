/*
 * Implements the encoded text classes: the lead-byte set and character counts of code-page text,
 * the ASCII range test, UTF-8 trail rules and counting, and the wipe functions. Converting
 * constructors pass the source and *this to the routines of text_convert.h. Each CodePageText
 * constructor builds its lead-byte set before it fills the units, so the set is in place before
 * CharCount or IsValid read it. The wipe functions reach the protected units through
 * TextInternals, a friend of BasicText.
 */
#include "VoRarEzu/text/text.h"

#include <bit>
#include <cstring>

#include "VoRarEzu/text/text_convert.h"
#include "VoRarEzu/text/text_internals.h"
#include "win/kernel.h"

namespace {

// length -1 counts up to the terminating zero; a null pointer counts 0.
template <class Unit>
size_t MeasureUnits(const Unit* units, size_t length) {
  // A null pointer yields 0 whatever the length, so AssignChars then clears the text instead of
  // reading through the pointer.
  if (!units) return 0;
  return length == kTextAll ? std::char_traits<Unit>::length(units) : length;
}

}  // namespace

// ---- CodePageText ----

CodePageText::CodePageText(UINT codePage) : m_codePage(codePage) { InitLeadBytes(); }

CodePageText::CodePageText(const char* bytes, size_t length, UINT codePage) : m_codePage(codePage) {
  InitLeadBytes();
  AssignChars(bytes, MeasureUnits(bytes, length));
}

CodePageText::CodePageText(const Utf16Text& text, UINT codePage) : m_codePage(codePage) {
  InitLeadBytes();
  Utf16ToCodePage(text, *this);
}

CodePageText::CodePageText(const WString& text, UINT codePage) : m_codePage(codePage) {
  InitLeadBytes();
  WideToCodePage(text, *this);
}

CodePageText::CodePageText(const std::string& text, size_t position, size_t length, UINT codePage)
    : m_codePage(codePage) {
  InitLeadBytes();
  Assign(text, position, length);
}

void CodePageText::InitLeadBytes() {
  m_leadBytes.clear();
  CPINFO info;
  if (!GetCPInfo(m_codePage, &info)) return;
  // LeadByte holds inclusive ranges as byte pairs and ends with a zero pair. A range 0x81-0x9F
  // adds the 31 bytes 0x81 to 0x9F.
  for (size_t i = 0; i + 1 < sizeof info.LeadByte; i += 2) {
    const BYTE first = info.LeadByte[i], last = info.LeadByte[i + 1];
    if (first == 0 && last == 0) break;
    if (first == 0 || last == 0) continue;
    for (unsigned b = first; b <= last; ++b) m_leadBytes.push_back(static_cast<char>(b));
  }
}

size_t CodePageText::CharCount() const {
  if (m_leadBytes.empty()) return m_units.size();
  size_t count = 0;
  bool pending = false;
  // pending marks that the previous byte began a pair, so this byte is its trail whatever its
  // value. With the lead set {0x81}, the bytes 81 41 42 count 2, and 41 81 give 0.
  for (size_t i = 0; i < m_units.size(); ++i) {
    if (!pending && IsLeadByte(m_units[i])) {
      if (i + 1 == m_units.size()) return 0;  // ends inside a pair
      pending = true;
    } else {
      pending = false;
      ++count;
    }
  }
  return count;
}

int CodePageText::TrailCountAtIndex(size_t index) const {
  if (index >= m_units.size() || m_leadBytes.empty()) return 0;
  bool pending = false;
  // pending is true at index only when the byte before it started a pair. For 81 81 81, index 1 is
  // a trail and index 2 starts a new pair.
  for (size_t i = 0; i < index; ++i) pending = !pending && IsLeadByte(m_units[i]);
  return !pending && IsLeadByte(m_units[index]) ? 1 : 0;
}

bool CodePageText::IsTrailAtIndex(size_t index) const {
  if (index == 0 || index >= m_units.size()) return false;
  return TrailCountAtIndex(index - 1) != 0;
}

// ---- AsciiText ----

AsciiText::AsciiText(const char* bytes, size_t length) { AssignChars(bytes, MeasureUnits(bytes, length)); }

bool AsciiText::IsValid() const {
  for (char c : m_units)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// ---- Utf8Text ----

Utf8Text::Utf8Text(const char* bytes, size_t length) { AssignChars(bytes, MeasureUnits(bytes, length)); }

Utf8Text::Utf8Text(const Utf16Text& text) { Utf16ToUtf8(text, *this); }

Utf8Text::Utf8Text(const WString& text) { WideToUtf8(text, *this); }

int Utf8Text::TrailsOf(char byte) {
  const unsigned char b = static_cast<unsigned char>(byte);
  // countl_one counts the leading one bits of the 8-bit value: 0xC3 gives 1 trail, 0xE2 gives 2
  // and 0xFF gives 7. ASCII and trail bytes give 0.
  return b < 0xC0 ? 0 : std::countl_one(b) - 1;
}

int Utf8Text::TrailCountAt(const char* position) const {
  const size_t i = IndexOf(position);
  return i < m_units.size() ? TrailsOf(m_units[i]) : 0;
}

bool Utf8Text::IsTrailAt(const char* position) const {
  const size_t i = IndexOf(position);
  return i < m_units.size() && IsTrailByte(m_units[i]);
}

size_t Utf8Text::CharCount() const {
  size_t count = 0;
  int pending = 0;
  // The mark is skipped. A trail byte where a lead is expected, or a lead that lacks its trails,
  // gives 0. EF BB BF 41 C3 A9 counts 2, while 41 A9 gives 0.
  for (size_t i = HasBom() ? BomLength() : 0; i < m_units.size(); ++i) {
    const char c = m_units[i];
    if (pending) {
      if (!IsTrailByte(c)) return 0;
      --pending;
    } else {
      if (IsTrailByte(c)) return 0;
      pending = TrailsOf(c);
      ++count;
    }
  }
  return pending ? 0 : count;
}

// ---- Utf16Text ----

Utf16Text::Utf16Text(const char16_t* units, size_t length) { AssignChars(units, MeasureUnits(units, length)); }

Utf16Text::Utf16Text(const CodePageText& text) { CodePageToUtf16(text, *this); }

Utf16Text::Utf16Text(const AsciiText& text) { AsciiToUtf16(text, *this); }

Utf16Text::Utf16Text(const Utf8Text& text) { Utf8ToUtf16(text, *this); }

// ---- wiping ----

void WipeNarrowText(BasicText<char>& text) noexcept { TextInternals::WipeUnits(TextInternals::Units(text)); }

void WipeWideText(BasicText<char16_t>& text) noexcept { TextInternals::WipeUnits(TextInternals::Units(text)); }

void WipeUcs4Text(BasicText<UCS4>& text) noexcept { TextInternals::WipeUnits(TextInternals::Units(text)); }

void WipeWideString(WString& text) noexcept { TextInternals::WipeUnits(text); }
