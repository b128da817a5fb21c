/*
 * Runs the sorted-list instruction and query language end to end through a RootEvaluator over a
 * test Section, whose lists are reached as spare, rules and bindings. The ListLanguage fixture
 * turns each thrown EvaluationErr into its message text, so tables of inputs can be checked
 * against exact messages. Those messages start with the list's prefix and echo the input the list
 * received. The tests cover parse errors, the pending New entry and its commit rules, and
 * selecting entries by id, by test expression and with All. They also cover entries that go back
 * to New after a failed reposition, the help text, and dumps that must rebuild an identical tree
 * when replayed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"
#include "list_elements.h"
#include "stub_tree.h"
#include "winplat/testing.h"

namespace sorted_list_language_test {

namespace {

using listtest::Section;

// Widens each char into one UTF-16 unit, so only ASCII text converts faithfully; every string in
// these tests is ASCII.
WString Wide(const std::string& text) { return WString(text.begin(), text.end()); }

class ListLanguage : public ::testing::Test {
 protected:
  // The error of one instruction line, or "(no error)".
  std::string Run(const std::string& line) {
    // Only EvaluationErr is turned into text; any other exception still propagates and fails the
    // test.
    return ErrorOf([&] { root.Process(Wide(line)); });
  }
  // A failing ASSERT here returns only from Do, so the rest of the batch is skipped while the
  // calling test goes on; the streamed line names the input that failed.
  void Do(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ASSERT_EQ(Run(line), "(no error)") << line;
  }
  // The answer of a query as text, or its error.
  std::string Ask(const std::string& query) {
    ExpressionResult result;
    const std::string error = ErrorOf([&] { root.Evaluate(Wide(query), result, RootEvaluator::kQueryContext); });
    if (error != "(no error)") return error;
    WString text;
    // Member-path results get a "path:" tag so a test can tell a reference to an entry, such as
    // "path:spare.2", from a plain string value.
    return (result.m_isMemberPath ? "path:" : "") + Narrow(result.ToString(text, false));
  }

  winplat::testing::FreshMachine machine;
  Section section;
  // Declared after section so that section is already constructed when it is passed to root;
  // members are built in declaration order.
  RootEvaluator root{section};
};

// Each list error reads this prefix, then the input as the list got it (the path after the list
// name), then "': " and the message.
const char kPrefix[] = "SortedListEvaluator: Input '";

TEST_F(ListLanguage, InstructionErrors) {
  // A pending entry with port 40 lets the closing checks show that no failing instruction changed
  // it or committed it.
  Do({"spare.New.port 40"});  // pending entry 1
  const struct {
    const char* line;  // the list's part of "spare.<line>"
    const char* message;
  } cases[] = {
      {"Erase 0", "Invalid entry id, must be non-zero and numeric"},
      {"Erase x", "Invalid entry id, must be non-zero and numeric"},
      {"Erase 12x", "Invalid entry id, must be non-zero and numeric"},
      {"Erase 7", "This list does not contain an entry with the specified id"},
      {"Erase", "'Erase' requires either an id or a test expression"},
      {"Erase.x", "'Erase' requires either an id or a test expression"},
      {"Erase( )", "'Erase' requires either an id or a test expression"},
      {"Erase(port == 22) x", "Invalid characters following test expression"},
      {"Clear 1", "'Clear' takes no parameters"},
      {"Clear.", "'Clear' takes no parameters"},
      {"CreateNewWithId", "CreateNewWithId requires an id to be specified"},
      {"CreateNewWithId.5", "Invalid separator character after 'CreateNewWithId'"},
      {"CreateNewWithId(5)", "Invalid separator character after 'CreateNewWithId'"},
      {"CreateNewWithId 0", "Invalid new entry id, must be non-zero and numeric"},
      {"CreateNewWithId 5.", "Invalid new entry id, must be non-zero and numeric"},
      {"New", "Invalid separator character after 'New'"},
      {"New port 1", "Invalid separator character after 'New'"},
      {"NewCommit x", "'NewCommit' takes no parameters"},
      {"NewClear.x", "'NewClear' takes no parameters"},
      {"All port 1", "Invalid separator character after 'All'"},
      {"All. port 1", "Characters following 'All.' do not resemble an instruction"},
      {"All.", "Characters following 'All.' do not resemble an instruction"},
      {"5 port", "Invalid characters following entry id"},
      {"5. port", "Characters following '.' do not resemble an instruction"},
      {"5abc.port 1", "Invalid entry id, must be non-zero and numeric"},
      {"0.port 1", "Invalid entry id, must be non-zero and numeric"},
      {"5.port 1", "This list does not contain an entry with the specified id"},
      {"(port == 22).port 23", "No match found for 'port == 22'"},
      {"(port == 22) .port 23", "Invalid characters following closing bracket"},
      {"(port == 22). port", "Characters following ').' do not resemble an instruction"},
      {"Foo", "Sequence 'Foo' could not be interpreted"},
      {"new.port 1", "Sequence 'new' could not be interpreted"},
      {"()", "Sequence '' could not be interpreted"},
      {"-1.port 1", "Sequence '-1' could not be interpreted"},
  };
  for (const auto& c : cases) {
    // For example "Erase 0" must yield "SortedListEvaluator: Input 'Erase 0': Invalid entry id,
    // must be non-zero and numeric"; the "spare." part is not echoed.
    EXPECT_EQ(Run(std::string("spare.") + c.line), kPrefix + std::string(c.line) + "': " + c.message);
  }
  // Nothing changed: the pending entry is still there with its value.
  EXPECT_EQ(Ask("spare.New.port"), "40");
  // The pending entry is not counted, so Count stays 0 after every failure above.
  EXPECT_EQ(Ask("spare.Count"), "0");

  // The line itself as the list receives it.
  WString type;
  // Calling the list's Process directly, without the root, shows that the list itself rejects a
  // leading space, an empty line and a line that starts with a separator.
  EXPECT_EQ(ErrorOf([&] { section.spare.Process(u" Clear", root); }),
            "SortedListEvaluator: Input ' Clear': Not trimmed");
  EXPECT_EQ(ErrorOf([&] { section.spare.Process(u"", root); }), "SortedListEvaluator: No processable input");
  EXPECT_EQ(ErrorOf([&] { section.spare.Process(u".x", root); }), "SortedListEvaluator: Input '.x': Missing verb");
}

TEST_F(ListLanguage, QueryErrors) {
  const struct {
    const char* query;
    const char* message;
  } cases[] = {
      {"?.x", "Invalid characters after '?'"},
      {"*(x)", "Invalid characters after '*'"},
      {"%.x", "Invalid characters after '%'"},
      {"Count.x", "Invalid separator character after 'Count'"},
      {"Count()", "'Count' test expression is empty"},
      {"Count(port == 22) x", "Invalid characters after 'Count'"},
      {"New(x)", "Invalid separator character after 'New'"},
      {"All(x)", "Invalid separator character after 'All'"},
      {"All. port", "Characters following 'All.' do not resemble an expression"},
      {"1(x)", "Invalid characters following entry id"},
      {"1.", "Characters following '.' do not resemble an expression"},
      {"1 port", "Invalid entry id, must be non-zero and numeric"},
      {"7", "This list does not contain an entry with the specified id"},
      {"(port == 1)", "No match found for 'port == 1'"},
      {"(port == 22)x", "Invalid characters following closing bracket"},
      {"(port == 22).", "Characters following ').' do not resemble an expression"},
      {"Bogus", "Sequence 'Bogus' could not be interpreted"},
  };
  for (const auto& c : cases) {
    // Same scheme as the instruction table, but sent as queries under "bindings."; "7" fails
    // because no such id is in that list.
    EXPECT_EQ(Ask(std::string("bindings.") + c.query), kPrefix + std::string(c.query) + "': " + c.message);
  }
}

TEST_F(ListLanguage, NewCommitAndTheNewEntry) {
  // Both New.port lines set the same pending entry, which the commit makes entry 1; the next
  // pending entry takes id 2 and starts at the default port 22.
  Do({"spare.New.port 22", "spare.New.port 22", "spare.NewCommit"});
  EXPECT_EQ(Ask("spare.All.port"), "22\r\n");
  EXPECT_EQ(Ask("spare.New"), "path:spare.2");
  EXPECT_EQ(Ask("spare.New.port"), "22");
  // The pending default binding clashes with entry 1 (content), as a status-3 failure.
  EXPECT_EQ(Run("spare.NewCommit"),
            kPrefix + std::string("NewCommit': An unexpected error occured while inserting the new entry"));
  // The pending entry is reachable by its id 2 before it is committed; moving it off port 22
  // removes the clash, so this commit succeeds.
  Do({"spare.2.port 23", "spare.NewCommit"});
  // A rule equal in order to an entry: status 1, and the pending entry stays.
  Do({"rules.New.from 5", "rules.NewCommit", "rules.New.from 5"});
  EXPECT_EQ(
      Run("rules.NewCommit"),
      kPrefix + std::string("NewCommit': The new entry would be equal in sort order to another already in the list"));
  // The failed commit left the pending entry in place with its id 2.
  EXPECT_EQ(Ask("rules.New"), "path:rules.2");
  // CreateNewWithId: not unique, and the earlier pending entry is gone.
  EXPECT_EQ(Run("rules.CreateNewWithId 1"),
            kPrefix + std::string("CreateNewWithId 1': New entry creation failed - the specified id is not unique"));
  // The rejected CreateNewWithId used up id 2's pending entry, so the fresh one takes id 3.
  EXPECT_EQ(Ask("rules.New"), "path:rules.3");
  // "+1000" is accepted as an id; after the erase, the All check shows only entry 1000 left of the
  // two committed rules.
  Do({"rules.CreateNewWithId +1000", "rules.New.from 9", "rules.NewCommit", "rules.Erase -4294967295"});
  EXPECT_EQ(Ask("rules.All"), "rules.1000\r\n");
  // Erase of the pending entry's id clears it; NewClear does too.
  Do({"rules.CreateNewWithId 7", "rules.Erase 7"});
  // Erasing the pending entry's id leaves nothing reachable at 7.
  EXPECT_EQ(Ask("rules.7"), kPrefix + std::string("7': This list does not contain an entry with the specified id"));
  Do({"rules.New.from 3", "rules.NewClear"});
  // After NewClear a fresh pending entry starts with from at 0.
  EXPECT_EQ(Ask("rules.New.from"), "0");
  // A new entry that cannot be made.
  Do({"rules.CreateNewWithId 4294967295", "rules.NewCommit"});
  const std::string noEntry = "An unexpected error occurred while creating the new entry";
  EXPECT_EQ(Run("rules.New.from 1"), kPrefix + std::string("New.from 1': ") + noEntry);
  EXPECT_EQ(Ask("rules.New"), kPrefix + std::string("New': ") + noEntry);
  EXPECT_EQ(Run("rules.NewCommit"),
            kPrefix + std::string("NewCommit': An unexpected error occured while inserting the new entry"));
}

TEST_F(ListLanguage, EntriesByIdTestAndAll) {
  // The ports 10, 30 and 20 become ids 1, 2 and 3; the label holds escaped quotes.
  Do({"spare.New.port 10", "spare.NewCommit", "spare.New.port 30", "spare.NewCommit", "spare.New.port 20",
      "spare.NewCommit", "rules.New.label \"a \\\"b\\\"\"", "rules.NewCommit"});
  // All lists entries in sort order by port: 1 (10), 3 (20), 2 (30), each line ending in CRLF.
  EXPECT_EQ(Ask("spare.All"), "spare.1\r\nspare.3\r\nspare.2\r\n");
  EXPECT_EQ(Ask("spare.All.port"), "10\r\n20\r\n30\r\n");
  EXPECT_EQ(Ask("spare.All.interface"), "0.0.0.0\r\n0.0.0.0\r\n0.0.0.0\r\n");
  // The string comes back quoted and escaped, just as it was written.
  EXPECT_EQ(Ask("rules.All.label"), "\"a \\\"b\\\"\"\r\n");
  EXPECT_EQ(Ask("spare.3"), "path:spare.3");
  EXPECT_EQ(Ask("spare.3.port"), "20");
  // Both 3 (20) and 2 (30) match, and entry 3, first in sort order, is the one returned.
  EXPECT_EQ(Ask("spare.(port > 15)"), "path:spare.3");
  EXPECT_EQ(Ask("spare.(port > 15).port"), "20");
  EXPECT_EQ(Ask("spare.Count"), "3");
  EXPECT_EQ(Ask("spare.Count(port >= 20)"), "2");
  // Spaces inside the brackets and after them are tolerated.
  EXPECT_EQ(Ask("spare.Count( port == 22 ) "), "0");
  // This message carries no list prefix, unlike the list's own errors.
  EXPECT_EQ(Ask("spare.(port gt \"x\")"),
            "Invalid test expression 'port gt \"x\"' - string comparison attempted with non-string arguments");

  // Instructions through the id and the test move the entry.
  Do({"spare.1.port 25", "spare.(port == 30).port 5"});
  EXPECT_EQ(Ask("spare.All"), "spare.2\r\nspare.3\r\nspare.1\r\n");
  // All. visits every entry once although each moves to the end.
  for (uint32_t i = 0; i < section.spare.Count(); ++i) section.spare.GetAt(i).changes = 0;
  Do({"spare.All.interface 10.0.0.1"});
  EXPECT_EQ(Ask("spare.All.interface"), "10.0.0.1\r\n10.0.0.1\r\n10.0.0.1\r\n");
  for (uint32_t i = 0; i < section.spare.Count(); ++i) EXPECT_EQ(section.spare.GetAt(i).changes, 1) << i;
  // Erase(test) erases every match; no match changes nothing.
  Do({"spare.Erase(port == 99)"});
  EXPECT_EQ(Ask("spare.Count"), "3");
  // Removes 2 (5) and 3 (20), leaving only entry 1 (25).
  Do({"spare.Erase(port < 25)"});
  EXPECT_EQ(Ask("spare.All.port"), "25\r\n");
  Do({"spare.Erase 1"});
  EXPECT_EQ(Ask("spare.All"), "");
  // Clear also resets the id counter, so the new pending entry is id 1 again.
  Do({"spare.New.port 1", "spare.NewCommit", "spare.Clear"});
  EXPECT_EQ(Ask("spare.New"), "path:spare.1");
  Do({"bindings.1.port 2", "bindings.SetDefaults"});
  EXPECT_EQ(Ask("bindings.All.port"), "22\r\n");
}

TEST_F(ListLanguage, RepositionFailureMakesTheEntryNew) {
  const std::string advice =
      "The entry was removed from the list and is now accessible through 'New'. The entry should be corrected and "
      "re-added with 'NewCommit'. If the state is saved or exported at this point, this entry will not be included "
      "in the saved or exported state.";
  // bindings holds a default entry with port 22 as id 1, so this commit becomes id 2, and a
  // pending entry with port 80 stays open.
  Do({"bindings.New.port 2222", "bindings.NewCommit", "bindings.New.port 80"});
  EXPECT_EQ(Run("bindings.1.port 2222"),
            "SortedListEvaluator: Instruction 'port 2222': The entry with ID 1" +
                std::string(" has non-unique content after processing this instruction. ") + advice);
  // The failed entry 1 takes over New in place of the port-80 pending entry.
  EXPECT_EQ(Ask("bindings.New"), "path:bindings.1");
  EXPECT_EQ(Ask("bindings.All"), "bindings.2\r\n");
  // Fixing the port and committing puts entry 1 back with its own id.
  Do({"bindings.New.port 2223", "bindings.NewCommit"});
  EXPECT_EQ(Ask("bindings.All.port"), "2222\r\n2223\r\n");
  EXPECT_EQ(Ask("bindings.1.port"), "2223");

  Do({"rules.New.from 1", "rules.NewCommit", "rules.New.from 2", "rules.NewCommit", "rules.New.from 3",
      "rules.NewCommit"});
  const std::string conflict = " conflicts in sort order with another entry after processing this instruction. ";
  // The message echoes only the instruction after the selector, "from 1", while the All case below
  // echoes "All.from 2".
  EXPECT_EQ(Run("rules.(from == 3).from 1"),
            "SortedListEvaluator: Instruction 'from 1': The entry with ID 3" + conflict + advice);
  // Entry 1 moving to from 2 clashes with entry 2, and entry 1 replaces entry 3 as New; entry 3 is
  // then neither listed nor pending.
  EXPECT_EQ(Run("rules.All.from 2"),
            "SortedListEvaluator: Instruction 'All.from 2': The entry with ID 1" + conflict + advice);
  EXPECT_EQ(Ask("rules.New"), "path:rules.1");
  EXPECT_EQ(Ask("rules.All.from"), "2\r\n");
  // The pending entry is reached by its id 1, moved to from 7 and committed after entry 2.
  Do({"rules.1.from 7", "rules.NewCommit"});
  EXPECT_EQ(Ask("rules.All"), "rules.2\r\nrules.1\r\n");
}

TEST_F(ListLanguage, HelpText) {
  const std::string help = Ask("spare.?");
  std::vector<std::string> lines;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    // Lines are CRLF-separated and getline strips only the LF, so each line must end in CR.
    ASSERT_EQ(line.back(), '\r');
    lines.push_back(line.substr(0, line.size() - 1));
  }
  // The line count and the lines at these indices pin down the help layout.
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "Instructions:");
  EXPECT_EQ(lines[7], "  CreateNewWithId <id>, explicitly creates a new entry with the specified id;");
  EXPECT_EQ(lines[14], "Queries:");
  EXPECT_EQ(lines[15], "  Count, returns the number of entries in the vector");
  EXPECT_EQ(lines[21], "    if no query is specified, returns full names of entries with unique ids");
  EXPECT_EQ(lines[24], "Test expressions:");
  EXPECT_EQ(lines[25], "  Example test expression:");
  EXPECT_EQ(lines[26], "    someType.someList.(name eqi \"steve\").someValue 123");
  EXPECT_EQ(lines[30], "  Case-insensitive string comparison operators: gti lti gei lei eqi nei");
}

// Runs every line of a dump through a fresh tree.
void Replay(const WString& dump, RootEvaluator& root) {
  size_t at = 0;
  while (at < dump.size()) {
    size_t end = dump.find(u"\r\n", at);
    const WString line = dump.substr(at, end - at);
    at = end + 2;
    if (line.find_first_not_of(u' ') == WString::npos) continue;
    ASSERT_EQ(ErrorOf([&] { root.Process(line); }), "(no error)") << Narrow(line);
  }
}

TEST_F(ListLanguage, DumpsReplay) {
  ExpressionResult dump;
  // An untouched spare gives "SetDefaults" with "%" and "Clear" with "*", each indented by the
  // given "  ".
  section.spare.Query(u"%", root, u"spare", u"  ", dump);
  EXPECT_EQ(Narrow(dump.m_text), "  SetDefaults\r\n");
  section.spare.Query(u"*", root, u"spare", u"  ", dump);
  EXPECT_EQ(Narrow(dump.m_text), "  Clear\r\n");

  Do({"bindings.New.port 80", "bindings.NewCommit", "bindings.New.port 81", "bindings.NewClear",
      "bindings.CreateNewWithId 9", "bindings.New.interface 10.0.0.2", "bindings.New.port 443", "bindings.NewCommit",
      "spare.CreateNewWithId 4", "spare.NewCommit", "rules.CreateNewWithId 12", "rules.New.from 3",
      "rules.New.label \"x y\"", "rules.NewCommit", "rules.CreateNewWithId 5", "rules.NewCommit", "rules.New.to 100"});
  section.spare.Query(u"*", root, u"spare", u"  ", dump);
  // Entry 4 has only default values, and here "*" still writes each member while "%" below omits
  // them.
  EXPECT_EQ(Narrow(dump.m_text),
            "  Clear\r\n  CreateNewWithId 4\r\n  New.interface 0.0.0.0\r\n  New.port 22\r\n  NewCommit\r\n");
  section.spare.Query(u"%", root, u"spare", u"  ", dump);
  EXPECT_EQ(Narrow(dump.m_text), "  Clear\r\n  CreateNewWithId 4\r\n  NewCommit\r\n");
  section.rules.Query(u"%", root, u"rules", u"", dump);
  // Entries appear in sort order, 5 (from 0) before 12 (from 3); the pending entry with to 100 is
  // not dumped.
  EXPECT_EQ(Narrow(dump.m_text),
            "Clear\r\nCreateNewWithId 5\r\nNewCommit\r\nCreateNewWithId 12\r\nNew.from 3\r\nNew.label \"x y\"\r\n"
            "NewCommit\r\n");

  for (const char16_t* verb : {u"*", u"%"}) {
    SCOPED_TRACE(Narrow(verb));
    ExpressionResult original;
    // With an empty prefix and indent the whole-section dump holds full paths, which Replay can
    // feed to a fresh root.
    section.Query(verb, root, WString(), WString(), original);
    Section fresh;
    RootEvaluator freshRoot(fresh);
    Replay(original.m_text, freshRoot);
    ExpressionResult again;
    fresh.Query(verb, freshRoot, WString(), WString(), again);
    // A rebuilt tree must dump the same text as the one it came from.
    EXPECT_EQ(Narrow(again.m_text), Narrow(original.m_text));
    // All returns entry paths, so these queries also show that the ids survive the round trip, not
    // just the values.
    for (const char* query : {"bindings.All", "bindings.All.interface", "bindings.All.port", "spare.All", "rules.All",
                              "rules.All.from", "rules.All.to", "rules.All.label"}) {
      ExpressionResult a;
      ExpressionResult b;
      root.Evaluate(Wide(query), a, 0);
      freshRoot.Evaluate(Wide(query), b, 0);
      EXPECT_EQ(Narrow(b.m_text), Narrow(a.m_text)) << query;
    }
  }
}

}  // namespace

}  // namespace sorted_list_language_test
