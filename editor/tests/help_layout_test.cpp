/*
 * Checks the per-row help expansion bytes. HelpLayoutReader turns a saved byte value into one flag
 * per help row, HasLayoutByte decides which members own such a byte, and EncodeHelpLayout writes
 * flags back as bytes. The table test drives the reader through ReadRows. The second test checks
 * which members own a byte against a demo section, and checks the encoder against fixed bytes.
 */
#include "editor/help_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluators/tests/demo_section.h"

namespace help_layout_test {

namespace {

// Appends the values one PushBack at a time, so each table case can list its bytes inline.
datavect<BYTE> Bytes(const std::vector<BYTE>& values) {
  datavect<BYTE> bytes;
  for (BYTE b : values) bytes.PushBack(b);
  return bytes;
}

// Calls Next once per row and joins the answers as '1' or '0'. For example, bytes {1, 1, 1},
// saved, over five rows give "11100".
std::string ReadRows(const datavect<BYTE>& bytes, bool saved, int rows) {
  HelpLayoutReader reader(bytes, saved);
  std::string flags;
  for (int i = 0; i < rows; ++i) flags += reader.Next() ? '1' : '0';
  return flags;
}

TEST(HelpLayout, RowsReadTheirBytesInOrder) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool saved;
    const char* rows;  // five help rows
  } cases[] = {
      {"three bytes expand at most three rows", {1, 1, 1}, true, "11100"},
      {"only bit 0 counts", {0x02, 0x03, 0xFF, 0xFE, 0x01}, true, "01101"},
      {"surplus bytes are ignored", {0, 1, 0, 1, 0, 1, 1, 1}, true, "01010"},
      {"nothing saved", {1, 1, 1, 1, 1}, false, "00000"},
      {"empty value", {}, true, "00000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadRows(Bytes(c.bytes), c.saved, 5), c.rows) << c.what;
}

TEST(HelpLayout, MembersWithAByteAndTheEncodedFlags) {
  demo::DemoSection demo;
  std::string named;
  for (const MemberOrderEntry& entry : demo.GetMemberMap().m_order)
    if (entry.m_kind == MemberOrderEntry::kMember && HasLayoutByte(demo.AccessMemberInfo(entry.m_name)))
      named += CodePageText(entry.m_name, 1252).Str() + " ";
  // "count" is flagged but has no help.
  EXPECT_EQ(named, "enabled ");

  BYTE flag = 0;
  demo::InnerSection inner;
  demo::TinySection tiny;
  // UpdateNestedFlag marks this member as embedded: with help set it still owns no byte, while the
  // unflagged link member below does.
  MemberInfo embedded = MemberInfo::MakeConstructed(u"inner", &inner).UpdateNestedFlag();
  embedded.SetHelp(u"shown as the embedded page's description");
  EXPECT_FALSE(HasLayoutByte(embedded));
  MemberInfo link = MemberInfo::MakeConstructed(u"tiny", &tiny);
  link.SetHelp(u"a link row has its own pane");
  EXPECT_TRUE(HasLayoutByte(link));
  EXPECT_TRUE(HasLayoutByte(MemberInfo::MakeBoolean(u"b", &flag, 0).SetHelp(u"h")));

  // Each true becomes byte 1 and each false byte 0, one byte per flag; no flags give an empty
  // vector.
  const datavect<BYTE> bytes = EncodeHelpLayout({true, false, true});
  ASSERT_EQ(bytes.Size(), 3u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(EncodeHelpLayout({}).Size(), 0u);
}

}  // namespace

}  // namespace help_layout_test
