/*
 * Checks FoldStringW against Python's unicodedata on a fresh machine: digit folding against
 * decimal values, compatibility-zone folding against NFKC, and precomposition against NFC for
 * pairs of a Latin letter and a mark. Fold wraps one call in a fixed 256-unit buffer. FoldedUnits
 * sweeps single units and prints the same "%04X %04X" lines the Python scripts print, so each
 * whole table is compared as one string. The remaining tests cover combined flags, length and
 * buffer rules, refused parameters and an injected fault.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "win/win.h"
#include "winplat/testing.h"

namespace fold_test {

namespace {

using winplat::testing::FreshMachine;

// The script goes inside single quotes on the shell line, so the scripts use only double quotes; a
// single quote inside would end the argument early.
std::string RunPython(const std::string& script) {
  return winplat::testing::RunCommand("/usr/bin/python3 -c '" + script + "'");
}

std::u16string Fold(DWORD flags, const std::u16string& text) {
  char16_t out[256];
  int n = FoldStringW(flags, text.data(), static_cast<int>(text.size()), out, 256);
  // A failing call returns 0, and so does an input whose fold needs more than 256 units; either
  // way the result is an empty string.
  return std::u16string(out, n > 0 ? static_cast<size_t>(n) : 0);
}

// Every unit of the basic plane outside the surrogates, folded one at a time, printed as
// "unit folded" lines for the units the fold changes.
std::string FoldedUnits(DWORD flags, unsigned first, unsigned last) {
  std::string out;
  for (unsigned unit = first; unit <= last; ++unit) {
    // Lone surrogates are skipped: they are halves of pairs, not units to fold on their own.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    std::u16string folded = Fold(flags, std::u16string(1, static_cast<char16_t>(unit)));
    if (folded.size() == 1 && folded[0] == unit) continue;
    char line[32];
    // A fold that gives other than one unit prints FFFF as its result, so it can match no Python
    // line. For example, U+0663 under MAP_FOLDDIGITS prints "0663 0033".
    std::snprintf(line, sizeof line, "%04X %04X\n", unit, folded.size() == 1 ? folded[0] : 0xFFFFu);
    out += line;
  }
  return out;
}

TEST(FoldString, DigitsAgreeWithPythonDecimalValues) {
  FreshMachine machine;
  std::string expected = RunPython(
      "import unicodedata as u\n"
      "for c in range(0x10000):\n"
      " d=u.decimal(chr(c),None)\n"
      " if d is not None and c!=0x30+d: print(\"%04X %04X\" % (c, 0x30+d))");
  ASSERT_FALSE(expected.empty());
  // The sweep covers the whole basic plane, so a unit that folds but is absent from Python's list
  // also breaks the match.
  EXPECT_EQ(FoldedUnits(MAP_FOLDDIGITS, 0, 0xFFFF), expected);
}

TEST(FoldString, CompatibilityZoneAgreesWithPythonNfkc) {
  FreshMachine machine;
  // Full-width ASCII and signs, half-width punctuation and katakana.
  std::string expected = RunPython(
      "import unicodedata as u\n"
      "for c in list(range(0xFF01,0xFF9E))+list(range(0xFFE0,0xFFE7)):\n"
      " n=u.normalize(\"NFKC\",chr(c))\n"
      " if len(n)==1 and n!=chr(c): print(\"%04X %04X\" % (c, ord(n)))");
  ASSERT_FALSE(expected.empty());
  // Units outside the two Python ranges must come out unchanged, or they add lines the expected
  // text lacks.
  EXPECT_EQ(FoldedUnits(MAP_FOLDCZONE, 0, 0xFFFF), expected);
}

TEST(FoldString, CompositionsAgreeWithPythonNfc) {
  FreshMachine machine;
  // Each pair python composes into one Latin letter, and the result of our fold.
  std::string pairs = RunPython(
      "import unicodedata as u\n"
      "for c in range(0xC0,0x250):\n"
      " d=u.normalize(\"NFD\",chr(c))\n"
      " if len(d)==2 and ord(d[0])<0x80 and u.normalize(\"NFC\",d)==chr(c): print(\"%04X %04X %04X\" % "
      "(ord(d[0]),ord(d[1]),c))");
  // Each line "XXXX XXXX XXXX\n" is 15 characters, so this requires at least 200 lines of output.
  ASSERT_GT(pairs.size(), 200u * 15);
  unsigned letter, mark, composed, count = 0;
  const char* p = pairs.c_str();
  int used = 0;
  // %n stores how many characters the scan consumed, so p steps past each line. The loop ends at
  // the end of the text or at the first line that does not parse; a line such as "0041 0301 00C1"
  // checks that A followed by the acute mark folds to Á.
  while (std::sscanf(p, "%x %x %x%n", &letter, &mark, &composed, &used) == 3) {
    p += used;
    ++count;
    std::u16string in{static_cast<char16_t>(letter), static_cast<char16_t>(mark)};
    EXPECT_EQ(Fold(MAP_PRECOMPOSED, in), std::u16string(1, static_cast<char16_t>(composed))) << std::hex << letter;
  }
  // Catches parsing that stopped early, which the size check above cannot see.
  EXPECT_GT(count, 200u);
}

TEST(FoldString, FlagsCombineAndOtherUnitsPassUnchanged) {
  FreshMachine machine;
  const DWORD all = MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_FOLDDIGITS;
  // In the first case the full-width A is folded to A before it is composed with U+0301 into
  // U+00C1, while x with a grave has no single form and stays a pair. The next cases show that
  // each flag alone leaves the other folds undone, and that a mark before its letter is not
  // composed.
  struct Case {
    DWORD flags;
    std::u16string in, out;
  } cases[] = {
      {all, u"\uFF21\u0301 \u0661\uFF12 x\u0300\u4E00", u"\u00C1 12 x\u0300\u4E00"},
      {MAP_FOLDDIGITS, u"\uFF21\u0663", u"\uFF213"},
      {MAP_FOLDCZONE, u"e\u0301\uFF15", u"e\u0301\u0035"},
      {MAP_PRECOMPOSED, u"\u0301e", u"\u0301e"},
      {all, u"plain text\r\n\t", u"plain text\r\n\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fold(c.flags, c.in), c.out);
}

TEST(FoldString, LengthsBuffersAndErrors) {
  FreshMachine machine;
  const char16_t* text = u"e\u0301x";
  char16_t out[8] = {};
  // -1 counts the terminating zero; destLength 0 asks for the size.
  EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, text, -1, nullptr, 0), 3);
  EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, text, -1, out, 8), 3);
  EXPECT_EQ(std::u16string(out), u"\u00E9x");
  SetLastError(0);
  // Two units are fewer than the 3 needed.
  EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, text, -1, out, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A null destination is accepted only with destLength 0, the size query above; with 8 it is
  // refused.
  struct Bad {
    DWORD flags;
    const char16_t* src;
    int srcLength;
    char16_t* dest;
    int destLength;
  } bad[] = {
      {0, text, 3, out, 8},
      {0x40, text, 3, out, 8},
      {MAP_FOLDDIGITS, nullptr, 3, out, 8},
      {MAP_FOLDDIGITS, text, 0, out, 8},
      {MAP_FOLDDIGITS, text, -2, out, 8},
      {MAP_FOLDDIGITS, text, 3, out, -1},
      {MAP_FOLDDIGITS, text, 3, nullptr, 8},
  };
  for (const Bad& b : bad) {
    SetLastError(0);
    EXPECT_EQ(FoldStringW(b.flags, b.src, b.srcLength, b.dest, b.destLength), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << b.flags << " " << b.srcLength;
  }
}

TEST(FoldString, CanBeMadeToFail) {
  FreshMachine machine;
  winplat::Faults().Add("FoldStringW", ERROR_NOT_ENOUGH_MEMORY, 1);
  char16_t out[8];
  SetLastError(0);
  EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, u"1", 1, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The fault covers one call only; the next call folds "1" into one unit.
  EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, u"1", 1, out, 8), 1);
}

}  // namespace

}  // namespace fold_test
