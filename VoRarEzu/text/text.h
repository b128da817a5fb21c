// Text objects that know their encoding: text in a Windows code page, 7-bit
// ASCII, UTF-8, UTF-16 and UCS-4. Conversions between them are in
// VoRarEzu/text/text_convert.h; the scope holder that wipes them is TextWiper.
//
// Text that is not well formed in its encoding is no error: CharCount gives 0
// and Chars the empty string. Allocation failures and lengths beyond what the
// string can hold raise the standard library's exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/types.h"

typedef char32_t UCS4;
typedef std::basic_string<UCS4> Ucs4String;

// Code-page numbers of the texts. 65502 and 65501 are the system's own numbers
// for ASCII and UCS-4 and are never passed to Windows.
inline constexpr UINT kCodePageUtf16 = 1200;
inline constexpr UINT kCodePageUtf8 = 65001;
inline constexpr UINT kCodePageUcs4 = 65501;
inline constexpr UINT kCodePageAscii = 65502;

// A length of -1: up to the terminating zero (pointer forms), to the end (ranges).
inline constexpr size_t kTextAll = static_cast<size_t>(-1);

struct TextInternals;

// The plain text of one unit type (code page 0, every sequence valid, no mark),
// and the base of the encoded classes. The ten virtual operations answer for
// the object's own encoding. Copies are independent values.
template <class Unit>
class BasicText {
 public:
  typedef Unit UnitType;
  typedef std::basic_string<Unit> String;

  BasicText() = default;
  // Not virtual: owners delete a text through its own class.
  ~BasicText() = default;
  BasicText(const BasicText&) = default;
  BasicText& operator=(const BasicText&) = default;

  // Whether the units are well formed in the encoding.
  virtual bool IsValid() const { return true; }
  virtual UINT CodePage() const { return 0; }
  // Trail units that belong to the character starting at a position of this
  // object (0 outside the text).
  virtual int TrailCountAt(const Unit*) const { return 0; }
  virtual int TrailCountAtIndex(size_t) const { return 0; }
  // Whether the unit is a trail unit of a multi-unit character.
  virtual bool IsTrailAt(const Unit*) const { return false; }
  virtual bool IsTrailAtIndex(size_t) const { return false; }
  // The byte-order mark of the encoding (an empty string and 0 when none).
  virtual const Unit* Bom() const { return Empty(); }
  virtual size_t BomLength() const { return 0; }
  // Characters after the mark; 0 when not valid.
  virtual size_t CharCount() const;
  // The units after the mark; the empty string when empty or not valid.
  virtual const Unit* Chars() const;

  // The text starts with the whole byte-order mark.
  bool HasBom() const;

  // Units without the terminating zero.
  size_t Length() const { return m_units.size(); }
  // The units, always followed by a zero unit.
  const Unit* Data() const { return m_units.c_str(); }
  const String& Str() const { return m_units; }

  // String-level assignment, no conversion. A range (offset, count, -1 = to the
  // end) whose offset is beyond the source throws std::out_of_range; a range of
  // the object itself keeps only that range.
  void Assign(const BasicText& other) { m_units = other.m_units; }
  void Assign(const BasicText& other, size_t offset, size_t count = kTextAll) {
    m_units.assign(other.m_units, offset, count);
  }
  void Assign(const String& units) { m_units = units; }
  void Assign(const String& units, size_t offset, size_t count = kTextAll) { m_units.assign(units, offset, count); }
  // count units from a pointer (null with count 0 is empty).
  void AssignChars(const Unit* units, size_t count) {
    if (count)
      m_units.assign(units, count);
    else
      m_units.clear();
  }
  void AppendChars(const Unit* units, size_t count) {
    if (count) m_units.append(units, count);
  }
  void AppendChars(size_t count, Unit unit) { m_units.append(count, unit); }

 protected:
  static const Unit* Empty() {
    static const Unit empty[1] = {0};
    return empty;
  }
  // Chars and CharCount once validity is known.
  size_t CountAfterBom() const { return m_units.size() - (HasBom() ? BomLength() : 0); }
  const Unit* CharsAfterBom() const {
    return m_units.empty() ? Empty() : m_units.c_str() + (HasBom() ? BomLength() : 0);
  }
  // Index of a position of this object, or Length() when outside it.
  size_t IndexOf(const Unit* position) const;

  String m_units;

  friend struct TextInternals;
};

class Utf16Text;
class TException;

// Narrow text in a Windows code page. The lead-byte set comes from GetCPInfo at
// construction; a page it rejects leaves the set empty (single-byte text).
// Valid when empty or when CharCount is not 0 (the text does not end inside a pair).
class CodePageText final : public BasicText<char> {
 public:
  explicit CodePageText(UINT codePage);
  // length -1: up to the terminating zero; a null pointer is empty.
  CodePageText(const char* bytes, size_t length, UINT codePage);
  // Converted into the code page; characters it lacks become the page's default.
  CodePageText(const Utf16Text& text, UINT codePage);
  CodePageText(const WString& text, UINT codePage);
  // Part of a string (length -1: to the end); a position beyond it throws std::out_of_range.
  CodePageText(const std::string& text, size_t position, size_t length, UINT codePage);
  // A copy of an exception's narrow message (VoRarEzu/exceptions.h).
  explicit CodePageText(const TException& exception);
  CodePageText(const CodePageText&) = default;
  CodePageText& operator=(const CodePageText&) = default;

  bool IsValid() const override { return m_units.empty() || CharCount() != 0; }
  UINT CodePage() const override { return m_codePage; }
  // 1 when the byte is a lead byte that begins a character, else 0 (also at or past the end).
  int TrailCountAt(const char* position) const override { return TrailCountAtIndex(IndexOf(position)); }
  int TrailCountAtIndex(size_t index) const override;
  bool IsTrailAt(const char* position) const override { return IsTrailAtIndex(IndexOf(position)); }
  bool IsTrailAtIndex(size_t index) const override;
  // Characters; 0 when the text ends inside a double-byte pair.
  size_t CharCount() const override;

  UINT GetCodePage() const { return m_codePage; }
  // Every byte value that starts a double-byte character, in rising order.
  const std::string& LeadBytes() const { return m_leadBytes; }

 private:
  void InitLeadBytes();
  bool IsLeadByte(char byte) const { return m_leadBytes.find(byte) != std::string::npos; }

  UINT m_codePage;
  std::string m_leadBytes;
};

// 7-bit text (code page 65502): valid when every byte is below 0x80.
class AsciiText final : public BasicText<char> {
 public:
  AsciiText() = default;
  AsciiText(const char* bytes, size_t length = kTextAll);
  // The bytes of any narrow text, unconverted.
  AsciiText(const BasicText<char>& text) { Assign(text); }
  AsciiText(const AsciiText&) = default;
  AsciiText& operator=(const AsciiText&) = default;
  AsciiText(const std::string& text, size_t position, size_t length = kTextAll) { Assign(text, position, length); }

  bool IsValid() const override;
  UINT CodePage() const override { return kCodePageAscii; }
};

// UTF-8 text (code page 65001), mark EF BB BF. Valid when empty or when it
// counts characters: every lead byte is followed by exactly its trail bytes
// (the six-byte forms and the leads 0xFE and 0xFF included).
class Utf8Text final : public BasicText<char> {
 public:
  Utf8Text() = default;
  Utf8Text(const char* bytes, size_t length = kTextAll);
  // The bytes of any narrow text, unconverted.
  Utf8Text(const BasicText<char>& text) { Assign(text); }
  Utf8Text(const Utf8Text&) = default;
  Utf8Text& operator=(const Utf8Text&) = default;
  // Converted.
  explicit Utf8Text(const Utf16Text& text);
  explicit Utf8Text(const WString& text);

  bool IsValid() const override { return m_units.empty() || CharCount() != 0; }
  UINT CodePage() const override { return kCodePageUtf8; }
  // Bytes below 0xC0 give 0, others their leading one bits minus one.
  int TrailCountAt(const char* position) const override;
  // Checked: an index at or past the end throws std::out_of_range.
  int TrailCountAtIndex(size_t index) const override { return TrailsOf(m_units.at(index)); }
  bool IsTrailAt(const char* position) const override;
  bool IsTrailAtIndex(size_t index) const override { return IsTrailByte(m_units.at(index)); }
  const char* Bom() const override { return "\xEF\xBB\xBF"; }
  size_t BomLength() const override { return 3; }
  size_t CharCount() const override;

  static int TrailsOf(char byte);
  static bool IsTrailByte(char byte) {
    unsigned char b = static_cast<unsigned char>(byte);
    return b >= 0x80 && b <= 0xBF;
  }
};

// UTF-16 text (code page 1200), mark U+FEFF; every unit counts as one
// character (surrogates are not paired).
class Utf16Text final : public BasicText<char16_t> {
 public:
  Utf16Text() = default;
  // length -1: up to the terminating zero; a null pointer is empty.
  Utf16Text(const char16_t* units, size_t length = kTextAll);
  // The units of any wide text.
  Utf16Text(const BasicText<char16_t>& text) { Assign(text); }
  Utf16Text(const Utf16Text&) = default;
  Utf16Text& operator=(const Utf16Text&) = default;
  // Part of a string (count -1: to the end); a position beyond it throws std::out_of_range.
  Utf16Text(const WString& text, size_t position = 0, size_t count = kTextAll) { Assign(text, position, count); }
  // Converted: from the text's code page; from ASCII; from UTF-8 (characters
  // above U+FFFF become '?').
  explicit Utf16Text(const CodePageText& text);
  explicit Utf16Text(const AsciiText& text);
  explicit Utf16Text(const Utf8Text& text);
  // A copy of an exception's wide message (VoRarEzu/exceptions.h).
  explicit Utf16Text(const TException& exception);

  UINT CodePage() const override { return kCodePageUtf16; }
  const char16_t* Bom() const override { return u"\uFEFF"; }
  size_t BomLength() const override { return 1; }
};

// UCS-4 text (the system's code page 65501), mark 0x0000FEFF.
class Ucs4Text final : public BasicText<UCS4> {
 public:
  Ucs4Text() = default;

  UINT CodePage() const override { return kCodePageUcs4; }
  const UCS4* Bom() const override { return U"\uFEFF"; }
  size_t BomLength() const override { return 1; }
};

// Set every unit to 0, last to first, keeping the length; only this object's
// units change. Never fail.
void WipeNarrowText(BasicText<char>& text) noexcept;
void WipeWideText(BasicText<char16_t>& text) noexcept;
void WipeUcs4Text(BasicText<UCS4>& text) noexcept;
void WipeWideString(WString& text) noexcept;

// The bytes become the text's units, unconverted.
inline void TextAssignBytes(BasicText<char>& text, const char* bytes, size_t length) {
  text.AssignChars(bytes, length);
}

// ---- template members ----

template <class Unit>
bool BasicText<Unit>::HasBom() const {
  const size_t n = BomLength();
  return n != 0 && m_units.size() >= n && m_units.compare(0, n, Bom(), n) == 0;
}

template <class Unit>
size_t BasicText<Unit>::CharCount() const {
  return IsValid() ? CountAfterBom() : 0;
}

template <class Unit>
const Unit* BasicText<Unit>::Chars() const {
  return IsValid() ? CharsAfterBom() : Empty();
}

template <class Unit>
size_t BasicText<Unit>::IndexOf(const Unit* position) const {
  const auto p = reinterpret_cast<uintptr_t>(position);
  const auto first = reinterpret_cast<uintptr_t>(m_units.data());
  if (p < first || p >= first + m_units.size() * sizeof(Unit)) return m_units.size();
  return (p - first) / sizeof(Unit);
}
