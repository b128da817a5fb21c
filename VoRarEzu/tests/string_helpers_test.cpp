/*
 * Tests the text helpers. Trimming drops only space, tab, CR and LF. Splitting keeps every empty
 * part. Lowercasing changes ASCII capitals alone. Replacement scans left to right past each
 * inserted text. A check tests that open and close tags alternate. Where both forms exist, each
 * case runs through the narrow std::string version and the wide WString version, and the two must
 * agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoRarEzu/text/string_helpers.h"

namespace string_helpers_test {

namespace {

TEST(Trimming, TheFourWhitespaceUnits) {
  struct Case {
    WString in, left, right, both;
  } cases[] = {
      {u" a b\r\n", u"a b\r\n", u" a b", u"a b"},
      {u"\t \t ", u"", u"", u""},
      {u"", u"", u"", u""},
      {u"\u00A0x\v", u"\u00A0x\v", u"\u00A0x\v", u"\u00A0x\v"},  // only the four units count
      {u"\n\rx\ty\r\n", u"x\ty\r\n", u"\n\rx\ty", u"x\ty"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimLeft(c.in), c.left);
    EXPECT_EQ(TrimRight(c.in), c.right);
    EXPECT_EQ(TrimWhitespace(c.in), c.both);
    // The narrow forms agree wherever the text is ASCII.
    if (c.in.find_first_of(u"\u00A0\v") != WString::npos) continue;
    // Each wide unit is narrowed by truncation, which copies text exactly only when it is ASCII.
    // This is why cases with U+00A0 or \v were skipped.
    const std::string in(c.in.begin(), c.in.end());
    EXPECT_EQ(TrimLeft(in), std::string(c.left.begin(), c.left.end()));
    EXPECT_EQ(TrimRight(in), std::string(c.right.begin(), c.right.end()));
  }
  EXPECT_TRUE(StartsWithoutWhitespace(u""));
  EXPECT_TRUE(StartsWithoutWhitespace(u"a "));
  EXPECT_FALSE(StartsWithoutWhitespace(u"\ta"));
  EXPECT_TRUE(WideStringEquals(u"abc", u"abc"));
  EXPECT_FALSE(WideStringEquals(u"abc", u"ab"));
  // A null pointer compares equal to the empty string.
  EXPECT_TRUE(WideStringEquals(u"", nullptr));
  WString withNul(u"ab\0cd", 5);
  // The 5-unit string is cut at its first zero unit, leaving 2. A string without one is left
  // unchanged.
  TruncateAtNul(withNul);
  EXPECT_EQ(withNul, u"ab");
  WString plain = u"abc";
  TruncateAtNul(plain);
  EXPECT_EQ(plain, u"abc");
}

TEST(SplitText, EveryPartKeptEvenEmpty) {
  struct Case {
    std::string in;
    std::vector<std::string> parts;
  } cases[] = {
      {"", {""}}, {"a;", {"a", ""}}, {";", {"", ""}}, {"C:\\A;;C:\\B ", {"C:\\A", "", "C:\\B "}}, {"one", {"one"}},
  };
  // n separators give n + 1 parts, so ";" gives two empty parts and the empty string gives one.
  // Nothing is trimmed, as the kept trailing space shows.
  for (const Case& c : cases) EXPECT_EQ(SplitText(c.in, ';'), c.parts) << c.in;
}

TEST(LowerCase, OnlyAsciiCapitals) {
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    // Only 'A' to 'Z' gain 0x20. Every other byte value, high bytes included, maps to itself.
    const char expected = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : byte;
    EXPECT_EQ(ToLowerChar(byte), expected) << c;
  }
  EXPECT_EQ(ToLowerCopy("AbC-\xC4\xE4Z9"), "abc-\xC4\xE4z9");
}

TEST(ReplaceAll, LeftToRightNeverRescanningTheReplacement) {
  struct Case {
    std::string text, from, to, result;
    bool changed;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa", true}, {"aaa", "a", "a", "aaa", false},  {"abc", "", "x", "abc", false},
      {"", "a", "b", "", false},          {"abcabc", "bc", "", "aa", true}, {"abc", "x", "y", "abc", false},
      {"aaaa", "aa", "a", "aa", true},
  };
  // After a match the scan resumes past the inserted text. So "a"→"aa" on "aaa" gives 6 a's, and
  // "aa"→"a" on "aaaa" gives "aa". An empty pattern, no match, or an identical replacement each
  // return false.
  for (const Case& c : cases) {
    std::string narrow = c.text;
    EXPECT_EQ(ReplaceAll(narrow, c.from, c.to), c.changed) << c.text;
    EXPECT_EQ(narrow, c.result);
    WString wide(c.text.begin(), c.text.end());
    EXPECT_EQ(ReplaceAll(wide, WString(c.from.begin(), c.from.end()), WString(c.to.begin(), c.to.end())), c.changed);
    EXPECT_EQ(wide, WString(c.result.begin(), c.result.end()));
  }
}

TEST(MatchSeparated, TagsPairUp) {
  struct Case {
    std::string text, open, close;
    bool match;
  } cases[] = {
      {"x[B]y[/B]z", "[B]", "[/B]", true},
      {"[B][B]y[/B]", "[B]", "[/B]", false},
      {"[/B]y[B]", "[B]", "[/B]", false},
      {"[B]y", "[B]", "[/B]", false},
      {"plain", "[B]", "[/B]", true},
      {"[B]a[/B][B]b[/B]", "[B]", "[/B]", true},
      {"y[/B]", "[B]", "[/B]", false},
      {"anything", "", "", true},
      {"[B]", "[B]", "", false},
      {"[B]x[B]", "[B]", "[B]", false},
      {"[B]a[/B]b[/B]", "[B]", "[/B]", false},
  };
  // Each open must be closed before the next open. A close first, a nested open, an unclosed open,
  // or a stray close fails. With both tags empty anything matches, while an open with an empty
  // close fails.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchSeparated(c.text, c.open, c.close), c.match) << c.text;
    const WString text(c.text.begin(), c.text.end()), open(c.open.begin(), c.open.end()),
        close(c.close.begin(), c.close.end());
    EXPECT_EQ(MatchSeparated(text, open, close), c.match) << c.text;
  }
}

}  // namespace

}  // namespace string_helpers_test
