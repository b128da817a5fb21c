// CharLowerBuffW against Python's lower-casing of single code points.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/judges.h"
#include "win/user.h"

namespace char_lower_test {

namespace {

// Python's lower() of every BMP unit outside the surrogates where it gives one unit (the
// simple mapping; U+0130 maps to 'i'), as "XXXX YYYY" lines.
std::string PythonLowerings() {
  const char* script =
      "/usr/bin/python3 -c \"\n"
      "for cp in range(0x10000):\n"
      "    if 0xD800 <= cp <= 0xDFFF: continue\n"
      "    lo = 'i' if cp == 0x130 else chr(cp).lower()\n"
      "    print('%04X %04X' % (cp, ord(lo) if len(lo) == 1 and ord(lo) < 0x10000 else cp))\n"
      "\"";
  return qtest::Run(script).out;
}

}  // namespace

TEST(CharLowerBuffW, EveryBmpUnitAsPython) {
  const std::string expected = PythonLowerings();
  ASSERT_FALSE(expected.empty());
  WString units;
  for (uint32_t cp = 0; cp < 0x10000; ++cp)
    if (cp < 0xD800 || cp > 0xDFFF) units.push_back(static_cast<WCHAR>(cp));
  ASSERT_EQ(CharLowerBuffW(units.data(), static_cast<DWORD>(units.size())), units.size());
  std::string got;
  char line[16];
  size_t at = 0;
  for (uint32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::snprintf(line, sizeof(line), "%04X %04X\n", cp, static_cast<unsigned>(units[at++]));
    got += line;
  }
  EXPECT_EQ(got, expected);
}

TEST(CharLowerBuffW, LengthBoundsTheWork) {
  WString text = u"ABC\u00C4\u0391Z";
  EXPECT_EQ(CharLowerBuffW(text.data(), 5), 5u);
  EXPECT_EQ(text, u"abc\u00E4\u03B1Z");
  EXPECT_EQ(CharLowerBuffW(nullptr, 3), 0u);
}

}  // namespace char_lower_test
