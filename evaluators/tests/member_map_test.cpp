/*
 * Drives a DemoSection through its member map by instruction lines, queries and direct calls, and
 * compares the text it gives back. Process applies one instruction such as "count 5" and throws on
 * a bad line. Query answers a member name or one of the queries ?, * and %, whose answers are help
 * text, a full script, and a script of the changes from the defaults. Each fixture owns a fresh
 * machine, a section and a root evaluator over it, with NoCrtRandom started in SetUp and released
 * in TearDown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/string_helpers.h"
#include "VoRarEzu/text/text_convert.h"
#include "demo_section.h"
#include "evaluators/member_kinds.h"
#include "evaluators/root_evaluator.h"
#include "stub_tree.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "winplat/testing.h"

namespace member_map_test {

namespace {

using demo::DemoSection;
using demo::InnerSection;
using winplat::testing::FreshMachine;

class MemberMapTest : public ::testing::Test {
 protected:
  // Random setup must succeed; a fatal failure here skips the test body.
  void SetUp() override {
    CodecLog log;
    ASSERT_TRUE(NoCrtRandom::Init(log));
  }
  void TearDown() override { NoCrtRandom::Release(); }

  // A query of the section; the answer as quoted text.
  std::string Ask(const WString& query, const WString& path = WString(), const WString& indent = WString()) {
    ExpressionResult result;
    section.Query(query, root, path, indent, result);
    WString text;
    return Narrow(result.ToString(text, true));
  }
  // For queries whose answer is a script or help text: a string result is required and its raw
  // text is returned, not the quoted form.
  std::string Script(const WString& query, const WString& indent = WString()) {
    ExpressionResult result;
    section.Query(query, root, WString(), indent, result);
    EXPECT_EQ(result.m_type, ExpressionResult::kString);
    return Narrow(result.m_text);
  }

  // root is built from section, so section must be declared, and thus constructed, before it.
  FreshMachine machine;
  DemoSection section;
  RootEvaluator root{section};
};

// One instruction per case on a fresh section: the error, or the member's value after it.
TEST_F(MemberMapTest, InstructionsPerKind) {
  // Every refused line is reported with this prefix, followed by the whole line.
  const std::string prefix = "MemberMapEvaluator: Input '";
  // Error cases give only the line and the error; member and value default to empty. small takes
  // 256 as 0, keeping the low 8 bits. count takes 0x10 as 16. "level 3" reads back as "high", and
  // "medium" as "mid", its primary name.
  const struct {
    const char16_t* line;
    const char* error;  // "" when accepted
    const char16_t* member = u"";
    const char* value = "";
  } cases[] = {
      {u"enabled false", "", u"enabled", "false"},
      {u"enabled 1", "", u"enabled", "true"},
      {u"enabled 0", "", u"enabled", "false"},
      {u"enabled 2", "Expression must be a boolean"},
      {u"enabled maybe", "Expression must be a boolean"},
      {u"enabled \"true\"", "Expression must be a boolean"},
      {u"count 5000", "", u"count", "5000"},
      {u"count 0x10", "", u"count", "16"},
      {u"count 0", "The value must be between 1 and 9999."},
      {u"count 10000", "The value must be between 1 and 9999."},
      {u"count 10.0.0.1", "Expression must be an unsigned integer"},
      {u"level high", "", u"level", "high"},
      {u"level medium", "", u"level", "mid"},
      {u"level 3", "", u"level", "high"},
      {u"level 4", "Expression must be a valid Level value "},
      {u"level \"low\"", "Expression must be a valid Level value "},
      {u"address 10.1.2.3", "", u"address", "10.1.2.3"},
      {u"address 5", "Expression must be an IP address"},
      {u"small 255", "", u"small", "255"},
      {u"small 256", "", u"small", "0"},
      {u"small low", "Expression must be an unsigned integer"},
      {u"color green", "", u"color", "green"},
      {u"color 2", "", u"color", "green"},
      {u"color 9", "Expression must be a valid Color value "},
      {u"shade cyan", "", u"shade", "cyan"},
      {u"title \"x\\ty\"", "", u"title", "\"x\\ty\""},
      {u"title 5", "Expression must be a string"},
      {u"legacy \"caf\\x00e9 \\x20ac\"", "", u"legacy", "\"caf\\x00e9 \\x20ac\""},
      // A character the member's code page cannot carry is refused, not stored as "?".
      {u"legacy \"\\x0416\"", "\"?\" cannot be stored: this field takes the characters of code page 1252"},
      {u"name \"Zo\\x00eb\"", "", u"name", "\"Zo\\x00eb\""},
      {u"name x", "Expression must be a string"},
      {u"blob \"0a0B\"", "", u"blob", "\"0A0B\""},
      {u"blob \"\"", "", u"blob", "\"\""},
      {u"blob 5", "Expression must be a hexadecimal string"},
      {u"ratio 24", "", u"ratio", "24"},
      {u"ratio 5",
       "Value to be assigned does not match results of values query "
       "'\"1\\r\\n2\\r\\n3\\r\\n4\\r\\n6\\r\\n8\\r\\n12\\r\\n24\\r\\n\"' for member 'ratio'"},
      {u"ratio \"24\"",
       "Value to be assigned does not match results of values query "
       "'\"1\\r\\n2\\r\\n3\\r\\n4\\r\\n6\\r\\n8\\r\\n12\\r\\n24\\r\\n\"' for member 'ratio'"},
      {u"inner.depth 9", "", u"inner.depth", "9"},
      {u"inner.on true", "", u"inner.on", "true"},
      {u"x 1", "No member named 'x' was found"},
      {u"count", "Does not contain an expression"},
      {u"inner.", "Does not contain an expression"},
      {u"count.x 1", "Member 'count' is of a primitive type"},
      {u"inner 5", "Member 'inner' is of a constructed type, must be followed by '.' and sub-member"},
      {u"inner. depth 5", "Member 'inner' is of a constructed type, must be followed by '.' and sub-member"},
      {u"count ", "Not trimmed"},
      {u"count \"", "RootEvaluator: unmatched quote in string expression '\"'"},
  };
  // Each case runs on its own section so earlier lines cannot affect it. The "*" answer taken
  // first proves that a refused line leaves every member as it was.
  for (const auto& c : cases) {
    DemoSection fresh;
    RootEvaluator freshRoot{fresh};
    ExpressionResult before;
    fresh.Query(u"*", freshRoot, WString(), WString(), before);
    // ErrorOf gives "(no error)" when nothing is thrown, as the accepted branch below expects.
    const std::string error = ErrorOf([&] { fresh.Process(c.line, freshRoot); });
    if (*c.error) {
      EXPECT_EQ(error, prefix + Narrow(c.line) + "': " + c.error);
      ExpressionResult after;
      fresh.Query(u"*", freshRoot, WString(), WString(), after);
      EXPECT_EQ(Narrow(after.m_text), Narrow(before.m_text)) << "a failed line changes nothing: " << Narrow(c.line);
      // A refused line must leave changes at 0, and an accepted one must raise it to exactly 1.
      EXPECT_EQ(fresh.changes, 0) << Narrow(c.line);
      continue;
    }
    ASSERT_EQ(error, "(no error)") << Narrow(c.line);
    EXPECT_EQ(fresh.changes, 1) << Narrow(c.line);
    ExpressionResult value;
    fresh.Query(c.member, freshRoot, WString(), WString(), value);
    WString text;
    EXPECT_EQ(Narrow(value.ToString(text, true)), c.value) << Narrow(c.line);
  }
}

// A field's text gives a word member what the same text gives it as an instruction's
// value (a line ends trimmed), and is refused exactly where the instruction is.
TEST_F(MemberMapTest, FieldNumbersAreTheLanguagesNumbers) {
  // The texts probe the number syntax: separators, hex prefixes of both cases, decimals, units,
  // signs, blanks, leading zeros, dotted addresses, quotes, variables, and values at and past 32
  // bits.
  const char16_t* texts[] = {u"1500",   u"1,500",      u"0x40",       u"0X1f",       u"2.5", u"10MB",        u"7pm",
                             u" 42 ",   u"+7",         u"-5",         u"",           u"  ",  u"010",         u"08",
                             u"0x",     u"1.2.3.4",    u"abc",        u"\"5\"",      u"0",   u"99999999999", u"12 34",
                             u"$count", u"4294967295", u"4294967296", u"0x100000000"};
  for (const char16_t* text : texts) {
    SCOPED_TRACE(Narrow(text));
    uint32_t number = 0;
    WString message;
    // NumberFromText is the field parser. The same text, trimmed, is then given as an instruction
    // to an InnerSection's depth, and both must agree on accepting or refusing, on the number, and
    // on giving a message only when refused.
    const bool field = NumberFromText(text, number, message);
    InnerSection probe;
    RootEvaluator probeRoot(probe);
    const std::string error = ErrorOf([&] { probe.Process(u"depth " + TrimWhitespace(text), probeRoot); });
    EXPECT_EQ(field, error == "(no error)") << error;
    // The numbers are compared only when accepted; otherwise 0 is compared with 0.
    EXPECT_EQ(field ? probe.depth : 0u, field ? number : 0u);
    EXPECT_EQ(field, message.empty());
    // Beyond 32 bits both refuse with the range error.
    const size_t range = error.find("The value must be between");
    // Only the range error is checked for identical wording on both sides.
    if (range != std::string::npos) {
      EXPECT_EQ(Narrow(message), error.substr(range));
    }
  }
  // 99999999999 needs more than 32 bits, so the field states the full 32-bit range.
  uint32_t number = 0;
  WString message;
  EXPECT_FALSE(NumberFromText(u"99999999999", number, message));
  EXPECT_EQ(Narrow(message), "The value must be between 0 and 0xffffffff.");
}

// A nested member puts its own class in the prefix and quotes only the part of the line after its
// name. The password's argument is masked with asterisks.
TEST_F(MemberMapTest, NestedErrorsNameOnlyTheirPartOfTheLine) {
  EXPECT_EQ(ErrorOf([&] { section.Process(u"inner.x 1", root); }),
            "MemberMapEvaluator: Input 'x 1': No member named 'x' was found");
  EXPECT_EQ(ErrorOf([&] { section.Process(u"password.Set abc", root); }),
            "PasswordEvaluator: Input 'Set ********': Invalid argument type");
}

// Any line beginning with SetDefaults, whatever follows, resets everything, including inner (depth
// back to 5) and the password, so IsDefault holds afterwards.
TEST_F(MemberMapTest, SetDefaultsInstructionIgnoresTrailingTextAndResetsNestedSections) {
  for (const char16_t* line : {u"SetDefaults", u"SetDefaults and more", u"SetDefaults.x"}) {
    section.Process(u"count 5", root);
    section.Process(u"inner.depth 9", root);
    section.Process(u"password.Set \"pw\"", root);
    section.Process(line, root);
    EXPECT_TRUE(section.IsDefault()) << Narrow(line);
    EXPECT_EQ(section.inner.depth, 5u);
  }
}

// SetDefaults(false) resets only the section's own members, so inner's 9 keeps IsDefault false;
// passing true reaches inner too.
TEST_F(MemberMapTest, SetDefaultsLeavesNestedSectionsAloneUnlessRecursive) {
  section.Process(u"count 5", root);
  section.Process(u"inner.depth 9", root);
  section.SetDefaults(false);
  EXPECT_EQ(section.count, 100u);
  EXPECT_EQ(section.inner.depth, 9u);
  EXPECT_FALSE(section.IsDefault());
  section.SetDefaults(true);
  EXPECT_EQ(section.inner.depth, 5u);
  EXPECT_TRUE(section.IsDefault());
}

// Each member's query gives its own kind of result. Only a nested member's name gives a member
// path, whose text is the given path joined to the name: path top.list.3 with inner gives
// top.list.3.inner.
TEST_F(MemberMapTest, MemberQueries) {
  const struct {
    const char16_t* query;
    const char16_t* path;
    int32_t type;
    const char* text;
  } cases[] = {
      {u"enabled", u"", ExpressionResult::kLiteral, "true"},
      {u"count", u"", ExpressionResult::kNumber, "100"},
      {u"level", u"", ExpressionResult::kLiteral, "mid"},
      {u"address", u"", ExpressionResult::kIpAddress, "127.0.0.1"},
      {u"small", u"", ExpressionResult::kNumber, "7"},
      {u"color", u"", ExpressionResult::kLiteral, "red"},
      {u"title", u"", ExpressionResult::kString, "\"Demo\""},
      {u"legacy", u"", ExpressionResult::kString, "\"caf\\x00e9\""},
      {u"name", u"", ExpressionResult::kString, "\"\""},
      {u"secret", u"", ExpressionResult::kString, "\"Crypt:\""},
      {u"blob", u"", ExpressionResult::kString, "\"0A0B\""},
      {u"inner.depth", u"", ExpressionResult::kNumber, "5"},
      {u"inner", u"", ExpressionResult::kString, "\"inner\""},
      {u"inner", u"top.list.3", ExpressionResult::kString, "\"top.list.3.inner\""},
  };
  for (const auto& c : cases) {
    ExpressionResult result;
    section.Query(c.query, root, c.path, WString(), result);
    EXPECT_EQ(result.m_type, c.type) << Narrow(c.query);
    EXPECT_EQ(result.m_isMemberPath, Narrow(c.query) == "inner") << Narrow(c.query);
    WString text;
    EXPECT_EQ(Narrow(result.ToString(text, true)), c.text) << Narrow(c.query);
  }
  // A nested member followed by .? gives that member's own help.
  EXPECT_EQ(Ask(u"inner.?").substr(0, 10), "\"Supports ");

  // A primitive member followed by anything is refused here, and so is a nested member followed by
  // anything but a dot and a sub-member. The wording differs from the instruction errors for the
  // same lines.
  const struct {
    const char16_t* query;
    const char* error;
  } errors[] = {
      {u"count.x", "Invalid characters following primitive member 'count'"},
      {u"count x", "Invalid characters following primitive member 'count'"},
      {u"x", "No member named 'x' was found"},
      {u"inner.", "Unrecognized trailing characters after member name"},
      {u"inner x", "Unrecognized trailing characters after member name"},
      {u"inner. depth", "Unrecognized trailing characters after member name"},
  };
  for (const auto& e : errors)
    EXPECT_EQ(ErrorOf([&] { Ask(e.query); }), "MemberMapEvaluator: Input '" + Narrow(e.query) + "': " + e.error);
}

// The help lists the members in map order with kind and default, an indented help line where one
// exists, and a separator. It then gives the flag legend and each enumeration type used, Boolean
// included, ordered by type name. In the flag column, > marks a sort-key member and ! a unique
// one.
TEST_F(MemberMapTest, HelpText) {
  const std::string expected =
      "Supports *, %, ? queries and SetDefaults.\r\n"
      "Members:\r\n"
      "    enabled, boolean, default=true\r\n"
      "      Turns the demo on.\r\n"
      " >! count, word32, default=100\r\n"
      "    level, word32 enum, type=Level, default=mid\r\n"
      "    address, IP address, default=127.0.0.1\r\n"
      "    small, byte, default=7\r\n"
      "    ----------\r\n"
      " >  color, byte enum, type=Color, default=red\r\n"
      "    title, string (Unicode), default=\"Demo\"\r\n"
      "    legacy, string (code page 1252), default=\"caf\\x00e9\"\r\n"
      "    name, string (UTF-8, nc), default=\"\"\r\n"
      "    secret, encrypted string (UTF-8), default=(empty)\r\n"
      "    blob, binary string, default=\"0A0B\"\r\n"
      "    ratio, word32, default=1\r\n"
      "      Restricted values: \"1\\r\\n2\\r\\n3\\r\\n4\\r\\n6\\r\\n8\\r\\n12\\r\\n24\\r\\n\"\r\n"
      "    shade, byte enum, type=Color, default=cyan\r\n"
      "    inner, nested type (query with .? for more info)\r\n"
      "    tiny, nested type (query with .? for more info)\r\n"
      "    password, password (reversible) (query with .? for more info)\r\n"
      "Flags:\r\n"
      "  Members flagged '>' are part of sort order.\r\n"
      "  Members flagged '!' are part of unique constraint.\r\n"
      "Boolean enumeration type:\r\n"
      "  false (0), true (1)\r\n"
      "Color enumeration type:\r\n"
      "  red (1), green (2)\r\n"
      "Level enumeration type:\r\n"
      "  low (1), mid (2), high (3)\r\n"
      "  Alternate names: medium (2)\r\n";
  EXPECT_EQ(Script(u"?"), expected);

  // No flagged member: no "Flags:" part; help wrapped at 72 with 6 blanks.
  EXPECT_EQ(Narrow(section.inner.AccessMemberInfo(u"depth").m_help), "How deep the [I]inner[/I] part goes.");
  ExpressionResult inner;
  section.inner.Query(u"?", root, WString(), WString(), inner);
  EXPECT_EQ(Narrow(inner.m_text),
            "Supports *, %, ? queries and SetDefaults.\r\n"
            "Members:\r\n"
            "    depth, word32, default=5\r\n"
            "      How deep the inner part goes.\r\n"
            "    label, string (Unicode), default=\"\"\r\n"
            "    on, boolean, default=false\r\n"
            "Boolean enumeration type:\r\n"
            "  false (0), true (1)\r\n");
}

// Lines of `text` from `first` on, up to the next one that does not start with `indent`
// blanks, each checked to fit `width` columns; joined by blanks without their indent.
std::string Unwrap(const std::vector<std::string>& lines, size_t first, size_t indent, size_t width) {
  std::string joined;
  // A line belongs to the block while its first indent characters are blanks. The character after
  // them must not be a blank, so each line is indented by exactly indent.
  for (size_t i = first; i < lines.size() && lines[i].compare(0, indent, std::string(indent, ' ')) == 0; ++i) {
    EXPECT_LE(lines[i].size(), width) << lines[i];
    EXPECT_NE(lines[i][indent], ' ') << lines[i];
    joined += (joined.empty() ? "" : " ") + lines[i].substr(indent);
  }
  return joined;
}

// The values query of tiny's size is too long for one line. Its values start on the line after
// "Restricted values: ", indented 8 blanks, and the help follows indented 6; both must rejoin to
// the original text.
TEST_F(MemberMapTest, LongValuesQueryAndHelpAreWrapped) {
  ExpressionResult tiny;
  section.tiny.Query(u"?", root, WString(), WString(), tiny);
  std::vector<std::string> lines;
  const std::string text = Narrow(tiny.m_text);
  // Splits the answer at each CRLF into lines without their line ends.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 6u) << text;
  EXPECT_EQ(lines[2], "    size, byte, default=3");
  EXPECT_EQ(lines[3], "      Restricted values: ");
  EXPECT_EQ(Unwrap(lines, 4, 8, 70), Narrow(demo::TinySection::kSizes));
  // Skips the 8-blank lines of the values query to reach the first help line.
  size_t help = 5;
  while (help < lines.size() && lines[help].compare(0, 8, "        ") == 0) ++help;
  EXPECT_GT(help, 5u) << "the values query takes two lines";
  EXPECT_EQ(Unwrap(lines, help, 6, 72),
            "The size of the tiny part, in units that nobody has ever measured, kept here only so that the help "
            "text is long enough to be wrapped over several lines.");
  EXPECT_EQ(text.find("Flags:"), std::string::npos);
}

// % gives SetDefaults, then a line for each member that differs from its default. Given an indent,
// the SetDefaults line is left out and every line is indented, so an unchanged section gives empty
// text.
TEST_F(MemberMapTest, StarAndPercentScripts) {
  EXPECT_EQ(Script(u"%"), "SetDefaults\r\n");
  EXPECT_EQ(Script(u"%", u"  "), "");
  // * writes every member in map order, in instruction form. inner has three members, so it
  // appears as a With block, while tiny and password stay dotted.
  EXPECT_EQ(Script(u"*"),
            "enabled true\r\n"
            "count 100\r\n"
            "level mid\r\n"
            "address 127.0.0.1\r\n"
            "small 7\r\n"
            "color red\r\n"
            "title \"Demo\"\r\n"
            "legacy \"caf\\x00e9\"\r\n"
            "name \"\"\r\n"
            "secret \"Crypt:\"\r\n"
            "blob \"0A0B\"\r\n"
            "ratio 1\r\n"
            "shade cyan\r\n"
            "With inner {\r\n"
            "  depth 5\r\n"
            "  label \"\"\r\n"
            "  on false\r\n"
            "}\r\n"
            "tiny.size 3\r\n"
            "password.Crypt \"\"\r\n");
  section.Process(u"count 5", root);
  section.Process(u"inner.depth 9", root);
  EXPECT_EQ(Script(u"%"), "SetDefaults\r\ncount 5\r\ninner.depth 9\r\n");
  // inner now has three changes, so % switches it from the dotted form to a With block.
  section.Process(u"inner.on 1", root);
  section.Process(u"inner.label \"x\"", root);
  EXPECT_EQ(Script(u"%", u"    "),
            "    count 5\r\n"
            "    With inner {\r\n"
            "      depth 9\r\n"
            "      label \"x\"\r\n"
            "      on true\r\n"
            "    }\r\n");
}

// A "*" script run line by line through the root on a fresh section gives every value back.
TEST_F(MemberMapTest, StarScriptReplaysThroughTheRoot) {
  // Sets every member away from its default, with escapes, non-ASCII text and a secret given as
  // Plain:. Each line of the * answer is then fed to a new root; WithClauses is empty at the end
  // because each With block was closed.
  for (const char16_t* line :
       {u"enabled false", u"count 77", u"level low", u"address 192.168.0.1", u"small 200", u"color green",
        u"title \"a\\\"b\\\\c\\x263a\"", u"legacy \"na\\x00efve\"", u"name \"\\x00fcber\"", u"secret \"Plain:s3cret\"",
        u"blob \"DEADbeef\"", u"ratio 12", u"inner.depth 1", u"inner.label \"deep\"", u"inner.on true", u"tiny.size 9",
        u"password.Set \"p\\x00e4ss\""})
    section.Process(line, root);
  const std::string script = Script(u"*");
  DemoSection copy;
  RootEvaluator copyRoot{copy};
  size_t start = 0;
  ExpressionResult full;
  section.Query(u"*", root, WString(), WString(), full);
  const WString& text = full.m_text;
  // Lines are trimmed because those inside a With block are indented.
  while (start < text.size()) {
    const size_t end = text.find(u"\r\n", start);
    const WString line = TrimWhitespace(text.substr(start, end - start));
    copyRoot.Process(line);
    start = end + 2;
  }
  ExpressionResult again;
  copy.Query(u"*", copyRoot, WString(), WString(), again);
  EXPECT_EQ(Narrow(again.m_text), script);
  EXPECT_TRUE(copyRoot.WithClauses().empty());
}

TEST_F(MemberMapTest, EncryptedStringMember) {
  section.Process(u"secret \"Plain:\"", root);
  std::string stored = Ask(u"secret");
  // Even an empty plain value is stored as 72 upper-case hex digits, after 2 quotes and the
  // 6-character prefix.
  ASSERT_EQ(stored.size(), 2 + 6 + 72u) << stored;
  EXPECT_EQ(stored.substr(0, 7), "\"Crypt:");
  EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF", 7), stored.size() - 1) << "upper-case hex";

  section.Process(u"secret \"Plain:hunter2\"", root);
  stored = Ask(u"secret");
  const std::string hex = stored.substr(7, stored.size() - 8);
  // Python opens it with the member's keys.
  int status = -1;
  // An outside Python script opens the envelope with the demo keys, so the stored format is
  // checked against a separate implementation. A nonzero status points to missing python3
  // cryptography support.
  const std::vector<std::string> answers = qtest::Python(
      "envelope.py", {"open " + qtest::Hex(demo::kMacKey, 16) + " " + qtest::Hex(demo::kCipherKey, 16) + " " + hex},
      &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  EXPECT_EQ(answers[0], qtest::Hex(std::string("hunter2")));

  // Its own answer is taken back; one digit changed is refused and the old value stays.
  section.Process(u"secret " + Utf8ToWide(stored), root);
  EXPECT_EQ(Ask(u"secret"), stored);
  std::string damaged = stored;
  // Flips one hex digit of the ciphertext to 0 or 1, whichever differs from it.
  damaged[10] = damaged[10] == '0' ? '1' : '0';
  EXPECT_EQ(ErrorOf([&] { section.Process(u"secret " + Utf8ToWide(damaged), root); }),
            "MemberMapEvaluator: Input 'secret ********': Ciphertext validation failed");
  EXPECT_EQ(Ask(u"secret"), stored);

  // Only values beginning with exactly Crypt: or Plain:, case and colon included, are taken; each
  // refusal leaves the stored value.
  for (const char16_t* value : {u"\"abc\"", u"\"Crypt\"", u"\"Plain\"", u"\"plain:x\""})
    EXPECT_EQ(ErrorOf([&] { section.Process(u"secret " + WString(value), root); }),
              "MemberMapEvaluator: Input 'secret ********': Expression must be a string beginning with "
              "\"Crypt:\" or \"Plain:\"")
        << Narrow(value);
  EXPECT_EQ(Ask(u"secret"), stored);
  // The value of a failed line never appears in the message.
  const std::string error = ErrorOf([&] { section.Process(u"secret \"Plain:top\\qsecret\"", root); });
  EXPECT_EQ(error.find("top"), std::string::npos) << error;
  EXPECT_NE(error.find("'********'"), std::string::npos) << error;
  section.Process(u"secret \"Crypt:\"", root);
  EXPECT_EQ(Ask(u"secret"), "\"Crypt:\"") << "an empty envelope is the default";
}

TEST_F(MemberMapTest, AccessMemberInfoAndDefaultChangers) {
  EXPECT_THROW(section.AccessMemberInfo(u"x"), WException);
  // Thrown again so the message text can be read.
  try {
    section.AccessMemberInfo(u"x");
  } catch (const WException& error) {
    EXPECT_EQ(Narrow(error.WideText().Str()),
              "MemberMapEvaluator::AccessMemberInfo(): no member named 'x' could be found");
  }
  // The default setters change what SetDefaults stores and what the help shows. The section stops
  // being default until SetDefaults(false) applies the new defaults, after which % reports no
  // change.
  section.AccessMemberInfo(u"enabled").SetBooleanDefault(0);
  section.AccessMemberInfo(u"count").SetWord32Default(7);
  section.AccessMemberInfo(u"address").SetWord32Default(0x0A000001);
  section.AccessMemberInfo(u"small").SetByteDefault(9);
  section.AccessMemberInfo(u"name").SetCodePageStringDefault("dflt");
  EXPECT_FALSE(section.IsDefault());
  section.SetDefaults(false);
  EXPECT_TRUE(section.IsDefault());
  EXPECT_EQ(section.enabled, 0);
  EXPECT_EQ(section.count, 7u);
  EXPECT_EQ(section.address, 0x0A000001u);
  EXPECT_EQ(section.small, 9);
  EXPECT_EQ(std::string(section.name.c_str()), "dflt");
  EXPECT_NE(Script(u"?").find(" >! count, word32, default=7\r\n"), std::string::npos);
  EXPECT_EQ(Script(u"%"), "SetDefaults\r\n");
}

TEST_F(MemberMapTest, EachObjectHasItsOwnMemberMap) {
  section.Process(u"inner.depth 9", root);
  // The copy starts with the source's values.
  demo::InnerSection copy(section.inner);
  EXPECT_EQ(copy.depth, 9u);
  RootEvaluator copyRoot{copy};
  copy.Process(u"depth 3", copyRoot);
  EXPECT_EQ(copy.depth, 3u);
  EXPECT_EQ(section.inner.depth, 9u) << "the copy's descriptors point into the copy";
  EXPECT_NE(&copy.GetMemberMap(), &section.inner.GetMemberMap());
  EXPECT_TRUE(section.IsMemberMap());
  EXPECT_EQ(section.GetMemberMap().m_order.size(), 17u) << "16 members and a separator";
  EXPECT_EQ(section.AccessMemberInfo(u"inner").m_nestedIsMemberMap, 1);
  EXPECT_EQ(section.AccessMemberInfo(u"tiny").m_nestedIsMemberMap, 0) << "not updated";
}

TEST_F(MemberMapTest, DescribeEvaluatorMembersForms) {
  // One or two lines: dotted; three or more: a With block.
  section.Process(u"inner.depth 9", root);
  // With %, only changed members are written, dotted and with the given indent. An unchanged tiny
  // gives its name and a dot.
  EXPECT_EQ(Narrow(DescribeEvaluatorMembers(u"%", section.inner, root, u"top", u"  ", u"inner")),
            "  inner.depth 9\r\n");
  EXPECT_EQ(Narrow(DescribeEvaluatorMembers(u"%", section.tiny, root, u"top", u"", u"tiny")), "tiny.\r\n");
  EXPECT_EQ(Narrow(DescribeEvaluatorMembers(u"*", section.inner, root, u"", u"", u"inner")),
            "With inner {\r\n  depth 9\r\n  label \"\"\r\n  on false\r\n}\r\n");
  // An answer that is not a string.
  StubTree stub;
  // The stub's answer to num is not a string, so the call throws and names the full query it
  // stands for.
  EXPECT_EQ(ErrorOf([&] { DescribeEvaluatorMembers(u"num", stub, root, u"top", u"", u"n"); }),
            "DescribeEvaluatorMembers: the equivalent of a 'top.n.num' query returned with an invalid result type");
}

}  // namespace

}  // namespace member_map_test
