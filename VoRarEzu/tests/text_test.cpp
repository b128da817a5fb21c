/*
 * Tests the text classes: code-page, ASCII, UTF-8, UTF-16 and UCS-4 texts and their plain
 * BasicText bases. They cover how each class judges validity, counts characters and finds a
 * byte-order mark, and the code page and mark length each class reports. Further tests cover lead
 * and trail queries, constructors and assign helpers that copy raw units without converting, the
 * wipe helpers with TextWiper, and the StrRef and WideStrRef views. Most tests collect observed
 * and expected values in a case table and compare them in one loop that names each failing case.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/text/str_ref.h"
#include "VoRarEzu/text/text.h"
#include "VoRarEzu/text/text_wiper.h"
#include "winplat/testing.h"

namespace text_test {

namespace {

using winplat::testing::FreshMachine;

// What a text object answers, in one comparable line.
template <class Unit>
std::string Observe(const BasicText<Unit>& text) {
  std::string chars;
  // Walks Chars() up to its first zero unit, so it relies on a terminated buffer. Each unit is
  // cast to the unsigned type of its own width before widening, so the byte 0x82 prints as 130 and
  // not as a negative number.
  for (const Unit* p = text.Chars(); *p; ++p)
    chars += std::to_string(static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(*p))) + " ";
  // Lists validity, the count, ", mark" only when a mark was found, then the units. In every
  // invalid case of the table below this reads "count 0" and shows no units.
  return std::string(text.IsValid() ? "valid" : "invalid") + ", count " + std::to_string(text.CharCount()) +
         (text.HasBom() ? ", mark" : "") + ", chars " + chars;
}

// Each test gets its own FreshMachine; the wiper test uses it to change the machine's code pages
// partway through.
class Text : public ::testing::Test {
 protected:
  FreshMachine machine;
};

TEST_F(Text, ValidityCountsAndMarks) {
  // The observed line is computed while the table is built; the loop below only compares strings.
  struct Case {
    const char* name;
    std::string observed;
    std::string expected;
  };
  // In these expectations a double-byte pair counts as one character but shows as two units. A
  // UTF-8 lead byte is judged by its high bits all the way up to 0xFF, so 0xFC takes five trail
  // bytes and 0xFF seven, while 0xFE with only five trails is cut short. A mark is removed from
  // the characters and reported on its own; a mark alone is invalid but still reported.
  const Case cases[] = {
      {"932 ending in a lead byte", Observe(CodePageText("\x82\xA0\x81", 3, 932)), "invalid, count 0, chars "},
      {"932 pair and a letter",
       Observe(CodePageText("\x82\xA0"
                            "A",
                            3, 932)),
       "valid, count 2, chars 130 160 65 "},
      {"1252 high bytes", Observe(CodePageText("\x81\xFF", 2, 1252)), "valid, count 2, chars 129 255 "},
      {"empty code page text", Observe(CodePageText(932)), "valid, count 0, chars "},
      {"unknown page is single-byte", Observe(CodePageText("\x81", 1, 65502)), "valid, count 1, chars 129 "},
      {"UTF-8 mark and A",
       Observe(Utf8Text("\xEF\xBB\xBF"
                        "A")),
       "valid, count 1, mark, chars 65 "},
      {"UTF-8 mark alone", Observe(Utf8Text("\xEF\xBB\xBF")), "invalid, count 0, mark, chars "},
      {"UTF-8 cut lead", Observe(Utf8Text("\xC3")), "invalid, count 0, chars "},
      {"UTF-8 stray trail",
       Observe(Utf8Text("\x80"
                        "A")),
       "invalid, count 0, chars "},
      {"UTF-8 A and e-acute", Observe(Utf8Text("A\xC3\xA9")), "valid, count 2, chars 65 195 169 "},
      {"UTF-8 six-byte form", Observe(Utf8Text("\xFC\x80\x80\x80\x80\x80")),
       "valid, count 1, chars 252 128 128 128 128 128 "},
      {"UTF-8 lead FF", Observe(Utf8Text("\xFF\x80\x80\x80\x80\x80\x80\x80")),
       "valid, count 1, chars 255 128 128 128 128 128 128 128 "},
      {"UTF-8 lead FE short", Observe(Utf8Text("\xFE\x80\x80\x80\x80\x80")), "invalid, count 0, chars "},
      {"empty UTF-8", Observe(Utf8Text()), "valid, count 0, chars "},
      {"UTF-16 without mark", Observe(Utf16Text(u"\u00FF\u0041")), "valid, count 2, chars 255 65 "},
      {"UTF-16 with mark", Observe(Utf16Text(u"\uFEFF\u0041")), "valid, count 1, mark, chars 65 "},
      {"ASCII with 0x80", Observe(AsciiText("ab\x80")), "invalid, count 0, chars "},
      {"ASCII", Observe(AsciiText("ab")), "valid, count 2, chars 97 98 "},
      {"plain narrow keeps a mark", Observe(BasicText<char>(Utf8Text("\xEF\xBB\xBF"))),
       "valid, count 3, chars 239 187 191 "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.observed, c.expected) << c.name;
}

TEST_F(Text, CodePagesAndMarksPerClass) {
  Ucs4Text ucs4;
  // The count of 2 copies the mark and the 'A'; the mark is then recognised, as the checks after
  // the table show.
  ucs4.AssignChars(U"\uFEFFA", 2);
  struct Case {
    const char* name;
    UINT codePage;
    size_t bomLength;
    UINT expectedPage;
    size_t expectedBomLength;
  };
  // Plain BasicText instantiations report page 0 and no mark. The specific classes report their
  // page and a mark length in their own units: three bytes for UTF-8 and one unit each for UTF-16
  // and UCS-4.
  const Case cases[] = {
      {"plain narrow", BasicText<char>().CodePage(), BasicText<char>().BomLength(), 0, 0},
      {"code page", CodePageText(932).CodePage(), CodePageText(932).BomLength(), 932, 0},
      {"ASCII", AsciiText().CodePage(), AsciiText().BomLength(), 65502, 0},
      {"UTF-8", Utf8Text().CodePage(), Utf8Text().BomLength(), 65001, 3},
      {"plain wide", BasicText<char16_t>().CodePage(), BasicText<char16_t>().BomLength(), 0, 0},
      {"UTF-16", Utf16Text().CodePage(), Utf16Text().BomLength(), 1200, 1},
      {"plain UCS-4", BasicText<UCS4>().CodePage(), BasicText<UCS4>().BomLength(), 0, 0},
      {"UCS-4", ucs4.CodePage(), ucs4.BomLength(), 65501, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.codePage, c.expectedPage) << c.name;
    EXPECT_EQ(c.bomLength, c.expectedBomLength) << c.name;
  }
  EXPECT_TRUE(ucs4.HasBom());
  EXPECT_EQ(ucs4.CharCount(), 1u);
  EXPECT_EQ(*ucs4.Chars(), U'A');
  // Chars() starts after the mark, so the zero-terminated result compares equal to "A".
  EXPECT_EQ(Utf8Text("\xEF\xBB\xBF"
                     "A")
                .Chars(),
            std::string("A"));
}

TEST_F(Text, DoubleByteLeadAndTrailBytes) {
  // 81 81 is one character: the second 81 is a trail byte although it is in the lead set.
  CodePageText text(
      "\x81\x81\x81\x40"
      "A",
      5, 932);
  // Expected per index: the leads at 0 and 2 each report one trail, 1 and 3 are trails, and 'A' at
  // 4 is neither. The 0x40 at 3 counts as a trail only because it follows a lead.
  const int trailCounts[] = {1, 0, 1, 0, 0};
  const bool trails[] = {false, true, false, true, false};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text.TrailCountAtIndex(i), trailCounts[i]);
    // The pointer forms must agree with the index forms at every offset.
    EXPECT_EQ(text.TrailCountAt(text.Data() + i), trailCounts[i]);
    EXPECT_EQ(text.IsTrailAtIndex(i), trails[i]);
    EXPECT_EQ(text.IsTrailAt(text.Data() + i), trails[i]);
  }
  EXPECT_EQ(text.CharCount(), 3u);
  // At or past the end: 0 and false, no exception.
  EXPECT_EQ(text.TrailCountAtIndex(5), 0);
  EXPECT_EQ(text.TrailCountAtIndex(100), 0);
  EXPECT_FALSE(text.IsTrailAtIndex(100));
  EXPECT_EQ(text.TrailCountAt(text.Data() + 5), 0);
  EXPECT_EQ(text.LeadBytes().size(), 60u);  // 81-9F and E0-FC
  // Pages without double-byte characters have an empty lead set.
  EXPECT_TRUE(CodePageText(1252).LeadBytes().empty());
  EXPECT_TRUE(CodePageText(65001).LeadBytes().empty());
}

TEST_F(Text, Utf8TrailCountsAndCheckedIndex) {
  struct Case {
    unsigned char byte;
    int trails;
    bool isTrail;
  };
  // A lone byte's trail count comes from its high bits alone: 0xC0 and 0xDF both give 1, and 0x80
  // to 0xBF report 0 trails yet are trails themselves.
  const Case cases[] = {{0x41, 0, false}, {0x80, 0, true},  {0xBF, 0, true},  {0xC0, 1, false}, {0xDF, 1, false},
                        {0xE0, 2, false}, {0xEF, 2, false}, {0xF0, 3, false}, {0xF7, 3, false}, {0xF8, 4, false},
                        {0xFC, 5, false}, {0xFD, 5, false}, {0xFE, 6, false}, {0xFF, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    // Each byte is its own one-byte text, so index 0 is the only position checked.
    Utf8Text text(reinterpret_cast<const char*>(&c.byte), 1);
    EXPECT_EQ(text.TrailCountAtIndex(0), c.trails);
    EXPECT_EQ(text.TrailCountAt(text.Data()), c.trails);
    EXPECT_EQ(text.IsTrailAtIndex(0), c.isTrail);
    EXPECT_EQ(text.IsTrailAt(text.Data()), c.isTrail);
  }
  Utf8Text text("ab");
  // Unlike the code-page class, which answers 0 or false past the end, the UTF-8 class throws at
  // index 2 of a two-byte text.
  EXPECT_THROW(text.TrailCountAtIndex(2), std::out_of_range);
  EXPECT_THROW(text.IsTrailAtIndex(2), std::out_of_range);
}

TEST_F(Text, ConstructorsCopyBytesWithoutConverting) {
  CodePageText ansi("\xE9t\xE9", 3, 1252);
  // The bytes E9 74 E9 are kept as they are. As UTF-8, E9 asks for two trails and 0x74 is not one,
  // so the text is invalid.
  EXPECT_EQ(Utf8Text(ansi).Str(), "\xE9t\xE9");
  EXPECT_FALSE(Utf8Text(ansi).IsValid());
  EXPECT_EQ(AsciiText(ansi).Str(), "\xE9t\xE9");

  CodePageText copy(ansi);
  EXPECT_EQ(copy.GetCodePage(), 1252u);
  // kTextAll takes the string up to its terminating zero: here the two bytes of one double-byte
  // character, which the copy counts as 1.
  CodePageText dbcs("\x82\xA0", kTextAll, 932);
  CodePageText dbcsCopy(dbcs);
  EXPECT_EQ(dbcsCopy.LeadBytes(), dbcs.LeadBytes());
  EXPECT_EQ(dbcsCopy.CharCount(), 1u);

  const std::string source = "0123456789";
  // Arguments are (source, position, count, page). Position 2 with count 3 gives "234", and
  // kTextAll or an omitted count runs to the end. Position 11 lies past the 10-character string
  // and throws.
  EXPECT_EQ(CodePageText(source, 2, 3, 1252).Str(), "234");
  EXPECT_EQ(CodePageText(source, 7, kTextAll, 1252).Str(), "789");
  EXPECT_THROW(CodePageText(source, 11, 1, 1252), std::out_of_range);
  EXPECT_EQ(AsciiText(source, 8).Str(), "89");
  // A null pointer with kTextAll gives an empty text, while an explicit length of 5 keeps the
  // inner zero.
  EXPECT_EQ(CodePageText(nullptr, kTextAll, 1252).Length(), 0u);
  EXPECT_EQ(Utf8Text("ab\0cd", 5).Length(), 5u);

  const WString wide = u"abcdef";
  EXPECT_EQ(Utf16Text(wide, 1, 2).Str(), u"bc");
  EXPECT_EQ(Utf16Text(wide, 4).Str(), u"ef");
  EXPECT_EQ(Utf16Text(u"xyz").Length(), 3u);
  EXPECT_EQ(Utf16Text(nullptr).Length(), 0u);
}

TEST_F(Text, AssignmentHelpers) {
  Utf16Text text(u"abcdef");
  Utf16Text other(u"0123");
  struct Case {
    const char* name;
    WString result;
    WString expected;
  };
  std::vector<Case> cases;
  text.Assign(other, 1, 2);
  cases.push_back({"range", text.Str(), u"12"});
  text.Assign(other, 2);
  cases.push_back({"to the end", text.Str(), u"23"});
  text.Assign(WString(u"wxyz"), 1, kTextAll);
  cases.push_back({"string range", text.Str(), u"xyz"});
  // Taking a range of the text itself gives "y" from "xyz", so the range is read from the old
  // content.
  text.Assign(text, 1, 1);
  cases.push_back({"range of itself", text.Str(), u"y"});
  text.AppendChars(u"12", 2);
  // With the count first, the unit is appended that many times; with the pointer first, that many
  // units are copied.
  text.AppendChars(3, u'!');
  cases.push_back({"appended", text.Str(), u"y12!!!"});
  text.AssignChars(nullptr, 0);
  cases.push_back({"nothing", text.Str(), u""});
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  // Position 5 lies past the four units of "0123".
  EXPECT_THROW(text.Assign(other, 5, 1), std::out_of_range);

  Utf8Text narrow;
  // All three bytes are copied, including the inner zero, and a terminating zero follows at index
  // 3.
  TextAssignBytes(narrow, "a\0b", 3);
  EXPECT_EQ(narrow.Str(), std::string("a\0b", 3));
  EXPECT_EQ(narrow.Data()[3], '\0');
}

TEST_F(Text, WipingZeroesOnlyTheWipedObject) {
  Utf8Text secret("hunter2-is-a-long-password");
  // The copy is made before the wipe and must keep its text, so wiping touches only the wiped
  // object's buffer.
  Utf8Text copy(secret);
  const size_t length = secret.Length();
  WipeNarrowText(secret);
  // The wipe keeps the length and zeroes each unit: the 26 bytes become 26 zeros.
  EXPECT_EQ(secret.Str(), std::string(length, '\0'));
  EXPECT_EQ(copy.Str(), "hunter2-is-a-long-password");

  Utf16Text wide(u"12345");
  WipeWideText(wide);
  EXPECT_EQ(wide.Str(), WString(5, u'\0'));
  Ucs4Text ucs4;
  ucs4.AssignChars(U"abc", 3);
  WipeUcs4Text(ucs4);
  EXPECT_EQ(ucs4.Str(), Ucs4String(3, U'\0'));
  WString raw = u"pass";
  WipeWideString(raw);
  EXPECT_EQ(raw, WString(4, u'\0'));
}

TEST_F(Text, TextWiperWipesAndOwns) {
  Utf16Text held(u"secret");
  { TextWiper<Utf16Text> wiper(&held, true); }
  // A wiper given a pointer and true zeroes the held text when it leaves scope; the text keeps its
  // six units, all of them zero.
  EXPECT_EQ(held.Str(), WString(6, u'\0'));

  Utf8Text kept("kept");
  { TextWiper<Utf8Text> wiper(&kept, false); }
  // With false the held text is left as it was. A wiper over a null pointer must also be destroyed
  // without failing.
  EXPECT_EQ(kept.Str(), "kept");
  { TextWiper<Utf8Text> none(nullptr, true); }

  // Owned objects are freed (the leak checker sees it); a code-page text is in the ANSI page.
  machine.SetCodePages(932);
  {
    // Without a pointer the wiper creates and owns a new text. A CodePageText made this way takes
    // the machine's ANSI page, set to 932 just above, along with that page's 60 lead bytes.
    TextWiper<CodePageText> owned(true);
    EXPECT_EQ(owned->GetCodePage(), 932u);
    EXPECT_EQ(owned->LeadBytes().size(), 60u);
    owned->AssignChars("secret", 6);
  }
  {
    // A page given after the flag is used instead of the ANSI page.
    TextWiper<CodePageText> owned(false, 1252);
    EXPECT_EQ(owned->GetCodePage(), 1252u);
  }
  {
    TextWiper<AsciiText> owned(true);
    owned->AssignChars("x", 1);
  }
}

TEST_F(Text, StrRefViews) {
  const std::string standard("a\0b", 3);
  // A view of a std::string points at its data and keeps the inner zero, so its length is 3.
  StrRef fromString(standard);
  EXPECT_EQ(fromString.Ptr(), standard.data());
  EXPECT_EQ(fromString.Length(), 3u);
  EXPECT_EQ(static_cast<std::string>(fromString), standard);
  EXPECT_EQ(StrRef("abc").Length(), 3u);
  EXPECT_EQ(StrRef(static_cast<const char*>(nullptr)).Length(), 0u);
  // A null pointer with a length converts to an empty string.
  EXPECT_EQ(static_cast<std::string>(StrRef(nullptr, 5)), "");

  NoCrtString copied = StrRef("xyz", 2);
  // The conversion copies only the two units given; af_ stays 0 when the allocation succeeds.
  EXPECT_EQ(copied.af_, 0u);
  EXPECT_STREQ(copied.c_str(), "xy");
  // With an allocation set to fail, the conversion does not throw; it records the failed request
  // in af_.
  NoCrtFailAllocations(1);
  NoCrtString failed = StrRef("xyz");
  NoCrtFailAllocations(0);
  EXPECT_EQ(failed.af_, 4u);  // three characters and the terminating zero

  const WString wide = u"wide";
  WideStrRef fromWide(wide);
  EXPECT_EQ(fromWide.Ptr(), wide.data());
  EXPECT_EQ(static_cast<WString>(fromWide), wide);
  constexpr WideStrRef literal(u"name");
  // The view works in constant expressions, so a literal's length is known at compile time.
  static_assert(literal.Length() == 4);
  EXPECT_EQ(WideStrRef(static_cast<const WCHAR*>(nullptr)).Length(), 0u);
  EXPECT_EQ(static_cast<WString>(WideStrRef(u"abc", 2)), u"ab");
}

}  // namespace

}  // namespace text_test
