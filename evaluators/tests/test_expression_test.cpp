/*
 * Tests for test expressions, the parenthesized filters that pick a list entry by one of its
 * members. The fixture gives every check a fresh stub entry and root evaluator, and Holds
 * evaluates one expression against that entry. The Relations rows pin down the outcome of numeric,
 * address, literal and string operators. The Errors rows pin down the exact text of each refusal.
 * The last test pins down the help text.
 */
#include <gtest/gtest.h>

#include "evaluators/test_expression.h"
#include "stub_tree.h"
#include "winplat/testing.h"

namespace test_expression_test {

namespace {

using winplat::testing::FreshMachine;

// Members initialize in declaration order, so tree must stay above root, which is built from it.
class TestExpressionTest : public ::testing::Test {
 protected:
  FreshMachine machine;
  StubTree tree;
  RootEvaluator root{tree};
  StubEntry entry;

  // A new IsolatedEvaluator is built for each call, so no parse state carries from one row to the
  // next; entry's current fields decide the answer.
  bool Holds(const WString& test) { return IsolatedEvaluator(entry).Test(test, root); }
};

// The expectations show that a leading 0 reads as octal and 0x as hex: 026 is 2*8+6 = 22 and 0x16
// is 1*16+6 = 22, so both equal port.
TEST_F(TestExpressionTest, Relations) {
  struct Row {
    const char16_t* test;
    bool holds;
  } rows[] = {
      // port is 22: every spacing of the numeric operators.
      {u"port>=22", true},
      {u"port >= 22", true},
      {u"port>= 22", true},
      {u"port >=22", true},
      {u"port>22", false},
      {u"port > 21", true},
      {u"port<23", true},
      {u"port <22", false},
      {u"port<=22", true},
      {u"port==22", true},
      {u"port != 22", false},
      {u"port!=0x16", false},
      {u"port\t==\t22", true},
      {u"port == 026", true},
      {u"port < 4294967295", true},
      // Addresses compare as 32-bit values; a number may stand against an address.
      {u"addr >= 10.0.0.0", true},
      {u"addr < 10.0.0.5", false},
      {u"addr == 167772165", true},
      {u"port < 0.0.0.23", true},
      // Literals compare exactly with == and != only.
      {u"flag == true", true},
      {u"flag != True", true},
      {u"flag == false", false},
      // Strings: unit order, the shorter prefix first; "i" folds only A-Z.
      {u"name eqi \"Steve\"", true},
      {u"name eq \"Steve\"", false},
      {u"name eq \"steve\"", true},
      {u"name nei \"STEVE\"", false},
      {u"name ne \"x\"", true},
      {u"name\tgt\t\"a\"", true},
      {u"name lt \"t\"", true},
      {u"name ge \"steve\"", true},
      {u"name le \"stev\"", false},
      {u"name gti \"STEVE\"", false},
      {u"name lti \"T\"", true},
      {u"name gei \"STEVEN\"", false},
      {u"name lei \"Steve\"", true},
      {u"name  eq   \"steve\"", true},
  };
  // Narrow turns the UTF-16 expression into text gtest can print, so a failing row names itself.
  for (const Row& row : rows) EXPECT_EQ(Holds(row.test), row.holds) << Narrow(row.test);

  struct NameRow {
    const char16_t* name;
    const char16_t* test;
    bool holds;
  } names[] = {
      {u"b", u"name gt \"a\"", true},
      {u"ab", u"name gt \"a\"", true},
      {u"a", u"name gt \"a\"", false},
      {u"a", u"name lt \"ab\"", true},
      {u"\u00e9cole", u"name eqi \"\u00c9COLE\"", false},
      {u"\u00e9cole", u"name eqi \"\u00e9COLE\"", true},
      {u"\uffff", u"name gt \"\\x00ff\"", true},
  };
  for (const NameRow& row : names) {
    // The name stays set after the loop, and any later check in this test would see the last row's
    // name.
    entry.name = row.name;
    EXPECT_EQ(Holds(row.test), row.holds) << Narrow(row.test);
  }
}

// The trim check runs before parsing: "port == " fails as untrimmed, while "port ==" reaches the
// evaluator with an empty right side. "08" is refused because 8 is not an octal digit.
TEST_F(TestExpressionTest, Errors) {
  struct Row {
    const char16_t* test;
    const char* message;
  } rows[] = {
      {u"", "Test expression is empty"},
      {u" port==1", "Test expression ' port==1' is not trimmed"},
      {u"port==1\n", "Test expression 'port==1\n' is not trimmed"},
      {u"name", "Invalid test expression 'name' - no operator supplied"},
      {u">= 5", "Invalid test expression '>= 5' - left-hand part is empty"},
      {u"port=22", "Invalid test expression 'port=22' - unrecognized operator type"},
      {u"port!22", "Invalid test expression 'port!22' - unrecognized operator type"},
      {u"port = 22", "Invalid test expression 'port = 22' - no recognized operator present"},
      {u"name like \"x\"", "Invalid test expression 'name like \"x\"' - no recognized operator present"},
      {u"name eqx \"x\"", "Invalid test expression 'name eqx \"x\"' - no recognized operator present"},
      {u"name eqi", "RootEvaluator: expression is empty"},
      {u"port ==", "RootEvaluator: expression is empty"},
      {u"port == ", "Test expression 'port == ' is not trimmed"},
      {u"port ==\t08", "RootEvaluator: invalid numeric expression '08'"},
      {u"nothing == 1", "Stub: no member 'nothing'"},
      {u"flag eq true",
       "Invalid test expression 'flag eq true' - string comparison attempted with non-string arguments"},
      {u"port eq \"22\"",
       "Invalid test expression 'port eq \"22\"' - string comparison attempted with non-string arguments"},
      {u"flag > true", "Invalid test expression 'flag > true' - invalid operator for comparison of literal values"},
      {u"flag == 1",
       "The left-hand side of test expression 'flag == 1' is a literal, while the right-hand side is not; literal can "
       "only be compared to a literal"},
      {u"port == x",
       "The right-hand side of test expression 'port == x' is a literal, while the left-hand side is not; literal can "
       "only be compared to a literal"},
      {u"name == \"x\"",
       "The left-hand side of test expression 'name == \"x\"' is a string and cannot be compared numerically; use a "
       "string comparison operator"},
      {u"port == \"22\"",
       "The right-hand side of test expression 'port == \"22\"' is a string and cannot be compared numerically; use a "
       "string comparison operator"},
  };
  // Each row must fail, and the message must match exactly.
  for (const Row& row : rows) EXPECT_EQ(ErrorOf([&] { Holds(row.test); }), row.message) << Narrow(row.test);
}

TEST(TestExpressionHelp, SixIndentedLines) {
  EXPECT_EQ(AppendTestExpressionHelp(u"  "),
            u"  Example test expression:\r\n"
            u"    someType.someList.(name eqi \"steve\").someValue 123\r\n"
            u"  affects the first entry of someList where the 'name' member is \"Steve\".\r\n"
            u"  Numeric comparison operators: > < >= <= == !=\r\n"
            u"  String comparison operators: gt lt ge le eq ne\r\n"
            u"  Case-insensitive string comparison operators: gti lti gei lei eqi nei\r\n");
  // "Example test expression:" is 24 units, and \r\n makes 26, so with an empty indent the first
  // line has no leading blanks.
  EXPECT_EQ(AppendTestExpressionHelp(u"").substr(0, 26), u"Example test expression:\r\n");
}

}  // namespace

}  // namespace test_expression_test
