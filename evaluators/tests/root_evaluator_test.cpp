/*
 * Tests RootEvaluator's expression evaluation and instruction processing over a StubTree. The
 * fixture builds the evaluator on a fresh machine, and Value evaluates one text in a chosen
 * context. Numeric parsing is cross-checked against glibc's wcstoul and swscanf through
 * GlibcNumber. Error messages, string escapes, the help text and the nesting of With clauses are
 * checked against tables of expected results. The stub's recorded queries and processed lines show
 * which full paths reached the tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

#include "evaluators/language_text.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/test_expression.h"
#include "stub_tree.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace root_evaluator_test {

namespace {

using winplat::testing::FreshMachine;

// Members are built in declaration order, so tree exists before root is constructed over it.
class RootEvaluatorTest : public ::testing::Test {
 protected:
  FreshMachine machine;
  StubTree tree;
  RootEvaluator root{tree};

  // Value defaults to kValueContext; the tables pass raw contexts such as 0, 1, 5 and 7 directly.
  ExpressionResult Value(const WString& text, int32_t context = RootEvaluator::kValueContext) {
    ExpressionResult result;
    root.Evaluate(text, result, context);
    return result;
  }
};

// What glibc's own conversions make of a numeric expression: the number, or the
// address read with the same pattern; false when they do not give one.
bool GlibcNumber(const std::string& text, ExpressionResult& out) {
  // Each char is widened one to one into a wchar_t; every text passed here is ASCII.
  const std::wstring w(text.begin(), text.end());
  wchar_t* end = nullptr;
  // Base 0 lets wcstoul choose the radix from the prefix: "010" reads as octal 8 and "0x1F" as 31.
  // Conversion stops at the first unusable character and leaves end pointing at it.
  const unsigned long value = std::wcstoul(w.c_str(), &end, 0);
  out.Clear();
  out.m_value = static_cast<uint32_t>(value);
  // The whole text was consumed, so the text is a plain number.
  if (*end == 0) return true;
  unsigned int b = 0, c = 0, d = 0;
  wchar_t after = 0;
  if (*end != L'.' || value > 255 || std::swscanf(end, L".%u.%u.%u%lc", &b, &c, &d, &after) != 3) return false;
  if (b > 255 || c > 255 || d > 255) return false;
  out.m_type = ExpressionResult::kIpAddress;
  out.m_value = static_cast<uint32_t>(value << 24 | b << 16 | c << 8 | d);
  return true;
}

TEST_F(RootEvaluatorTest, NumbersAndAddressesAgreeWithGlibc) {
  struct Row {
    const char* text;
    int32_t type;
    uint32_t value;
    const char* printed;
  } rows[] = {
      {"010", 0, 8, "8"},
      {"0x1F", 0, 31, "31"},
      {"+7", 0, 7, "7"},
      {"4294967295", 0, 4294967295u, "4294967295"},
      {"0", 0, 0, "0"},
      {"192.168.1.1", 1, 0xC0A80101u, "192.168.1.1"},
      {"10.0.0.1", 1, 0x0A000001u, "10.0.0.1"},
      {"0.0.0.0", 1, 0, "0.0.0.0"},
      {"255.255.255.255", 1, 0xFFFFFFFFu, "255.255.255.255"},
  };
  // Each text is checked three ways: against the expected type and value, against GlibcNumber's
  // result through Equals, and by printing it back with ToString.
  for (const Row& row : rows) {
    const WString text(row.text, row.text + strlen(row.text));
    ExpressionResult ours = Value(text);
    ExpressionResult glibc;
    // ASSERT stops the test at once if glibc rejects a row, since the Equals check would then
    // compare against nothing.
    ASSERT_TRUE(GlibcNumber(row.text, glibc)) << row.text;
    EXPECT_EQ(ours.m_type, row.type) << row.text;
    EXPECT_EQ(ours.m_value, row.value) << row.text;
    EXPECT_TRUE(ours.Equals(glibc)) << row.text;
    WString printed;
    EXPECT_EQ(Narrow(ours.ToString(printed, true)), row.printed);
  }
}

TEST_F(RootEvaluatorTest, ValueErrors) {
  struct Row {
    const char16_t* text;
    int32_t context;
    const char* message;
  } rows[] = {
      {u"08", 1, "RootEvaluator: invalid numeric expression '08'"},
      {u"1.2.3", 1, "RootEvaluator: invalid numeric expression or IP address '1.2.3'"},
      {u"1.2.3.4.5", 1, "RootEvaluator: invalid numeric expression or IP address '1.2.3.4.5'"},
      {u"1.2.3.256", 1, "RootEvaluator: invalid IP address '1.2.3.256'"},
      {u"1.2.3.4294967296", 1, "RootEvaluator: invalid IP address '1.2.3.4294967296'"},
      {u"256.1.1.1", 1, "RootEvaluator: invalid numeric expression '256.1.1.1'"},
      {u"12abc", 1, "RootEvaluator: invalid numeric expression '12abc'"},
      {u"+", 1, "RootEvaluator: invalid numeric expression '+'"},
      {u"0x", 1, "RootEvaluator: invalid numeric expression '0x'"},
      {u"\"", 1, "RootEvaluator: unmatched quote in string expression '\"'"},
      {u"\"abc", 1, "RootEvaluator: unmatched quote in string expression '\"abc'"},
      {u"\"\\x41\"", 1,
       "RootEvaluator: invalid hexadecimal escape sequence in string expression '\\x41' at position 0 - must have "
       "four hexadecimal digits"},
      {u"\"ab\\x00g1\"", 1,
       "RootEvaluator: invalid hexadecimal escape sequence in string expression 'ab\\x00g1' at position 2 - must "
       "have four hexadecimal digits"},
      {u"\"\\x 041\"", 1,
       "RootEvaluator: invalid hexadecimal escape sequence in string expression '\\x 041' at position 0 - must "
       "have four hexadecimal digits"},
      {u"\"\\18\"", 1,
       "RootEvaluator: invalid octal escape sequence in string expression '\\18' at position 0 - must have three "
       "octal digits"},
      {u"\"a\\\"", 1, "RootEvaluator: invalid escape sequence in string expression 'a\\' at position 1"},
      {u"\"x\\q\"", 1, "RootEvaluator: unrecognized escape sequence in expression 'x\\q' at position 1"},
      {u"", 1, "RootEvaluator: expression is empty"},
      {u" \t\r\n", 1, "RootEvaluator: expression is empty"},
      {u"word", 7, "RootEvaluator: unrecognized context value"},
      {u"$nothing", 1, "Stub: no member 'nothing'"},
  };
  // ErrorOf runs the lambda and returns the message it raised. The stub's own message for
  // "$nothing" comes back unchanged.
  for (const Row& row : rows) {
    EXPECT_EQ(ErrorOf([&] { Value(row.text, row.context); }), row.message) << Narrow(row.text);
  }
  // glibc's conversions reject the same numeric texts (values below 2^32).
  for (const char* text : {"08", "1.2.3", "1.2.3.4.5", "1.2.3.256", "256.1.1.1", "12abc", "+", "0x", "1.2.3.4 x"}) {
    ExpressionResult ignored;
    EXPECT_FALSE(GlibcNumber(text, ignored)) << text;
    EXPECT_NE(ErrorOf([&] { Value(WString(text, text + strlen(text))); }), "(no error)") << text;
  }
}

// Context 1 reads quoted text with its escapes and keeps other words as literal text trimmed of
// outer spaces. "$" names a tree member even when spaces or tabs follow it. In context 0 a bare
// word is a member path.
TEST_F(RootEvaluatorTest, StringsLiteralsAndPaths) {
  struct Row {
    const char16_t* text;
    int32_t context;
    int32_t type;
    const char16_t* value;
  } rows[] = {
      {u"\"a\\tb\"", 1, 2, u"a\tb"},
      {u"\"\\x0041\"", 1, 2, u"A"},
      {u"\"\\x00e9\\x00C9\"", 1, 2, u"\u00e9\u00c9"},
      {u"\"\\101\"", 1, 2, u"A"},
      {u"\"\\\"\\'\\\\\\a\\b\\f\\n\\r\\v\"", 1, 2, u"\"'\\\a\b\f\n\r\v"},
      {u"\"\"", 1, 2, u""},
      {u"-1", 1, 3, u"-1"},
      {u"true", 1, 3, u"true"},
      {u"  spaced  ", 1, 3, u"spaced"},
      {u"$str", 1, 2, u"hello"},
      {u"$ \tstr", 0, 2, u"hello"},
      {u"str", 0, 2, u"hello"},
      {u"\"q\"", 0, 2, u"q"},
      {u"\"q\"", 5, 2, u"q"},
  };
  for (const Row& row : rows) {
    ExpressionResult result = Value(row.text, row.context);
    EXPECT_EQ(result.m_type, row.type) << Narrow(row.text);
    EXPECT_EQ(result.m_text, WString(row.value)) << Narrow(row.text);
  }
  // "$num" reads the stub's numeric member, and in context 5 "12" reads as the number 12.
  EXPECT_EQ(Value(u"$num", 1).m_value, 42u);
  EXPECT_EQ(Value(u"12", 5).m_value, 12u);
}

TEST_F(RootEvaluatorTest, EscapedDisplayReadsBack) {
  const WString original = u"tab\t \"quoted\" back\\slash \u00e9\u20ac\r\n\x7f";
  // Escaping for display and then evaluating in the default context must give back the original
  // text, including the quotes, backslash, CR LF, DEL and characters beyond Latin-1.
  EXPECT_EQ(Value(EscapeForDisplay(original)).m_text, original);
}

TEST_F(RootEvaluatorTest, QueriesHelpAndWithClauses) {
  ExpressionResult help = Value(u"", RootEvaluator::kQueryContext);
  EXPECT_EQ(help.m_type, ExpressionResult::kString);
  EXPECT_EQ(help.m_text, RootEvaluator::GeneralHelpText());
  // 13 + 6 + 15 lines, each ending in CR LF.
  size_t lines = 0;
  // Counts the CR LF pairs; stepping on by 2 skips past each match.
  for (size_t at = 0; (at = help.m_text.find(u"\r\n", at)) != WString::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 34u);
  // The text ends with a CR LF pair.
  EXPECT_EQ(help.m_text.size() - help.m_text.rfind(u"\r\n"), 2u);
  // The first LF is directly preceded by a CR.
  EXPECT_EQ(help.m_text.find(u"\n"), help.m_text.find(u"\r\n") + 1);
  EXPECT_NE(help.m_text.find(u"  Example test expression:\r\n"), WString::npos);
  EXPECT_NE(help.m_text.find(u"      fileNameSetting \"c:\\\\SomeFile\"\r\n"), WString::npos);
  const WString last = u"- The \"WithClauses\" query shows the currently active With clauses.\r\n";
  EXPECT_EQ(help.m_text.substr(help.m_text.size() - last.size()), last);

  EXPECT_EQ(Value(u"WithClauses", 0).m_text, u"No With clauses are currently active.");
  EXPECT_EQ(Value(u"WithClauses", 1).m_type, ExpressionResult::kLiteral);

  root.Process(u"With a {");
  // In context 0 the active clause is prefixed, so "b.port" queries "a.b.port", which the stub
  // answers with 22.
  EXPECT_EQ(Value(u"b.port", 0).m_value, 22u);  // relative to the clause
  EXPECT_EQ(tree.queries.back(), u"a.b.port");
  EXPECT_EQ(Value(u"$num", 0).m_value, 42u);  // "$" ignores it
  EXPECT_EQ(tree.queries.back(), u"num");
  root.Process(u"With $sec.(x)");
  // Active clauses are listed one per line, each ending in CR LF; the stub resolved "$sec.(x)" to
  // "sec.7.".
  EXPECT_EQ(Value(u"WithClauses", 0).m_text, u"a.\r\nsec.7.\r\n");
}

TEST_F(RootEvaluatorTest, ProcessWithClauses) {
  root.Process(u"With a.b {");
  root.Process(u"With c");
  // A nested With appends its path to the enclosing "a.b.".
  EXPECT_EQ(root.WithClauses(), (std::vector<WString>{u"a.b.", u"a.b.c."}));
  root.Process(u"x 5");
  // Instructions are prefixed with the innermost clause before they reach the tree.
  EXPECT_EQ(tree.processed.back(), u"a.b.c.x 5");
  root.Process(u"}");
  // "}" and "EndWith" each pop one clause, so the two lines empty the stack; surrounding
  // whitespace is trimmed.
  root.Process(u"\tEndWith ");
  EXPECT_TRUE(root.WithClauses().empty());
  root.Process(u"  x 5 ");
  EXPECT_EQ(tree.processed.back(), u"x 5");
  root.Process(u"With");  // four units: an instruction for the root node
  EXPECT_EQ(tree.processed.back(), u"With");
  root.Process(u"With \t ");  // trimmed to the same four units
  EXPECT_EQ(tree.processed.back(), u"With");
  // "Withx" is not the keyword, so the line passes through unchanged.
  root.Process(u"Withx y");
  EXPECT_EQ(tree.processed.back(), u"Withx y");
  // A tab may separate the keyword from the path, and "{" may follow the path directly.
  root.Process(u"With\tsec.(x){");
  EXPECT_EQ(root.WithClauses(), std::vector<WString>{u"sec.7."});
  root.Process(u"}");

  struct Row {
    const char16_t* line;
    const char* message;
  } rows[] = {
      {u"}", "RootEvaluator: EndWith: there is no with clause to end"},
      {u"EndWith", "RootEvaluator: EndWith: there is no with clause to end"},
      {u"With $", "RootEvaluator: the With clause requires a non-empty path parameter"},
      {u"With {", "RootEvaluator: the With clause requires a non-empty path parameter"},
      {u"With num", "RootEvaluator: the With expression must resolve to a canonical member path"},
      {u"With str {", "RootEvaluator: the With expression must resolve to a canonical member path"},
      {u"With nowhere", "Stub: no member 'nowhere'"},
      {u"", "RootEvaluator: instruction is empty"},
      {u" \r\n\t", "RootEvaluator: instruction is empty"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ErrorOf([&] { root.Process(row.line); }), row.message) << Narrow(row.line);
    // None of the failing lines may leave a clause behind.
    EXPECT_TRUE(root.WithClauses().empty()) << Narrow(row.line);
  }
  // A failed line inside a clause leaves the stack as it was.
  root.Process(u"With a");
  // "b.port" under "a." resolves to a number, not a member path, so the push is refused.
  EXPECT_NE(ErrorOf([&] { root.Process(u"With b.port"); }), "(no error)");
  EXPECT_EQ(root.WithClauses(), std::vector<WString>{u"a."});
}

TEST(FoldString, CopiesUnchanged) {
  FreshMachine machine;
  StubTree tree;
  RootEvaluator root(tree);
  WString out = u"old";
  // FoldString answers true and overwrites the old content with the text unchanged, the fullwidth
  // letter included.
  EXPECT_TRUE(root.FoldString(out, u"\uFF21 x"));
  EXPECT_EQ(out, u"\uFF21 x");
}

}  // namespace

}  // namespace root_evaluator_test
