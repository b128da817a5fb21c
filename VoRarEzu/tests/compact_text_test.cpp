#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "VoRarEzu/text/string_helpers.h"
#include "VoRarEzu/window/compact_text.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace compact_text_test {

namespace {

using winplat::testing::FreshMachine;

// A memory DC of the machine with a fixed-pitch font (Courier New at 10 pixels): every
// unit is 6 pixels wide.
class CompactText : public ::testing::Test {
 protected:
  void SetUp() override { NewDc(); }
  void TearDown() override {
    DeleteDC(m_dc);
    DeleteObject(m_font);
  }
  // A DC and its font of the machine as it is now (a change of code pages forgets the
  // GDI objects made before).
  void NewDc() {
    LOGFONTA font{};
    font.lfHeight = -10;
    std::strcpy(font.lfFaceName, "Courier New");
    m_font = CreateFontIndirectA(&font);
    m_dc = CreateCompatibleDC(nullptr);
    SelectObject(m_dc, m_font);
  }

  WString Compact(const WString& text, int maxWidth, WCHAR separator = u'\\') {
    WString out = u"old";
    CompactTextToWidth(out, m_dc, maxWidth, text, separator);
    return out;
  }

  std::string Compact(const std::string& text, int maxWidth, char separator = '\\') {
    std::string out = "old";
    CompactTextToWidth(out, m_dc, maxWidth, text, separator);
    return out;
  }

  FreshMachine m_machine;
  HFONT m_font = nullptr;
  HDC m_dc = nullptr;
};

TEST_F(CompactText, PathsKeepTheLongestPrefixThatFits) {
  const WString path = u"C:\\Program Files\\Quarvel\\tool.exe";  // 33 units, 198 pixels
  ASSERT_EQ(GetTextSize(m_dc, path), 198);
  struct Case {
    int maxWidth;
    WString expected;
  } cases[] = {
      {198, path},  // the whole text fits
      {500, path},
      {197, u"C:\\Program Files\\Qua...\\tool.exe"},  // 192 pixels
      {126, u"C:\\Progr...\\tool.exe"},               // 120 pixels; one more unit reaches 126
      {120, u"C:\\Prog...\\tool.exe"},
      {73, u"...\\tool.exe"},  // "C...\tool.exe" would reach 78
      {10, u"...\\tool.exe"},  // nothing fits: the tail alone
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(path, c.maxWidth), c.expected) << c.maxWidth;
  EXPECT_EQ(Compact(u"tool.exe", 10), u"tool.exe");  // no separator
  EXPECT_EQ(Compact(u"a/b/c", 12, u'/'), u".../c");
}

TEST_F(CompactText, AFailedMeasureKeepsTheText) {
  WString out;
  CompactTextToWidth(out, nullptr, 10, u"C:\\Program Files\\tool.exe", u'\\');
  EXPECT_EQ(out, u"C:\\Program Files\\tool.exe");
  EXPECT_EQ(GetTextSize(nullptr, u"abc"), 0);
}

TEST_F(CompactText, NeverCutsADoubleByteCharacter) {
  // Units whose low bytes are lead bytes of code page 932 begin two-unit characters.
  const WCHAR lead1 = 0x8A, lead2 = 0x90;
  const WString text = WString(u"a") + lead1 + u"Bbcdefg\\q" + lead2 + u"\\r";  // 14 units
  // Code page 1252: no lead units; the last separator counts.
  EXPECT_EQ(Compact(text, 66), WString(u"a") + lead1 + u"Bbc...\\r");
  EXPECT_FALSE(IsLeadUnitAt(1, text));

  m_machine.SetCodePages(932);
  NewDc();
  struct Lead {
    size_t index;
    bool lead;
  } leads[] = {{0, false}, {1, true}, {2, false}, {11, true}, {12, false}, {13, false}, {14, false}, {99, false}};
  for (const Lead& l : leads) EXPECT_EQ(IsLeadUnitAt(l.index, text), l.lead) << l.index;
  // The last "\" is the second unit of a character: the one before it is used, and the
  // prefix "a" + lead1 is never tried.
  EXPECT_EQ(Compact(text, 66), u"a...\\q" + WString(1, lead2) + u"\\r");
  EXPECT_EQ(Compact(text, 72), WString(u"a") + lead1 + u"B...\\q" + lead2 + u"\\r");
}

TEST_F(CompactText, NarrowTextShortensTheSameWay) {
  const std::string path = "C:\\Program Files\\Quarvel\\tool.exe";
  ASSERT_EQ(GetTextSize(m_dc, path), 198);
  EXPECT_EQ(GetTextSize(m_dc, "abc"), 18);
  EXPECT_EQ(GetTextSize(m_dc, static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(GetTextSize(nullptr, std::string("abc")), 0);
  struct Case {
    int maxWidth;
    std::string expected;
  } cases[] = {
      {198, path},
      {126, "C:\\Progr...\\tool.exe"},
      {120, "C:\\Prog...\\tool.exe"},
      {10, "...\\tool.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(path, c.maxWidth), c.expected) << c.maxWidth;
  EXPECT_EQ(Compact(std::string("tool.exe"), 10), "tool.exe");
}

TEST_F(CompactText, NarrowTextKeepsDoubleByteCharactersWhole) {
  // In code page 932, 0x95 0x5C is one character whose second byte is a backslash.
  const std::string trailSeparator = "abcdefgh\\c\x95\\d";  // 13 bytes
  const std::string leadInHead = "a\x95\\bcdef\\g";         // 10 bytes
  struct Case {
    UINT codePage;
    const std::string& text;
    int maxWidth;
    std::string expected;
  } cases[] = {
      {1252, trailSeparator, 60, "abcd...\\d"},
      {932, trailSeparator, 60, "a...\\c\x95\\d"},  // the backslash inside the pair is no separator
      {1252, leadInHead, 43, "a\x95...\\g"},
      {932, leadInHead, 43, "a...\\g"},  // never stops between 0x95 and its second byte
      {932, leadInHead, 55, "a\x95\\b...\\g"},
  };
  for (const Case& c : cases) {
    m_machine.SetCodePages(c.codePage);
    NewDc();
    EXPECT_EQ(Compact(c.text, c.maxWidth), c.expected) << c.codePage << " " << c.maxWidth;
  }
  EXPECT_TRUE(IsLeadUnitAt(1, leadInHead));
  EXPECT_FALSE(IsLeadUnitAt(2, leadInHead));
  EXPECT_FALSE(IsLeadUnitAt(99, leadInHead));
}

}  // namespace

}  // namespace compact_text_test
