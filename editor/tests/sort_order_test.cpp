// The order of sorted list rows: digit texts first by value, then the other texts by
// _mbscmp; descending reverses; a total order (no "2" < "10" < "1a" < "2" circle).
#include "editor/sort_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "winplat/testing.h"

namespace sort_order_test {

namespace {

using winplat::testing::FreshMachine;

std::vector<std::string> Sorted(std::vector<std::string> texts, bool ascending) {
  std::sort(texts.begin(), texts.end(), [ascending](const std::string& a, const std::string& b) {
    return CompareSortTexts(a.c_str(), b.c_str(), ascending) < 0;
  });
  return texts;
}

TEST(SortOrder, PairsCompareAsRuled) {
  FreshMachine machine;
  struct Case {
    const char* first;
    const char* second;
    int ascending;
  } cases[] = {
      {"2", "10", -1},
      {"9", "10", -1},
      {"10", "x", -1},
      {"9", "x", -1},
      {"", "0", 0},     // empty counts as 0
      {"007", "7", 0},  // leading zeros dropped
      {"", "1", -1},
      {"99999999999999999999", "100000000000000000000", -1},  // beyond every integer type
      {"4294967296", "4294967295", 1},                        // no wrap at 2^32
      {"2147483648", "1", 1},                                 // no sign from a cut difference
      {"1a", "2", 1},                                         // a text after every number
      {"1a", "10", 1},
      {"abc", "abd", -1},
      {"B", "a", -1},  // _mbscmp keeps case
      {"x", "x", 0},
      {nullptr, "0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareSortTexts(c.first, c.second, true), c.ascending)
        << (c.first ? c.first : "(null)") << " / " << c.second;
    EXPECT_EQ(CompareSortTexts(c.second, c.first, true), -c.ascending)
        << c.second << " / " << (c.first ? c.first : "(null)");
    EXPECT_EQ(CompareSortTexts(c.first, c.second, false), -c.ascending)
        << "descending " << (c.first ? c.first : "(null)") << " / " << c.second;
  }
}

TEST(SortOrder, SortsAsTheUserExpects) {
  FreshMachine machine;
  EXPECT_EQ(Sorted({"9", "10", "2"}, true), (std::vector<std::string>{"2", "9", "10"}));
  EXPECT_EQ(Sorted({"9", "10", "x"}, true), (std::vector<std::string>{"9", "10", "x"}));
  EXPECT_EQ(Sorted({"9", "10", "x"}, false), (std::vector<std::string>{"x", "10", "9"}));
}

// Every triple of a mixed set is transitive and every pair antisymmetric, in both
// directions: std::sort may rely on it.
TEST(SortOrder, IsATotalOrder) {
  FreshMachine machine;
  const std::vector<std::string> texts = {"",  "0", "00", "1",  "01", "2",    "10",   "1a", "a1",  "a",
                                          "A", "b", "-1", " 1", "1 ", "\xE9", "\xC9", "99", "100", "x"};
  for (bool ascending : {true, false}) {
    for (const std::string& a : texts) {
      for (const std::string& b : texts) {
        const int ab = CompareSortTexts(a.c_str(), b.c_str(), ascending);
        ASSERT_TRUE(ab == -1 || ab == 0 || ab == 1);
        ASSERT_EQ(ab, -CompareSortTexts(b.c_str(), a.c_str(), ascending)) << a << " / " << b;
        for (const std::string& c : texts) {
          if (ab <= 0 && CompareSortTexts(b.c_str(), c.c_str(), ascending) <= 0) {
            ASSERT_LE(CompareSortTexts(a.c_str(), c.c_str(), ascending), 0) << a << " / " << b << " / " << c;
          }
        }
      }
    }
  }
}

TEST(SortOrder, DigitsOnly) {
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits("-1"));
  EXPECT_FALSE(IsAllDigits(" 1"));
  EXPECT_FALSE(IsAllDigits("\xB2"));  // superscript two in 1252
}

TEST(SortOrder, DoubleByteTextsCompareByCharacter) {
  FreshMachine machine;
  machine.SetCodePages(932);
  // A half-width katakana byte (single) sorts before a double-byte character whose lead
  // byte is smaller.
  EXPECT_EQ(CompareSortTexts("\xDF", "\x82\x41", true), -1);
  EXPECT_EQ(CompareSortTexts("1", "\x82\x4F", true), -1) << "a full-width digit is no digit";
}

}  // namespace

}  // namespace sort_order_test
