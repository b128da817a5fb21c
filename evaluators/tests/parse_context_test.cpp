/*
 * Checks how ParseContext checks an input line, splits it and reports errors, along with the text
 * helpers and ExpressionResult formatting that the evaluators use. A ParseContext validates its
 * line when it is constructed. SplitVerb must run before Separator, Verb, Argument, Rest or
 * EvaluateArgument give useful results. Each error is prefixed with the node name given to the
 * constructor and then the quoted input, and an error raised deeper down, such as RootEvaluator's,
 * is appended after that prefix. The table tests compare each thrown message as a string through
 * ErrorOf.
 */
#include <gtest/gtest.h>

#include "evaluators/language_text.h"
#include "evaluators/parse_context.h"
#include "stub_tree.h"
#include "winplat/testing.h"

namespace parse_context_test {

namespace {

using winplat::testing::FreshMachine;

// Members are built in declaration order, so root is constructed over a tree that already exists.
class ParseContextTest : public ::testing::Test {
 protected:
  FreshMachine machine;
  StubTree tree;
  RootEvaluator root{tree};
};

TEST_F(ParseContextTest, RejectsEmptyAndUntrimmedLines) {
  struct Row {
    const char16_t* line;
    const char* message;
  } rows[] = {
      {u" x", "Node: Input ' x': Not trimmed"},   {u"x ", "Node: Input 'x ': Not trimmed"},
      {u"\tx", "Node: Input '\tx': Not trimmed"}, {u"x\r", "Node: Input 'x\r': Not trimmed"},
      {u"\nx", "Node: Input '\nx': Not trimmed"}, {u"", "Node: No processable input"},
  };
  // Construction alone throws: a leading or trailing space, tab, CR or LF gives "Not trimmed", and
  // an empty line gives "No processable input".
  for (const Row& row : rows) {
    const WString line(row.line);
    EXPECT_EQ(ErrorOf([&] { ParseContext context(line, root, u"Node"); }), row.message);
  }
}

// The separator is the first unit of the set found in the line, and the verb is the text before
// it. When the separator is '(', the text up to the matching unquoted ')' becomes the trimmed
// argument and what follows is the rest. Otherwise the argument is empty and the rest is
// everything after the separator. In "Erase \t(port == 22)" the space comes first, so the rest
// keeps "\t(port == 22)". "Count(port" has no ')', so its argument runs to the end.
TEST_F(ParseContextTest, SplitVerb) {
  struct Row {
    const char16_t* line;
    const char16_t* separators;
    WCHAR separator;
    const char16_t* verb;
    const char16_t* argument;
    const char16_t* rest;
  } rows[] = {
      {u"a.b c", u". \t", u'.', u"a", u"", u"b c"},
      {u"abc", u". \t", 0, u"abc", u"", u""},
      {u"x 5", u". \t", u' ', u"x", u"", u"5"},
      {u"x\t\"a.b\"", u". \t", u'\t', u"x", u"", u"\"a.b\""},
      {u"a.", u". \t", u'.', u"a", u"", u""},
      // The ")" inside the quoted a)b does not end the test.
      {u"(name eq \"a)b\").value 1", u"(. \t", u'(', u"", u"name eq \"a)b\"", u".value 1"},
      {u"( name eq \"a\\\")\"  ).v", u"(. \t", u'(', u"", u"name eq \"a\\\")\"", u".v"},
      {u"Erase \t(port == 22)", u"(. \t", u' ', u"Erase", u"", u"\t(port == 22)"},
      {u"Erase(port == 22)", u"(. \t", u'(', u"Erase", u"port == 22", u""},
      {u"Count(port", u"(. \t", u'(', u"Count", u"port", u""},
  };
  for (const Row& row : rows) {
    const WString line(row.line);
    ParseContext context(line, root, u"Node");
    context.SplitVerb(row.separators);
    EXPECT_EQ(context.Separator(), row.separator) << Narrow(line);
    EXPECT_EQ(context.Verb(), row.verb) << Narrow(line);
    EXPECT_EQ(context.Argument(), row.argument) << Narrow(line);
    EXPECT_EQ(context.Rest(), row.rest) << Narrow(line);
  }
  // A leading '(' may leave the verb empty, as the rows above show, but a leading '.' gives an
  // empty verb that is rejected.
  const WString verbless = u".x";
  ParseContext context(verbless, root, u"MemberMapEvaluator");
  EXPECT_EQ(ErrorOf([&] { context.SplitVerb(u". \t"); }), "MemberMapEvaluator: Input '.x': Missing verb");
}

TEST_F(ParseContextTest, EvaluateArgumentPrefixesErrors) {
  const WString good = u"listenPort 0x10";
  ParseContext context(good, root, u"MemberMapEvaluator");
  context.SplitVerb(u". \t");
  // EvaluateArgument evaluates the text after the separator through the root, so "0x10" gives 16.
  context.EvaluateArgument();
  EXPECT_EQ(context.Result().m_value, 16u);

  const WString bad = u"listenPort 08";
  ParseContext failing(bad, root, u"MemberMapEvaluator");
  failing.SplitVerb(u". \t");
  EXPECT_EQ(ErrorOf([&] { failing.EvaluateArgument(); }),
            "MemberMapEvaluator: Input 'listenPort 08': RootEvaluator: invalid numeric expression '08'");
  // RaiseError uses the same node and input prefix as errors from the evaluator.
  EXPECT_EQ(ErrorOf([&] { failing.RaiseError(u"own text"); }), "MemberMapEvaluator: Input 'listenPort 08': own text");
}

TEST(LanguageText, SplitAndFind) {
  WString head = u"h";
  WString tail = u"t";
  // SplitTextAt returns the unit at the index and puts the text before it in head and the text
  // after it in tail. With index -1 it returns 0, the whole text goes to head and tail becomes
  // empty.
  EXPECT_EQ(SplitTextAt(u"abc", 1, head, tail), u'b');
  EXPECT_EQ(head, u"a");
  EXPECT_EQ(tail, u"c");
  EXPECT_EQ(SplitTextAt(u"abc", 2, head, tail), u'c');
  EXPECT_EQ(tail, u"");
  EXPECT_EQ(SplitTextAt(u"abc", -1, head, tail), 0);
  EXPECT_EQ(head, u"abc");
  EXPECT_EQ(tail, u"");
  WString same = u"x.y";
  // The split still works when head is the same string as the source.
  EXPECT_EQ(SplitTextAt(same, 1, same, tail), u'.');
  EXPECT_EQ(same, u"x");
  EXPECT_EQ(tail, u"y");

  struct Row {
    const char16_t* text;
    ptrdiff_t index;
  } rows[] = {
      {u"ab)c", 2}, {u"\"a)\")", 4}, {u"\"a\\\")\")", 6}, {u"\"\\\\\")", 4}, {u"\"a)", -1}, {u"", -1}, {u"abc", -1},
  };
  for (const Row& row : rows) EXPECT_EQ(FindFirstOfUnquoted(row.text, u")"), row.index) << Narrow(row.text);
  EXPECT_EQ(FindFirstOfUnquoted(u"x.y z", u" ."), 1);
}

TEST(LanguageText, DisplayNamesAndPaths) {
  // The result is quoted, and tab, CR, LF, quote and backslash are escaped. Units above 0x7f
  // become \x with four hex digits, while 0x7f itself stays raw.
  EXPECT_EQ(EscapeForDisplay(u"\t\"\\\u00e9"), u"\"\\t\\\"\\\\\\x00e9\"");
  EXPECT_EQ(EscapeForDisplay(u"a\r\nb\x7f\u20ac"), u"\"a\\r\\nb\x7f\\x20ac\"");
  EXPECT_EQ(EscapeForDisplay(u""), u"\"\"");
  EXPECT_EQ(CodePageName(1252), u"code page 1252");
  EXPECT_EQ(CodePageName(65001), u"UTF-8");
  EXPECT_EQ(CodePageName(65502), u"ASCII");
  EXPECT_EQ(JoinMemberPath(u"", u"server"), u"server");
  EXPECT_EQ(JoinMemberPath(u"server", u"logging"), u"server.logging");
}

TEST(LanguageText, CompareUnitsFoldingAZ) {
  struct Row {
    const char16_t* a;
    const char16_t* b;
    bool fold;
    int sign;
  } rows[] = {
      {u"abc", u"abc", false, 0},
      {u"ab", u"abc", false, -1},
      {u"b", u"ab", false, 1},
      {u"ABC", u"abc", false, -1},
      {u"ABC", u"abc", true, 0},
      {u"[", u"a", true, -1},
      {u"\u00c9cole", u"\u00e9cole", true, -1},
      {u"\uffff", u"a", false, 1},
      {u"", u"", true, 0},
  };
  for (const Row& row : rows) {
    const int result = CompareUnitsFoldingAZ(row.a, row.b, row.fold);
    EXPECT_EQ((result > 0) - (result < 0), row.sign) << Narrow(row.a) << " / " << Narrow(row.b);
  }
}

TEST(ExpressionResultText, ToStringAndEquals) {
  ExpressionResult result;
  WString text;
  EXPECT_EQ(result.ToString(text, true), u"0");
  result.m_value = 4294967295u;
  EXPECT_EQ(result.ToString(text, false), u"4294967295");
  result.m_type = ExpressionResult::kIpAddress;
  result.m_value = 0x0A000001;
  // An IP address prints its highest byte first, so 0x0A000001 prints as 10.0.0.1.
  EXPECT_EQ(result.ToString(text, false), u"10.0.0.1");
  result.m_type = ExpressionResult::kString;
  result.m_text = u"a\"b";
  EXPECT_EQ(result.ToString(text, false), u"a\"b");
  // A string is quoted and escaped only when the flag is true, and a literal is never quoted.
  EXPECT_EQ(result.ToString(text, true), u"\"a\\\"b\"");
  result.m_type = ExpressionResult::kLiteral;
  EXPECT_EQ(result.ToString(text, true), u"a\"b");
  // Type 4 and a negative type both throw, and the message names the value.
  for (int32_t type : {4, -1}) {
    result.m_type = type;
    EXPECT_EQ(ErrorOf([&] { result.ToString(text, false); }),
              "ExpressionResult::ToString(): unrecognized value type " + std::to_string(type));
  }
  result.Clear();
  EXPECT_EQ(result.m_type, ExpressionResult::kNumber);
  EXPECT_EQ(result.m_value, 0u);
  EXPECT_TRUE(result.m_text.empty());
  EXPECT_FALSE(result.m_isMemberPath);

  ExpressionResult a;
  ExpressionResult b;
  a.m_text = u"ignored for numbers";
  // Numbers compare without looking at m_text.
  EXPECT_TRUE(a.Equals(b));
  b.m_type = ExpressionResult::kIpAddress;
  EXPECT_FALSE(a.Equals(b));
  a.m_type = b.m_type = ExpressionResult::kString;
  EXPECT_FALSE(a.Equals(b));
  b.m_text = a.m_text;
  EXPECT_TRUE(a.Equals(b));
  // Matching but unrecognized types still compare unequal.
  a.m_type = b.m_type = 9;
  EXPECT_FALSE(a.Equals(b));
}

}  // namespace

}  // namespace parse_context_test
