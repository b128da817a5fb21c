/*
 * Tests conversions between UTF-8, UTF-16, UCS-4, ASCII, code-page texts and raw wide strings.
 * Byte results are compared as lowercase hex through Hex, and code units as spaced uppercase hex
 * through Units. The cases cover default characters for code points a target cannot hold and empty
 * results for invalid input. They also cover conversion by code page number into several
 * destination types and allocation failures forced by NoCrtFailAllocations. The last cases check
 * the helpers that copy and byte-swap UTF-16 units. Each TextConvert test holds a FreshMachine for
 * its whole run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/text/text_convert.h"
#include "testing/hex.h"
#include "winplat/testing.h"

namespace text_convert_test {

namespace {

using winplat::testing::FreshMachine;

using qtest::Hex;

// Each unit is printed as uppercase hex of at least four digits, separated by single spaces. So
// 0x1F600 gives "1F600", and an empty input gives an empty string.
template <class String>
std::string Units(const String& units) {
  std::string out;
  char buf[16];
  for (auto u : units) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%04X" : " %04X", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}

// Builds the Ucs4Text source the conversions take, using Assign.
Ucs4Text Ucs4(const Ucs4String& units) {
  Ucs4Text text;
  text.Assign(units);
  return text;
}

class TextConvert : public ::testing::Test {
 protected:
  FreshMachine machine;
};

TEST_F(TextConvert, Ucs4ToUtf8Vectors) {
  struct Case {
    UCS4 unit;
    const char* defaultChar;
    std::string expected;
  };
  const Case cases[] = {
      {0x41, nullptr, "41"},
      {0xE9, nullptr, "c3a9"},
      {0x20AC, nullptr, "e282ac"},
      {0xD800, nullptr, "eda080"},  // surrogates encode like any value
      {0xFEFF, nullptr, "efbbbf"},
      {0x10000, nullptr, "f0908080"},
      {0x200000, nullptr, "f888808080"},
      {0x7FFFFFFF, nullptr, "fdbfbfbfbfbf"},
      {0x80000000, nullptr, "3f"},
      {0xFFFFFFFF, "*", "2a"},
  };
  // Values up to 0x7FFFFFFF are encoded, with 5- and 6-byte forms past 0x1FFFFF and surrogates
  // encoded like any other value. Larger values become the default character, or '?' (3f) when
  // none is given.
  for (const Case& c : cases) {
    Utf8Text out;
    Ucs4ToUtf8(Ucs4(Ucs4String(1, c.unit)), out, c.defaultChar);
    EXPECT_EQ(Hex(out.Str()), c.expected) << std::hex << static_cast<uint32_t>(c.unit);
  }
}

TEST_F(TextConvert, Utf8ToUcs4KeepsTheLow32Bits) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"A\xC3\xA9\xE2\x82\xAC", "0041 00E9 20AC"},      {"\xF0\x9F\x98\x80", "1F600"},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", "7FFFFFFF"},         {"\xC0\x80", "0000"},  // overlong forms are taken as they come
      {"\xFE\x84\x80\x80\x80\x80\x81", "0001"},         {"\xFF\x81\x80\x80\x80\x80\x80\x82", "0002"},
      {"\xFF\xBF\xBF\xBF\xBF\xBF\xBF\xBF", "FFFFFFFF"}, {"\xC3", ""},  // not valid: empty
  };
  // Overlong forms and 7- and 8-byte sequences led by 0xFE or 0xFF are decoded, keeping the low 32
  // bits. A truncated sequence empties the result instead of giving a partial one.
  for (const Case& c : cases) {
    Ucs4Text out;
    Utf8ToUcs4(Utf8Text(c.bytes.data(), c.bytes.size()), out);
    EXPECT_EQ(Units(out.Str()), c.expected) << Hex(c.bytes);
  }
}

TEST_F(TextConvert, Utf8ToOtherClasses) {
  struct Case {
    std::string bytes;
    std::string utf16;
    std::string ascii;
    std::string ansi;
  };
  const Case cases[] = {
      {"\xF0\x9F\x98\x80", "003F", "3f", "3f"},
      {"\xEF\xBB\xBF"
       "A",
       "FEFF 0041", "3f41", "3f41"},
      {"\xC3\xA9", "00E9", "3f", "e9"},
      {"\xE2\x82\xAC\xE4\xB8\x80", "20AC 4E00", "3f3f", "803f"},
      {"\xC3", "", "", ""},
      {"\x80", "", "", ""},
  };
  // UTF-16 gets '?' for a code point past U+FFFF instead of a surrogate pair, and a leading U+FEFF
  // is kept. ASCII gets '?' for every non-ASCII character. Invalid input empties every
  // destination.
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    const Utf8Text source(c.bytes.data(), c.bytes.size());
    Utf16Text utf16;
    Utf8ToUtf16(source, utf16);
    EXPECT_EQ(Units(utf16.Str()), c.utf16);
    AsciiText ascii;
    Utf8ToAscii(source, ascii);
    EXPECT_EQ(Hex(ascii.Str()), c.ascii);
    CodePageText ansi(1252);
    Utf8ToCodePage(source, ansi);
    EXPECT_EQ(Hex(ansi.Str()), c.ansi);
    Ucs4Text ucs4;
    Utf8ToUcs4(source, ucs4);
    EXPECT_EQ(ucs4.Length() == 0, c.utf16.empty());
    WString raw = u"old";
    // raw starts as "old" to show that conversion replaces its contents rather than appending.
    Utf8ToWide(source, raw);
    EXPECT_EQ(Units(raw), c.utf16);
  }
}

TEST_F(TextConvert, DefaultCharacters) {
  // The default byte is widened as a signed value.
  Utf16Text utf16;
  // As a char, '\x80' is -128, so the unit written for U+1F600 is 0xFF80.
  Ucs4ToUtf16(Ucs4(U"A\U0001F600"), utf16, "\x80");
  EXPECT_EQ(Units(utf16.Str()), "0041 FF80");
  WString raw;
  Ucs4ToWide(Ucs4(U"\U0001F600"), raw, "#");
  EXPECT_EQ(raw, u"#");

  AsciiText ascii;
  Ucs4ToAscii(Ucs4(U"a\u00E9\U0001F600"), ascii, "_");
  EXPECT_EQ(ascii.Str(), "a__");
  Utf16ToAscii(Utf16Text(u"\u00E9x"), ascii, "*");
  EXPECT_EQ(ascii.Str(), "*x");

  CodePageText ansi(1252);
  // The result is the byte count, 2. Without a default, U+4E00 becomes '?' (3f); with "*" it
  // becomes 2a.
  EXPECT_EQ(Utf16ToCodePage(Utf16Text(u"\u20AC\u4E00"), ansi), 2);
  EXPECT_EQ(Hex(ansi.Str()), "803f");
  EXPECT_EQ(Utf16ToCodePage(Utf16Text(u"\u20AC\u4E00"), ansi, "*"), 2);
  EXPECT_EQ(Hex(ansi.Str()), "802a");
  Ucs4ToCodePage(Ucs4(U"\U0001F600\u4E00"), ansi, "~");
  EXPECT_EQ(ansi.Str(), "~~");

  // UTF-8 takes no default character: the call would refuse one.
  CodePageText utf8(65001);
  // The "*" is ignored, and the three UTF-8 bytes are written and counted.
  EXPECT_EQ(Utf16ToCodePage(Utf16Text(u"\u4E00"), utf8, "*"), 3);
  EXPECT_EQ(Hex(utf8.Str()), "e4b880");
}

TEST_F(TextConvert, CodePageTexts) {
  // In page 1252 the three bytes read as U+00E9, 't' and U+20AC. Toward ASCII the two non-ASCII
  // characters become '?'.
  const CodePageText ansi("\xE9t\x80", 3, 1252);
  Utf8Text utf8;
  CodePageToUtf8(ansi, utf8);
  EXPECT_EQ(Hex(utf8.Str()), "c3a974e282ac");
  AsciiText ascii;
  CodePageToAscii(ansi, ascii);
  EXPECT_EQ(ascii.Str(), "?t?");
  Ucs4Text ucs4;
  CodePageToUcs4(ansi, ucs4);
  EXPECT_EQ(Units(ucs4.Str()), "00E9 0074 20AC");
  WString raw;
  // The result counts the units written.
  EXPECT_EQ(CodePageToWide(ansi, raw), 3);
  EXPECT_EQ(raw, u"\u00E9t\u20AC");

  const CodePageText sjis(
      "\x82\xA0"
      "A",
      3, 932);
  // Constructing a Utf16Text from a CodePageText converts through its page: the two-byte character
  // gives U+3042.
  EXPECT_EQ(Units(Utf16Text(sjis).Str()), "3042 0041");
  CodePageText target(1252);
  // U+3042 has no byte in page 1252, so "*" stands in for it while 'A' passes through.
  CodePageToCodePage(sjis, target, "*");
  EXPECT_EQ(target.Str(), "*A");
  CodePageText same("\xE9", 1, 1252);
  // The source may be the destination; the byte must survive.
  CodePageToCodePage(same, same);
  EXPECT_EQ(Hex(same.Str()), "e9");

  // A cut pair: conversions that check validity give nothing; the system call gives U+FFFD.
  const CodePageText cut("A\x81", 2, 932);
  CodePageToUtf8(cut, utf8);
  EXPECT_EQ(utf8.Length(), 0u);
  CodePageToUcs4(cut, ucs4);
  EXPECT_EQ(ucs4.Length(), 0u);
  Utf16Text utf16;
  // The result 2 counts the 'A' and the replacement unit.
  EXPECT_EQ(CodePageToUtf16(cut, utf16), 2);
  EXPECT_EQ(Units(utf16.Str()), "0041 FFFD");

  // An empty source or a page the system rejects: the call's result, empty destination.
  EXPECT_EQ(CodePageToUtf16(CodePageText(1252), utf16), 0);
  EXPECT_EQ(utf16.Length(), 0u);
  CodePageText ucs4Page(65501);
  EXPECT_EQ(Utf16ToCodePage(Utf16Text(u"x"), ucs4Page), 0);
  EXPECT_EQ(ucs4Page.Length(), 0u);

  AsciiToCodePage(AsciiText("ok"), target);
  EXPECT_EQ(target.Str(), "ok");
}

TEST_F(TextConvert, AsciiSources) {
  Utf8Text utf8;
  // The explicit length 5 includes the zero byte, yet the output stops before it.
  AsciiToUtf8(AsciiText("ab\0cd", 5), utf8);
  EXPECT_EQ(utf8.Str(), "ab");  // up to the first zero byte
  // Any byte above 0x7F empties the whole result, here and in the wide form below.
  AsciiToUtf8(AsciiText("a\x80"), utf8);
  EXPECT_EQ(utf8.Length(), 0u);
  Utf16Text utf16;
  AsciiToUtf16(AsciiText("hi"), utf16);
  EXPECT_EQ(utf16.Str(), u"hi");
  Ucs4Text ucs4;
  AsciiToUcs4(AsciiText("hi"), ucs4);
  EXPECT_EQ(ucs4.Str(), U"hi");
  WString raw;
  AsciiToWide(AsciiText("\xFF"), raw);
  EXPECT_EQ(raw, u"");
}

TEST_F(TextConvert, Utf16SourcesPairNothing) {
  Utf8Text utf8;
  // UTF-16 is taken unit by unit. A surrogate pair gives two 3-byte sequences, and toward UCS-4
  // two separate surrogate values, never one combined code point.
  Utf16ToUtf8(Utf16Text(u"\U0001F600"), utf8);
  EXPECT_EQ(Hex(utf8.Str()), "eda0bdedb880");
  WideToUtf8(WString(u"\uFEFFa"), utf8);
  EXPECT_EQ(Hex(utf8.Str()), "efbbbf61");
  Ucs4Text ucs4;
  WideToUcs4(u"\U0001F600", ucs4);
  EXPECT_EQ(Units(ucs4.Str()), "D83D DE00");
  AsciiText ascii;
  WideToAscii(u"\u00E9!", ascii);
  EXPECT_EQ(ascii.Str(), "?!");
  CodePageText ansi(1252);
  EXPECT_EQ(WideToCodePage(u"\u00E9", ansi), 1);
  EXPECT_EQ(Hex(ansi.Str()), "e9");
  // The constructors convert from wide sources the same way the functions do.
  EXPECT_EQ(Hex(CodePageText(WString(u"\u00E9"), 1252).Str()), "e9");
  EXPECT_EQ(Hex(Utf8Text(Utf16Text(u"\u00E9")).Str()), "c3a9");
}

TEST_F(TextConvert, DestinationIsWipedBeforeRefilling) {
  Utf8Text destination("a-long-secret-that-is-not-short");
  const size_t oldLength = destination.Length();
  // The old text has 31 bytes. All of indices 1 to 30 must read zero, so its contents are wiped,
  // not merely cut by a terminator.
  Ucs4ToUtf8(Ucs4(U"x"), destination);
  ASSERT_EQ(destination.Str(), "x");
  // The storage was reused: what lay past the new text is zero now.
  for (size_t i = 1; i < oldLength; ++i) EXPECT_EQ(destination.Data()[i], '\0') << i;
}

TEST_F(TextConvert, ByCodePageNumber) {
  struct Case {
    std::string bytes;
    UINT codePage;
    std::string units;
  };
  const Case cases[] = {
      {"\xC3\xA9", 65001, "00E9"}, {"\xF0\x9F\x98\x80", 65001, "003F"}, {"A\x80", 65502, ""},
      {"AB", 65502, "0041 0042"},  {"\xE9\x80", 1252, "00E9 20AC"},     {"\x82\xA0", 932, "3042"},
      {"\x82\xA0", 12345, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes) + " in " + std::to_string(c.codePage));
    // Destinations start as "old", so an empty expectation proves they were cleared.
    Utf16Text text(u"old");
    BytesToUtf16(StrRef(c.bytes), text, c.codePage);
    EXPECT_EQ(Units(text.Str()), c.units);
    WString raw = u"old";
    BytesToWide(StrRef(c.bytes), raw, c.codePage);
    EXPECT_EQ(Units(raw), c.units);
  }

  struct Back {
    WString units;
    UINT codePage;
    std::string bytes;
  };
  const Back backs[] = {
      {u"\u00E9", 65001, "c3a9"}, {u"\u00E9A", 65502, "3f41"}, {u"\u20AC\u4E00", 1252, "803f"},
      {u"\u3042", 932, "82a0"},   {u"x", 65501, ""},
  };
  // Each expected byte string is checked in four destination kinds. The NoCrtString and datavect
  // forms return 0 on success, and page 65501 leaves every destination empty.
  for (const Back& b : backs) {
    SCOPED_TRACE(b.bytes);
    std::string standard = "old";
    Utf16ToBytes(Utf16Text(b.units), standard, b.codePage);
    EXPECT_EQ(Hex(standard), b.bytes);
    WideToBytes(b.units, standard, b.codePage);
    EXPECT_EQ(Hex(standard), b.bytes);
    NoCrtString string("old");
    EXPECT_EQ(Utf16ToBytes(Utf16Text(b.units), string, b.codePage), 0u);
    EXPECT_EQ(Hex(std::string(string.c_str())), b.bytes);
    datavect<unsigned char> vector;
    EXPECT_EQ(WideToBytes(b.units, vector, b.codePage), 0u);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(vector.data()), vector.Size())), b.bytes);
  }
}

TEST_F(TextConvert, FirstUncarriedChar) {
  const struct {
    WString text;
    UINT codePage;
    size_t index;
  } cases[] = {
      {u"m\u00FCller.example", 65502, 1},
      {u"m\u00FCller.example", 1252, WString::npos},
      {u"m\u00FCller.example", 65001, WString::npos},
      {u"\u20AC \u4E00", 1252, 2},
      {u"\u3042\u00E9", 932, 1},
      {u"plain", 65502, WString::npos},
      {u"", 65502, WString::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Units(c.text) + " in " + std::to_string(c.codePage));
    // The result is the index of the first unit the page cannot carry, or npos when all fit or the
    // text is empty. Examples: 'ü' at index 1 under 65502, and U+4E00 at index 2 under 1252.
    EXPECT_EQ(FirstUncarriedChar(c.text, c.codePage), c.index);
  }
}

TEST_F(TextConvert, ByteDestinationsReportAllocationFailure) {
  NoCrtString string;
  NoCrtFailAllocations(1);
  // The failed allocation's size, 4, comes back as the result and is also left in af_.
  EXPECT_EQ(Utf16ToBytes(Utf16Text(u"abc"), string, 65001), 4u);
  NoCrtFailAllocations(0);
  EXPECT_EQ(string.af_, 4u);
  // Emptied first, so a failed string takes the next conversion.
  EXPECT_EQ(Utf16ToBytes(Utf16Text(u"abc"), string, 65001), 0u);
  EXPECT_STREQ(string.c_str(), "abc");

  datavect<unsigned char> vector;
  NoCrtFailAllocations(1);
  EXPECT_EQ(WideToBytes(u"abc", vector, 1252), 6u);  // Assign reserves twice the count
  NoCrtFailAllocations(0);
}

TEST_F(TextConvert, ConvenienceForms) {
  EXPECT_EQ(MakeUtf16Text(AsciiText("ab")).Str(), u"ab");
  EXPECT_EQ(MakeUtf16Text(Utf8Text("\xC3\xA9")).Str(), u"\u00E9");
  EXPECT_EQ(MakeUtf16Text(CodePageText("\xE9", 1, 1252)).Str(), u"\u00E9");
  EXPECT_EQ(MakeUtf16Text(WString(u"w")).Str(), u"w");
  EXPECT_EQ(MakeUtf8Text(Utf16Text(u"\u00E9")).Str(), "\xC3\xA9");
  EXPECT_EQ(MakeUtf8Text(WString(u"\u20AC")).Str(), "\xE2\x82\xAC");
  EXPECT_EQ(WideToUtf8(WString(u"a\u00E9")), "a\xC3\xA9");
  EXPECT_EQ(Utf8ToWide(std::string("a\xC3\xA9")), u"a\u00E9");
  // Invalid UTF-8 gives an empty string, not an error.
  EXPECT_EQ(Utf8ToWide(std::string("\xC3")), u"");
}

TEST_F(TextConvert, WideUnitHelpers) {
  Utf16Text text(u"abc");
  CopyWideUnits(text, Utf16Text(u"xy"));
  EXPECT_EQ(text.Str(), u"xy");
  // Copying or appending a text onto itself works; the append doubles "xyz" to "xyzxyz".
  CopyWideUnits(text, text);
  EXPECT_EQ(text.Str(), u"xy");
  AppendWideUnits(text, Utf16Text(u"z"));
  EXPECT_EQ(text.Str(), u"xyz");
  AppendWideUnits(text, text);
  EXPECT_EQ(text.Str(), u"xyzxyz");
  // The range is start inclusive and end exclusive, so [1, 3) of "xyzxyz" gives "yz", even with
  // the text as its own source.
  CopyWideUnitsRange(text, text, 1, 3);
  EXPECT_EQ(text.Str(), u"yz");
  Utf16Text other;
  CopyWideUnitsRange(other, Utf16Text(u"0123"), 2, 4);
  EXPECT_EQ(other.Str(), u"23");
  // text is now "yz", length 2. An end of 5 past the length, or a start after the end, throws
  // out_of_range.
  EXPECT_THROW(CopyWideUnitsRange(other, text, 1, 5), std::out_of_range);
  EXPECT_THROW(CopyWideUnitsRange(other, text, 2, 1), std::out_of_range);

  Utf16Text swapped(u"\u0102\uFEFF");
  // The two bytes of each unit swap: 0x0102 becomes 0x0201, and 0xFEFF becomes 0xFFFE.
  SwapUtf16Bytes(swapped);
  EXPECT_EQ(Units(swapped.Str()), "0201 FFFE");
  WString raw = u"\u1234";
  SwapUtf16Bytes(raw);
  EXPECT_EQ(Units(raw), "3412");
  WCHAR buffer[] = u"\u00FF\u0100";
  SwapUtf16Bytes(buffer);
  EXPECT_EQ(Units(WString(buffer, 2)), "FF00 0001");
  // A null buffer pointer is accepted.
  SwapUtf16Bytes(static_cast<WCHAR*>(nullptr));
}

}  // namespace

}  // namespace text_convert_test
