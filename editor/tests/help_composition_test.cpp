/*
 * Checks the help text composed for one member: the member's own help, then a paragraph naming its
 * default value in bold, then a sentence for its sort-key and unique flags. The first test runs it
 * over the real binding section and a demo section. The second builds one member of each kind with
 * the MemberInfo makers and gives each the help "h", so each expected text shows only what that
 * kind adds.
 */
#include <gtest/gtest.h>

#include <string>

#include "VoRarEzu/text/text.h"
#include "config/sections/binding.h"
#include "editor/help_composition.h"
#include "evaluators/enum_info.h"
#include "evaluators/tests/demo_section.h"

namespace help_composition_test {

namespace {

// Comparing as UTF-8 (code page 65001) lets each expected text be a plain string literal, with
// non-ASCII written as UTF-8 bytes.
std::string Narrow(const WString& text) { return CodePageText(text, 65001).Str(); }

// Used only for a member flagged as both sort key and unique; each single flag has its own wording
// in the second test.
const char16_t kSortAndUnique[] =
    u"\n\nThis field is part of sort order as well as a unique constraint for this entry.";

TEST(HelpComposition, ListMembersOfTheDefaultTree) {
  Binding binding;
  // The expected texts start from each member's own help, so these checks test only what
  // composition appends.
  const WString port = binding.AccessMemberInfo(u"port").m_help;
  const WString address = binding.AccessMemberInfo(u"interface").m_help;
  EXPECT_EQ(Narrow(ComposeHelpText(binding.AccessMemberInfo(u"port"))),
            Narrow(port + u"\n\nDefault value: [B]22[/B]" + kSortAndUnique));
  EXPECT_EQ(Narrow(ComposeHelpText(binding.AccessMemberInfo(u"interface"))),
            Narrow(address + u"\n\nDefault value: [B]0.0.0.0[/B]" + kSortAndUnique));

  demo::DemoSection demo;
  EXPECT_EQ(Narrow(ComposeHelpText(demo.AccessMemberInfo(u"enabled"))),
            "Turns the [B]demo[/B] on.\n\nDefault value: [B]true[/B]");
  // Flagged but without help: no pane at all.
  EXPECT_EQ(ComposeHelpText(demo.AccessMemberInfo(u"count")), u"");
}

TEST(HelpComposition, DefaultLineAndFlagSentenceByKind) {
  BYTE byteField = 0;
  uint32_t wordField = 0;
  WString wideField;
  std::string bytesField;
  NoCrtString ncField;
  demo::FixedKeyBlock secret;
  demo::InnerSection inner;
  // A default shows the value's caption when it has one (4 gives "Fast mode") and its name
  // otherwise (5 gives "slow").
  EnumInfo captioned(u"Mode");
  captioned.AddNamedValue(u"fast", 4, u"Fast mode");
  captioned.AddNamedValue(u"slow", 5);

  struct Case {
    const char* what;
    MemberInfo member;
    // Empty string, code-page string and binary defaults, a default naming no enumeration value
    // (9) and a nested section give no default line; a password's shows (empty).
    const char* composed;
  } cases[] = {
      {"boolean false", MemberInfo::MakeBoolean(u"b", &byteField, 0), "h\n\nDefault value: [B]false[/B]"},
      {"word32", MemberInfo::MakeWord32(u"w", &wordField, 4000000000u), "h\n\nDefault value: [B]4000000000[/B]"},
      {"byte", MemberInfo::MakeByte(u"y", &byteField, 255), "h\n\nDefault value: [B]255[/B]"},
      {"enumeration by caption", MemberInfo::MakeWord32Enum(u"e", &wordField, 4, captioned),
       "h\n\nDefault value: [B]Fast mode[/B]"},
      {"enumeration by name", MemberInfo::MakeWord32Enum(u"e", &wordField, 5, captioned),
       "h\n\nDefault value: [B]slow[/B]"},
      {"byte enumeration", MemberInfo::MakeByteEnum(u"e", &byteField, 7, demo::OtherColorEnum()),
       "h\n\nDefault value: [B]cyan[/B]"},
      {"unnamed enumeration value", MemberInfo::MakeByteEnum(u"e", &byteField, 9, demo::OtherColorEnum()), "h"},
      {"address", MemberInfo::MakeIpAddress(u"a", &wordField, 0xC0A80A01), "h\n\nDefault value: [B]192.168.10.1[/B]"},
      {"string", MemberInfo::MakeUnicodeString(u"s", &wideField, u"Demo"), "h\n\nDefault value: [B]\"Demo\"[/B]"},
      {"empty string, sort key", MemberInfo::MakeUnicodeString(u"s", &wideField, u"").SetSortKey(),
       "h\n\nThis field is part of sort order for this entry."},
      {"code-page string", MemberInfo::MakeCodePageString(u"c", &bytesField, "caf\xE9", 1252),
       "h\n\nDefault value: [B]\"caf\xC3\xA9\"[/B]"},
      {"code-page string (nc)", MemberInfo::MakeCodePageStringNc(u"n", &ncField, "x\xC3\xA9", 65001),
       "h\n\nDefault value: [B]\"x\xC3\xA9\"[/B]"},
      {"empty code-page string (nc), unique", MemberInfo::MakeCodePageStringNc(u"n", &ncField, "", 65001).SetUnique(),
       "h\n\nThis field is part of a unique constraint for this entry."},
      {"password", MemberInfo::MakeEncryptedString(u"p", &secret, 65001), "h\n\nDefault value: [B](empty)[/B]"},
      {"binary", MemberInfo::MakeBinaryString(u"x", &bytesField, StrRef("\x0A\xBF", 2)),
       "h\n\nDefault value: [B]\"0ABF\"[/B]"},
      {"empty binary", MemberInfo::MakeBinaryString(u"x", &bytesField, StrRef("", 0)), "h"},
      {"nested section", MemberInfo::MakeConstructed(u"i", &inner), "h"},
  };
  // Taken by non-const reference because SetHelp changes the member.
  for (Case& c : cases) {
    c.member.SetHelp(u"h");
    EXPECT_EQ(Narrow(ComposeHelpText(c.member)), c.composed) << c.what;
  }
}

}  // namespace

}  // namespace help_composition_test
