/*
 * Tests WrapText, which appends a text to out, folded and broken into lines, with the separator
 * and the indent before each continuation line. The worked cases pin the minimum width, the break
 * at the last blank, word cutting, tab columns, the handling of line ends, and folding. A failing
 * FoldStringW replaces the output with an error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/text/string_helpers.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace wrap_text_test {

namespace {

using winplat::testing::FreshMachine;

// Thirty-one letters: two such words and a blank fill exactly 63 columns, the smallest line width.
const WString kWord31 = u"abcdefghijklmnopqrstuvwxyz01234";

WString Repeat(const WString& part, int count, const WString& between = u"") {
  WString out;
  for (int i = 0; i < count; ++i) out += (i ? between : u"") + part;
  return out;
}

TEST(WrapText, WorkedExamples) {
  FreshMachine machine;
  const WString twentyWords = Repeat(u"abcd", 20, u" ");
  struct Case {
    const char* name;
    WString text;
    uint32_t width, indent;
    WString separator, expected;
  } cases[] = {
      {"width 0 joins the lines", u"a\r\nb\nc", 0, 4, u"|", u"a  b c"},
      {"fits on one line", u"a\tb c", 63, 2, u"|", u"a\tb c"},
      {"breaks at the last blank", twentyWords, 63, 0, u"\r\n",
       Repeat(u"abcd", 12, u" ") + u"\r\n" + Repeat(u"abcd", 8, u" ")},
      {"a width below 63 counts as 63", twentyWords, 40, 0, u"\r\n",
       Repeat(u"abcd", 12, u" ") + u"\r\n" + Repeat(u"abcd", 8, u" ")},
      {"width 1 counts as 63", twentyWords, 1, 0, u"\r\n",
       Repeat(u"abcd", 12, u" ") + u"\r\n" + Repeat(u"abcd", 8, u" ")},
      {"a wider line", twentyWords, 70, 0, u"\r\n", Repeat(u"abcd", 14, u" ") + u"\r\n" + Repeat(u"abcd", 6, u" ")},
      {"a line ends exactly at the limit", kWord31 + u" " + kWord31 + u" end", 63, 0, u"\n",
       kWord31 + u" " + kWord31 + u"\nend"},
      {"indent narrows the line; a blank too far back cuts the word", kWord31 + u" " + kWord31 + u" end", 63, 3, u"\n",
       kWord31 + u" " + kWord31.substr(0, 28) + u"\n   " + kWord31.substr(28) + u" end"},
      {"a word longer than the line is cut", WString(70, u'x'), 63, 0, u"/",
       WString(63, u'x') + u"/" + WString(7, u'x')},
      {"a tab counts 8 columns", WString(56, u'a') + u"\tb", 63, 0, u"|", WString(56, u'a') + u"|\tb"},
      {"CR LF is one line end, LF LF two", u"ab\r\ncd\n\nef", 63, 2, u"|", u"ab|  cd|  |  ef"},
      {"LF CR is one line end too", u"ab\n\rcd", 63, 0, u"|", u"ab|cd"},
      {"an empty first line gets no separator", u"\nabc", 63, 2, u"|", u"abc"},
      {"folded digits and letters", u"\uFF11\u0662 e\u0301", 63, 0, u"|", u"12 \u00E9"},
      {"empty text", u"", 63, 0, u"|", u""},
  };
  for (const Case& c : cases) {
    // out starts with ">" so the check shows WrapText appends to it.
    WString out = u">";
    WrapText(out, c.text, c.width, c.indent, c.separator);
    EXPECT_EQ(out, u">" + c.expected) << c.name;
  }
}

TEST(WrapText, AFailingFoldWrapsTheErrorText) {
  FreshMachine machine;
  winplat::Faults().Add("FoldStringW", ERROR_NOT_ENOUGH_MEMORY);
  WString out;
  WrapText(out, WString(200, u'x'), 63, 0, u"\n");
  EXPECT_EQ(out, u"[ERROR - unable to fold text to be wrapped]");
  out.clear();
  // Even width 0, which needs no wrapping, folds first and so gets the error text.
  WrapText(out, u"text", 0, 0, u"\n");
  EXPECT_EQ(out, u"[ERROR - unable to fold text to be wrapped]");
}

}  // namespace

}  // namespace wrap_text_test
