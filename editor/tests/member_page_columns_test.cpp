// A section as a row of a parent list: the columns its members give (flagged sections
// flattened, summaries, none for the rest) and the text of each cell. No window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "config/access/account.h"
#include "config/rules/srv_side_fwding.h"
#include "config/sections/logging_settings.h"
#include "editor/member_map_page.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/tests/demo_section.h"
#include "testing/thrown.h"

namespace member_page_columns_test {

namespace {

using Columns = std::vector<std::pair<WString, WString>>;

// A nested evaluator with a summary, as a list is: one column headed by the caption it
// is given and " entries", filled with its summary.
class Summarised : public Evaluator {
 public:
  WString& GetTypeName(WString& out) override { return out = u"summarised"; }
  bool GetSummary(WString& out) override {
    out = u"2 entries";
    return true;
  }
  void SetDefaults(bool) override {}
  bool IsDefault() override { return true; }
  void Process(const WString&, RootEvaluator&) override {}
  void Query(const WString&, RootEvaluator&, const WString&, const WString&, ExpressionResult&) override {}
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override {
    paths.push_back(prefix);
    headers.push_back(caption + u" entries");
  }
  void GetColumnText(WString& result, const WString& path) override {
    askedFor = path;
    GetSummary(result);
  }
  WString askedFor = u"(not asked)";
};

// The demo section embedded in a flagged member, beside a summarised member.
class Outer : public MemberMapEvaluator {
 public:
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeConstructed(u"demo", &demo).UpdateNestedFlag());
    AddSeparator(map);
    AddMember(map, MemberInfo::MakeConstructed(u"list", &list).SetCaption(u"Forwards"));
  }
  demo::DemoSection demo;
  Summarised list;
};

class MemberPageColumns : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = InstallEditorPageFactory(&m_pages); }
  void TearDown() override { InstallEditorPageFactory(m_previous); }

  // (path, header) of every column of the section.
  static Columns Describe(Evaluator& section, const WString& prefix = WString()) {
    std::vector<WString> paths;
    std::vector<WString> headers;
    section.DescribeColumns(paths, headers, prefix, u"ignored");
    EXPECT_EQ(paths.size(), headers.size());
    Columns columns;
    for (size_t i = 0; i < paths.size() && i < headers.size(); ++i) columns.emplace_back(paths[i], headers[i]);
    return columns;
  }
  static WString Cell(Evaluator& section, const WString& path) {
    WString text = u"(untouched)";
    section.GetColumnText(text, path);
    return text;
  }
  static const WString* HeaderOf(const Columns& columns, const WString& path) {
    for (const auto& column : columns)
      if (column.first == path) return &column.second;
    return nullptr;
  }
  static bool AnyUnder(const Columns& columns, const WString& member) {
    for (const auto& column : columns)
      if (column.first == member || column.first.rfind(member + u".", 0) == 0) return true;
    return false;
  }

  EditorPages m_pages;
  EditorPageFactory* m_previous = nullptr;
};

// Every member of the demo in order, separators skipped; the flagged `inner` flattened,
// the password as its state; `tiny` (unflagged, no summary) gives none.
TEST_F(MemberPageColumns, DemoSectionFlattensFlaggedSections) {
  demo::DemoSection section;
  const Columns expected = {
      {u"enabled", u"enabled"}, {u"count", u"count"},       {u"level", u"level"},       {u"address", u"address"},
      {u"small", u"small"},     {u"color", u"color"},       {u"title", u"title"},       {u"legacy", u"legacy"},
      {u"name", u"name"},       {u"secret", u"secret"},     {u"blob", u"blob"},         {u"ratio", u"ratio"},
      {u"shade", u"shade"},     {u"inner.depth", u"depth"}, {u"inner.label", u"label"}, {u"inner.on", u"on"},
      {u"password", u" state"},
  };
  EXPECT_EQ(Describe(section), expected);
}

TEST_F(MemberPageColumns, PrefixAndCaptionsReachNestedEvaluators) {
  Outer outer;
  const Columns columns = Describe(outer, u"rule");
  ASSERT_EQ(columns.size(), 18u);
  EXPECT_EQ(columns.front(), std::make_pair(WString(u"rule.demo.enabled"), WString(u"enabled")));
  EXPECT_EQ(columns[13], std::make_pair(WString(u"rule.demo.inner.depth"), WString(u"depth")));
  EXPECT_EQ(columns[16], std::make_pair(WString(u"rule.demo.password"), WString(u" state")));
  EXPECT_EQ(columns.back(), std::make_pair(WString(u"rule.list"), WString(u"Forwards entries")));

  EXPECT_EQ(Cell(outer, u"list"), u"2 entries");
  EXPECT_EQ(outer.list.askedFor, u"");
  EXPECT_EQ(Cell(outer, u"demo.inner.depth"), u"5");
}

// Cells are the members' query answers unquoted; a constructed member hands the rest of
// the path to its nested evaluator.
TEST_F(MemberPageColumns, CellsAreTheMembersValues) {
  demo::DemoSection section;
  RootEvaluator root(section);
  for (const char16_t* line : {u"count 42", u"title \"say \\\"hi\\\"\"", u"inner.label \"in side\"", u"inner.on true",
                               u"address 10.1.2.3", u"level high"})
    root.Process(line);
  const struct {
    const char16_t* path;
    const char16_t* text;
  } cases[] = {
      {u"enabled", u"true"},        {u"count", u"42"},         {u"level", u"high"},
      {u"address", u"10.1.2.3"},    {u"small", u"7"},          {u"color", u"red"},
      {u"title", u"say \"hi\""},    {u"legacy", u"caf\u00e9"}, {u"name", u""},
      {u"blob", u"0A0B"},           {u"shade", u"cyan"},       {u"inner.depth", u"5"},
      {u"inner.label", u"in side"}, {u"inner on", u"true"},    {u"inner\tdepth", u"5"},
      {u"password", u"not set"},    {u"count.ignored", u"42"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cell(section, c.path), WString(c.text)) << WideToUtf8(WString(c.path));
}

TEST_F(MemberPageColumns, UnknownNamesAreErrors) {
  demo::DemoSection section;
  const struct {
    const char16_t* path;
    const char* message;
  } cases[] = {
      {u"x", "MemberMapEvaluator: Input 'x': No member named 'x' was found"},
      {u"x.depth", "MemberMapEvaluator: Input 'x.depth': No member named 'x' was found"},
      {u"inner.x", "MemberMapEvaluator: Input 'x': No member named 'x' was found"},
      {u"inner", "MemberMapEvaluator: No processable input"},
      {u"", "MemberMapEvaluator: No processable input"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qtest::Thrown<EvaluationErr>([&] { Cell(section, c.path); }), c.message) << c.message;
}

// A virtual account: its password as "<caption> state", its client keys as "Public keys
// imported", its shares list as "<caption> entries"; the unflagged on-logon and
// on-logoff commands give none.
TEST_F(MemberPageColumns, AccountPasswordAndKeys) {
  VirtAccount account;
  const Columns columns = Describe(account);
  const struct {
    const char16_t* path;
    const char16_t* header;
    const char16_t* cell;
  } cases[] = {
      {u"virtAccount", u"Virtual account name", u""},
      {u"virtPassword", u"Virtual account password state", u"not set"},
      {u"keys", u"Public keys imported", u"0 keys"},
      {u"maxSessions", u"Maximal concurrent sessions", u"2"},
      {u"terminalShell", u"Terminal shell", u"cmd.exe"},
      {u"shares", u"Shares to map entries", u"0 entries"},
  };
  for (const auto& c : cases) {
    const std::string what = WideToUtf8(WString(c.path));
    const WString* header = HeaderOf(columns, c.path);
    ASSERT_NE(header, nullptr) << what;
    EXPECT_EQ(*header, WString(c.header)) << what;
    EXPECT_EQ(Cell(account, c.path), WString(c.cell)) << what;
  }
  EXPECT_FALSE(AnyUnder(columns, u"onLogonCmd"));
  EXPECT_FALSE(AnyUnder(columns, u"onLogoffCmd"));
}

// The event lists of the logging section and a server-to-client rule's unflagged
// accept rules give no column.
TEST_F(MemberPageColumns, EventListsAndUnflaggedSectionsGiveNone) {
  LoggingSettings logging;
  const Columns loggingColumns = Describe(logging);
  EXPECT_FALSE(loggingColumns.empty());
  EXPECT_FALSE(AnyUnder(loggingColumns, u"eventLogEventList"));
  EXPECT_FALSE(AnyUnder(loggingColumns, u"logFileEventList"));

  SrvSideS2CRule rule;
  const Columns expected = {{u"listenIntf", u"Listening interface"},
                            {u"listenPort", u"Listening port"},
                            {u"targetHost", u"Target host"},
                            {u"targetPort", u"Target port"},
                            {u"desc", u"Description"}};
  EXPECT_EQ(Describe(rule), expected);
  EXPECT_EQ(Cell(rule, u"targetPort"), u"999");
  EXPECT_EQ(Cell(rule, u"listenIntf"), u"0.0.0.0");
}

}  // namespace

}  // namespace member_page_columns_test
