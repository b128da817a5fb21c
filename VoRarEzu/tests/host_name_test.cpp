/*
 * Tests text helpers through tables. These cover DNS-name validation in its narrow, length-bounded
 * and UTF-16 forms, raw byte and UTF-16 unit comparison with optional case folding, null-tolerant
 * length functions, and hex encoding checked against the basenc tool. Each validation case runs
 * through every form, so the forms must agree. The flags kDnsAllowStar, kDnsAllowPrefix and
 * kDnsAllowNonAscii each relax a rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/host_name.h"
#include "VoRarEzu/text/raw_compare.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"

namespace host_name_test {

namespace {

// Labels are joined by single dots, use only letters, digits and hyphens, and may not start or end
// with a hyphen; a name may hold at most 253 characters. kDnsAllowPrefix accepts text that could
// still grow into a valid name (a trailing hyphen or dot, or empty text), but not text already too
// long or already broken. kDnsAllowStar allows '*' only as the whole first label.
TEST(HostNames, NarrowAndWideFormsAgree) {
  struct Case {
    int flags;
    std::string name;
    bool valid;
  } cases[] = {
      {0, "host.example", true},
      {0, "a-b.c", true},
      {0, "a--b.c9", true},
      {0, "-a", false},
      {0, "a-", false},
      {0, "a..b", false},
      {0, "a.", false},
      {0, ".a", false},
      {0, "", false},
      {0, "a_b", false},
      {0, "a b", false},
      {0, std::string(253, 'a'), true},
      {0, std::string(254, 'a'), false},
      {kDnsAllowPrefix, std::string(254, 'a'), false},
      {0, "*.example", false},
      {kDnsAllowStar, "*.example", true},
      {kDnsAllowStar, "*", true},
      {kDnsAllowStar, "*a", false},
      {kDnsAllowStar, "a.*", false},
      {kDnsAllowStar, "**", false},
      {kDnsAllowPrefix, "a-", true},
      {kDnsAllowPrefix, "", true},
      {kDnsAllowPrefix, "a.", true},
      {kDnsAllowPrefix, "a..", false},
      {kDnsAllowPrefix, "-", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidDnsName(c.flags, c.name), c.valid) << c.flags << " '" << c.name << "'";
    EXPECT_EQ(IsValidDnsName(c.flags, c.name.data(), static_cast<uint32_t>(c.name.size())), c.valid) << c.name;
    // Widening char by char gives a UTF-16 copy of the same ASCII text, so all three forms see
    // identical input.
    const WString wide(c.name.begin(), c.name.end());
    EXPECT_EQ(IsValidDnsNameW(c.flags, wide.data(), static_cast<uint32_t>(wide.size())), c.valid) << c.name;
  }
}

// With kDnsAllowNonAscii, UTF-16 input must form proper surrogate pairs and UTF-8 input must be
// well formed; without the flag, either form fails.
TEST(HostNames, CharactersAboveAscii) {
  const WString cyrillic = u"\u043F\u0440\u0438\u043C\u0435\u0440.example";
  const std::string utf8 = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.example";
  struct Case {
    int flags;
    WString wide;
    bool valid;
  } wide[] = {
      {kDnsAllowNonAscii, cyrillic, true},
      {0, cyrillic, false},
      {kDnsAllowNonAscii,
       u"a\xD800"
       u"b",
       false},
      {kDnsAllowNonAscii, u"a\xDC00", false},
      {kDnsAllowNonAscii | kDnsAllowStar, u"*\u00E9", false},
  };
  for (const Case& c : wide)
    EXPECT_EQ(IsValidDnsNameW(c.flags, c.wide.data(), static_cast<uint32_t>(c.wide.size())), c.valid);
  struct NarrowCase {
    int flags;
    std::string name;
    bool valid;
  } narrow[] = {
      {kDnsAllowNonAscii, utf8, true},
      {0, utf8, false},
      {kDnsAllowNonAscii, "a\xD0", false},                   // ends inside a sequence
      {kDnsAllowNonAscii | kDnsAllowPrefix, "a\xD0", true},  // still being typed
      {kDnsAllowNonAscii, "a\xC0\xAF", false},               // overlong form
      {kDnsAllowNonAscii, "a\xED\xA0\x80", false},           // encoded surrogate
      {kDnsAllowNonAscii,
       "a\xD0"
       "b",
       false},  // interrupted sequence
  };
  for (const NarrowCase& c : narrow) EXPECT_EQ(IsValidDnsName(c.flags, c.name), c.valid) << c.name;
}

// Reduces a comparison result to -1, 0 or 1, since the table checks only the direction.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// 'a[' against 'A{' shows that only letters are folded: '[' and '{' differ by the same bit as a
// case change, yet they stay unequal. Case-sensitively, a 0x80 byte sorts above 'a', so bytes
// compare unsigned there.
TEST(RawCompares, BytesUnitsAndNumbers) {
  struct Case {
    std::string a, b;
    int ignoreCase;
    int sign;
  } cases[] = {
      {"abc", "ABC", 1, 0},   {"abc", "ABC", 0, 1},  {"abc", "abcd", 0, -1}, {"abcd", "abc", 0, 1},
      {"abc", "abcd", 1, -1}, {"abcd", "ABC", 1, 1}, {"", "", 0, 0},         {"", "a", 1, -1},
      {"a[", "A{", 1, -1},    {"b", "a\x80", 0, 1},  {"\x80", "a", 0, 1},
  };
  for (const Case& c : cases) {
    const int bytes = CompareBytes(c.a.data(), static_cast<uint32_t>(c.a.size()), c.b.data(),
                                   static_cast<uint32_t>(c.b.size()), c.ignoreCase);
    EXPECT_EQ(Sign(bytes), c.sign) << c.a << " " << c.b << " " << c.ignoreCase;
    const WString a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
    // The unit comparison is skipped when a 0x80 byte is present, because copying a char into a
    // char16_t depends on whether char is signed.
    if (c.a.find('\x80') == std::string::npos && c.b.find('\x80') == std::string::npos) {
      const int units = CompareUnits(a.data(), static_cast<uint32_t>(a.size()), b.data(),
                                     static_cast<uint32_t>(b.size()), c.ignoreCase);
      EXPECT_EQ(Sign(units), c.sign) << c.a << " " << c.b;
    }
  }
  // Case-insensitively the result is the difference: signed bytes, unsigned units.
  EXPECT_EQ(CompareBytes("\x80", 1, "a", 1, 1), -128 - 'a');
  const WCHAR high[] = {0x0100}, low[] = {0x00FF}, big[] = {0x8000};
  EXPECT_EQ(CompareUnits(big, 1, u"a", 1, 1), 0x8000 - 'a');
  // Case-sensitive units compare by their low byte first.
  EXPECT_EQ(CompareUnits(high, 1, low, 1, 0), -1);
  EXPECT_EQ(CompareUnits(low, 1, high, 1, 0), 1);
  EXPECT_EQ(CompareUnits(high, 1, low, 1, 1), 1);

  // 0xFFFFFFFF is greater than 0 because both arguments are compared unsigned.
  EXPECT_EQ(CompareUnsigned(1, 2), -1);
  EXPECT_EQ(CompareUnsigned(2, 2), 0);
  EXPECT_EQ(CompareUnsigned(0xFFFFFFFFu, 0), 1);
  // A null pointer gives length 0.
  EXPECT_EQ(SafeStrLen(nullptr), 0u);
  EXPECT_EQ(SafeStrLen("abc"), 3u);
  EXPECT_EQ(SafeWcsLen(nullptr), 0u);
  EXPECT_EQ(SafeWcsLen(u"ab"), 2u);
}

// Each input is written to a temporary file and encoded by basenc with line wrapping off. The
// trimmed output must equal ours, which fixes uppercase digits and the handling of zero and high
// bytes.
TEST(HexText, AgreesWithBasenc) {
  const std::string inputs[] = {std::string("\x01\xAB", 2), std::string(1, '\0'), "Quarvel",
                                std::string("\x00\xFF\x10\x7F\x80 \n", 7)};
  for (const std::string& bytes : inputs) {
    qtest::TempDir dir("basenc");
    const qtest::Outcome run = qtest::Run("basenc --base16 -w 0 " + qtest::Quote(dir.Write("bytes", bytes)));
    ASSERT_EQ(run.status, 0);
    const WString ours = HexEncodeBytes(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(ours.begin(), ours.end()), qtest::Chomp(run.out));
    // Starting from non-empty text shows that HexEncodeToUtf16 replaces the output instead of
    // appending to it.
    WString out = u"old";
    HexEncodeToUtf16(out, bytes);
    EXPECT_EQ(out, ours);
  }
  EXPECT_EQ(HexEncodeBytes("\x01\xAB", 2), u"01AB");
  EXPECT_EQ(HexEncodeBytes(nullptr, 0), u"");
}

}  // namespace

}  // namespace host_name_test
