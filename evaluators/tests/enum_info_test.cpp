/*
 * Checks the enumeration descriptions that the evaluators use. It covers the boolean singleton's
 * text and lookups, the one-object-at-a-time rule of Singleton, how EnumInfo keeps primary and
 * alternate names apart, and how ResolveEnumValue turns a literal or a number into a byte. Each
 * test builds its own EnumInfo, except the boolean tests, which share the process-wide instance.
 * Thrown errors are compared through the text ErrorOf gives back.
 */
#include <gtest/gtest.h>

#include "evaluators/enum_info.h"
#include "evaluators/expression_result.h"
#include "stub_tree.h"

namespace enum_info_test {

namespace {

// Instance hands out the same object on every call. Lookups are case-sensitive, so "True" is not
// found, and GetName and GetCaption return false for a value or name with no entry.
TEST(EnumInfo, BooleanDescribeAndLookups) {
  const BooleanEnumInfo& boolean = BooleanEnumInfo::Instance();
  EXPECT_EQ(&boolean, &BooleanEnumInfo::Instance());
  EXPECT_EQ(boolean.Describe(), u"Boolean enumeration type:\r\n  false (0), true (1)\r\n");
  uint32_t value = 9;
  EXPECT_TRUE(boolean.FindByName(u"true", value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(boolean.FindByName(u"True", value));
  WString name;
  EXPECT_TRUE(boolean.GetName(0, name));
  EXPECT_EQ(name, u"false");
  EXPECT_FALSE(boolean.GetName(2, name));
  WString caption;
  EXPECT_TRUE(boolean.GetCaption(u"true", caption));
  EXPECT_EQ(caption, u"true");
  EXPECT_FALSE(boolean.GetCaption(u"yes", caption));
}

// Instance is called first so the singleton surely exists before a second construction is tried.
TEST(EnumInfo, SecondBooleanThrows) {
  BooleanEnumInfo::Instance();
  EXPECT_THROW(BooleanEnumInfo(), Singleton<BooleanEnumInfo>::AlreadyExists);
  // The failed construction leaves the instance usable.
  EXPECT_EQ(BooleanEnumInfo::Instance().TypeName(), u"Boolean");
}

// A bare Singleton subclass, so the rule is checked without any enumeration content.
struct Single : public virtual Singleton<Single> {};

// Both a default construction and a copy throw while first lives; once first's scope ends, another
// may be built.
TEST(Singleton, OneObjectAtATime) {
  {
    Single first;
    EXPECT_THROW(Single(), Singleton<Single>::AlreadyExists);
    EXPECT_THROW(Single{first}, Singleton<Single>::AlreadyExists);
  }
  Single again;  // the flag was cleared with the first one
  SUCCEED();
}

// A name is primary only when neither it nor its value is present yet. A later name for an
// existing value, like "c" for 2, goes to the alternate list, as does every AddInputName; Describe
// prints the alternates ordered by name.
TEST(EnumInfo, PrimaryAndAlternateNames) {
  EnumInfo info(u"Sample");
  info.AddNamedValue(u"b", 2, u"Bee");
  info.AddNamedValue(u"a", 1);
  info.AddInputName(u"x", 1);
  info.AddNamedValue(u"a", 7, u"changed");  // name present: value and caption kept
  info.AddNamedValue(u"c", 2);              // value present: primary name kept
  info.AddInputName(u"only", 5);
  EXPECT_EQ(info.Describe(),
            u"Sample enumeration type:\r\n  a (1), b (2)\r\n  Alternate names: c (2), only (5), x (1)\r\n");
  uint32_t value = 0;
  ASSERT_TRUE(info.FindByName(u"a", value));
  EXPECT_EQ(value, 1u);
  WString text;
  // A caption falls back to the name itself when none was given: "a" has none, "b" has "Bee".
  EXPECT_TRUE(info.GetCaption(u"a", text));
  EXPECT_EQ(text, u"a");
  EXPECT_TRUE(info.GetCaption(u"b", text));
  EXPECT_EQ(text, u"Bee");
  EXPECT_TRUE(info.GetName(2, text));
  EXPECT_EQ(text, u"b");
  EXPECT_FALSE(info.GetName(5, text));  // input-only: printed as a number
  EXPECT_FALSE(info.GetName(7, text));  // "a" reads back as 1, so 7 has no name
  // ListNames replaces what the vector held and gives only the primary names.
  std::vector<WString> names{u"stale"};
  info.ListNames(names);
  EXPECT_EQ(names, (std::vector<WString>{u"a", u"b"}));
  // DescribeValues accepts alternate names too and keeps the order asked for. An empty list gives
  // empty text, and a name that matches nothing, including a case variant like "B", throws.
  EXPECT_EQ(info.DescribeValues({u"x", u"b"}), u"x (1), b (2)");
  EXPECT_EQ(info.DescribeValues({}), u"");
  EXPECT_EQ(ErrorOf([&] {
              info.DescribeValues({u"a", u"B"});
            }),
            "EnumInfo::DescribeValues() - unrecognized value name");
}

// Describe states which lists are empty. With neither list it gives one combined note; with only
// alternates it notes the missing primaries and still lists the alternates.
TEST(EnumInfo, WithoutPrimaryNames) {
  EnumInfo empty(u"Empty");
  EXPECT_EQ(empty.Describe(), u"Empty enumeration type:\r\n  (no primary names or alternate names)\r\n");
  EnumInfo inputs(u"Inputs");
  inputs.AddInputName(u"on", 1);
  EXPECT_EQ(inputs.Describe(), u"Inputs enumeration type:\r\n  (no primary names)\r\n  Alternate names: on (1)\r\n");
}

// A literal resolves when it is a primary or alternate name, and a number resolves when it has a
// primary name. The result is a BYTE, so 0x1FF and "wide" both land as 0xFF. A number named only
// by an input name (3, via "hidden"), a differently cased literal, a string and an IP address all
// fail with value reading 0.
TEST(EnumInfo, ResolveEnumValue) {
  EnumInfo info(u"Level");
  info.AddNamedValue(u"low", 1);
  info.AddNamedValue(u"wide", 0x1FF);
  info.AddInputName(u"min", 1);
  info.AddInputName(u"hidden", 3);
  struct Row {
    int32_t type;
    uint32_t value;
    const char16_t* text;
    bool resolves;
    BYTE result;
  } rows[] = {
      {ExpressionResult::kLiteral, 0, u"low", true, 1},     {ExpressionResult::kLiteral, 0, u"min", true, 1},
      {ExpressionResult::kLiteral, 0, u"wide", true, 0xFF}, {ExpressionResult::kLiteral, 0, u"Low", false, 0},
      {ExpressionResult::kNumber, 1, u"", true, 1},         {ExpressionResult::kNumber, 0x1FF, u"", true, 0xFF},
      {ExpressionResult::kNumber, 3, u"", false, 0},  // no primary name
      {ExpressionResult::kString, 1, u"low", false, 0},     {ExpressionResult::kIpAddress, 1, u"", false, 0},
  };
  // Each row gets a fresh result with only type, value and text set; a failure names the row's
  // text and value.
  for (const Row& row : rows) {
    ExpressionResult result;
    result.m_type = row.type;
    result.m_value = row.value;
    result.m_text = row.text;
    BYTE value = 0;
    EXPECT_EQ(ResolveEnumValue(result, info, value), row.resolves) << Narrow(row.text) << row.value;
    EXPECT_EQ(value, row.result) << Narrow(row.text) << row.value;
  }
}

}  // namespace

}  // namespace enum_info_test
