/*
 * Checks RtfHelpText, which turns help markup with upper-case [B], [U] and [I] tags into an RTF
 * fragment, escaping backslashes, braces and newlines. When the tags are unbalanced it keeps the
 * markup unchanged. The first test compares Text and Converted against a table. The second expands
 * the shorthand, writes each result to a file and lets unrtf render it as HTML, so a real RTF
 * reader confirms the formatting.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/text/text.h"
#include "editor/help_text.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "ui/rich_edit_text.h"
#include "winplat/testing.h"

namespace help_text_test {

namespace {

// Code page 1252 gives narrow strings that gtest can print when a case fails.
std::string Narrow(const WString& text) { return CodePageText(text, 1252).Str(); }

TEST(RtfHelpText, ConvertsBalancedMarkupAndLeavesTheRestPlain) {
  struct Case {
    const char16_t* markup;
    const char16_t* text;  // null: unchanged
  } cases[] = {
      {u"A [B]bold[/B] word", u"{\\r A \\b bold\\b0  word }"},
      {u"[U]u[/U] [I]i[/I]", u"{\\r \\ul u\\ul0  \\i i\\i0  }"},
      {u"[B]a[/B][B]b[/B]", u"{\\r \\b a\\b0 \\b b\\b0  }"},
      {u"C:\\dir {x}", u"{\\r C:\\\\dir \\{x\\} }"},
      {u"one\ntwo", u"{\\r one\\line two }"},
      {u"[b]lower case is no tag", u"{\\r [b]lower case is no tag }"},
      {u"", u"{\\r  }"},
      // A second opening tag before the closing one.
      {u"[B]one[B]two[/B]", nullptr},
      {u"[/B]x[B]", nullptr},
      {u"[B]no end", nullptr},
      {u"[B]a[/B][/B]", nullptr},
      {u"[U]u[/U]", u"{\\r \\ul u\\ul0  }"},
      // Each kind on its own: bold fine, italic open.
      {u"[B]b[/B] [I]i", nullptr},
      {u"[U]x[/U][/U] \\ {", nullptr},
  };
  for (const Case& c : cases) {
    const RtfHelpText help(c.markup);
    // A null expected text means the conversion refused, so Text must return the markup itself and
    // Converted must be false.
    const WString expected = c.text != nullptr ? WString(c.text) : WString(c.markup);
    EXPECT_EQ(Narrow(help.Text()), Narrow(expected)) << Narrow(c.markup);
    EXPECT_EQ(help.Converted(), c.text != nullptr) << Narrow(c.markup);
  }
}

TEST(RtfHelpText, UnrtfReadsTheConvertedText) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("rtf");
  struct Case {
    const char16_t* markup;
    const char* body;  // what unrtf --html shows between <body> and </body>
  } cases[] = {
      {u"A [B]bold[/B] word", "A <b>bold</b> word "},
      {u"In C:\\dir are {braces} and } and {", "In C:\\dir are {braces} and } and { "},
      {u"[I]one[/I]\n[U]two[/U]", "<i>one</i><br>\n<u>two</u> "},
  };
  int n = 0;
  for (const Case& c : cases) {
    CodePageText rtf(RtfHelpText(c.markup).Text(), 1252);
    // ExpandRtfShorthand rewrites the bytes in place before they are written, so unrtf reads the
    // expanded form rather than what Text returns.
    ExpandRtfShorthand(rtf);
    const std::string file = folder.Write("help" + std::to_string(n++) + ".rtf", rtf.Str());
    const std::string html = qtest::Shell("/usr/bin/unrtf --html " + qtest::Quote(file));
    const size_t body = html.find("<body>");
    const size_t end = html.find("</body>");
    ASSERT_NE(body, std::string::npos) << html;
    ASSERT_NE(end, std::string::npos) << html;
    // 6 is the length of "<body>", so the substring is exactly what lies between the two tags.
    EXPECT_EQ(html.substr(body + 6, end - body - 6), c.body) << rtf.Str();
  }
}

}  // namespace

}  // namespace help_text_test
