// The general help text of the language: what an empty query answers.
#include "evaluators/root_evaluator.h"
#include "evaluators/test_expression.h"

namespace {

// Each line lacks its line ending; GeneralHelpText appends CRLF. The "?", "*", "%" and SetDefaults
// forms it describes are answered by the nested evaluators' own Process and Query.
const char16_t* const kIntroduction[] = {
    u"- The \"?\" query will display possible instructions and queries at the root",
    u"  level. The \"*\" query will display current values of the whole hierarchy.",
    u"  The \"%\" query will do the same, but without values that equal defaults.",
    u"- The \"SetDefaults\" instruction will reset the whole hierarchy to defaults.",
    u"- Most nested types understand the following special query types:",
    u"    <type>.? for a list of possible instructions and queries",
    u"    <type>.* for the current values of all contained elements",
    u"    <type>.% for the list of those values that differ from their defaults",
    u"- Most nested types understand the following special instruction:",
    u"    <type>.SetDefaults to set that type and its descendants to their defaults",
    u"- Contained types are referenced by appending their names to their parents,",
    u"  separated by a single dot, e.g.: 'someType.someSubType.?'",
    u"- Test expressions are possible in some contexts",
};

// The escaped "\\\\" in the source shows as "\\" in the help, which is how a string expression
// writes one backslash, since EvaluateString turns "\\" into "\".
const char16_t* const kWithClauses[] = {
    u"- 'With' clauses provide easier access to deeply nested settings. For example:",
    u"    With someType.list.(name eqi \"Default\") {",
    u"      fileNameSetting \"c:\\\\SomeFile\"",
    u"      With listenSks.New {",
    u"        listenIntf 10.10.10.1",
    u"        listenPort 5554",
    u"      }",
    u"      listenSks.NewCommit",
    u"    }",
    u"  This has identical effects to:",
    u"    someType.list.(name eqi \"Default\").fileNameSetting \"c:\\\\SomeFile\"",
    u"    someType.list.(name eqi \"Default\").listenSks.New.listenIntf 10.10.10.1",
    u"    someType.list.(name eqi \"Default\").listenSks.New.listenPort 5554",
    u"    someType.list.(name eqi \"Default\").listenSks.NewCommit",
    u"- The \"WithClauses\" query shows the currently active With clauses.",
};

}  // namespace

// Built fresh on each call: introduction, then the test-expression help indented by two spaces,
// then the With clause lines. Evaluate returns it for an empty query.
WString RootEvaluator::GeneralHelpText() {
  WString text;
  for (const char16_t* line : kIntroduction) text += WString(line) + u"\r\n";
  text += AppendTestExpressionHelp(u"  ");
  for (const char16_t* line : kWithClauses) text += WString(line) + u"\r\n";
  return text;
}
