#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/text/string_helpers.h"
#include "winplat/testing.h"

namespace {

using winplat::testing::FreshMachine;

// A memory DC of the machine: every unit is 6 pixels wide.
class CompactText : public ::testing::Test {
 protected:
  void SetUp() override { m_dc = CreateCompatibleDC(nullptr); }
  void TearDown() override { DeleteDC(m_dc); }

  WString Compact(const WString& text, int maxWidth, WCHAR separator = u'\\') {
    WString out = u"old";
    CompactTextToWidth(out, m_dc, maxWidth, text, separator);
    return out;
  }

  FreshMachine m_machine;
  HDC m_dc = nullptr;
};

TEST_F(CompactText, PathsKeepTheLongestPrefixThatFits) {
  const WString path = u"C:\\Program Files\\Quarvel\\tool.exe";  // 33 units, 198 pixels
  ASSERT_EQ(GetTextSize(m_dc, path), 198);
  struct Case {
    int maxWidth;
    WString expected;
  } cases[] = {
      {198, path},                                     // the whole text fits
      {500, path},
      {197, u"C:\\Program Files\\Qua...\\tool.exe"},   // 192 pixels
      {126, u"C:\\Progr...\\tool.exe"},                 // 120 pixels; one more unit reaches 126
      {120, u"C:\\Prog...\\tool.exe"},
      {73, u"...\\tool.exe"},                           // "C...\tool.exe" would reach 78
      {10, u"...\\tool.exe"},                           // nothing fits: the tail alone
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
  m_dc = CreateCompatibleDC(nullptr);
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

}  // namespace
