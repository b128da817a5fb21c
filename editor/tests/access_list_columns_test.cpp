// The columns of the group, account, share, domain-order and forwarding lists: what
// the element of each list's pending entry describes (paths and headers, in member
// order, flagged sections flattened, command sections left out) and the cells of a
// new entry. No window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "access_list_columns.h"
#include "config/sections/settings_root.h"
#include "editor/member_map_page.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/sorted_list_base.h"

namespace access_list_columns_test {

namespace {

using access_lists::Columns;
using access_lists::ColumnsOf;

// One list of the settings tree and the columns its entries give.
struct ListCase {
  const char* name;
  std::function<SortedListEvaluatorBase&(SettingsRoot&)> list;
  size_t count;
};

SortedListEvaluatorBase& FirstGroupShares(SettingsRoot& root) {
  return dynamic_cast<Group&>(root.access.winGroups.EntryAt(0)).shares;
}

std::vector<ListCase> Lists() {
  return {
      {"Windows groups", [](SettingsRoot& r) -> SortedListEvaluatorBase& { return r.access.winGroups; }, 31},
      {"Virtual groups", [](SettingsRoot& r) -> SortedListEvaluatorBase& { return r.access.virtGroups; }, 30},
      {"Windows accounts", [](SettingsRoot& r) -> SortedListEvaluatorBase& { return r.access.winAccounts; }, 36},
      {"Virtual accounts", [](SettingsRoot& r) -> SortedListEvaluatorBase& { return r.access.virtAccounts; }, 37},
      {"Shares to map", FirstGroupShares, 6},
      {"Domain order", [](SettingsRoot& r) -> SortedListEvaluatorBase& { return r.domainOrder; }, 2},
      {"Client-2-server",
       [](SettingsRoot& r) -> SortedListEvaluatorBase& {
         return dynamic_cast<Account&>(r.access.virtAccounts.EntryAt(0)).srvSideFwding.c2s;
       },
       6},
      {"Server-2-client",
       [](SettingsRoot& r) -> SortedListEvaluatorBase& {
         return dynamic_cast<Group&>(r.access.virtGroups.EntryAt(0)).srvSideFwding.s2c;
       },
       5},
  };
}

class AccessListColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = InstallEditorPageFactory(&m_pages);
    // The account lists start empty; one entry each reaches their nested lists.
    m_root.access.winAccounts.NewCommit();
    m_root.access.virtAccounts.NewCommit();
  }
  void TearDown() override { InstallEditorPageFactory(m_previous); }

  // (path, header) of the columns of the list's new entry, as its page asks for them.
  static Columns Describe(SortedListEvaluatorBase& list) {
    std::vector<WString> paths;
    std::vector<WString> headers;
    Evaluator* element = list.GetNewEvaluator();
    if (element == nullptr) return {};
    element->DescribeColumns(paths, headers, WString(), WString());
    EXPECT_EQ(paths.size(), headers.size());
    Columns columns;
    for (size_t i = 0; i < paths.size() && i < headers.size(); ++i) columns.emplace_back(paths[i], headers[i]);
    return columns;
  }
  static WString Cell(Evaluator& element, const WString& path) {
    WString text = u"(untouched)";
    element.GetColumnText(text, path);
    return text;
  }

  EditorPages m_pages;
  EditorPageFactory* m_previous = nullptr;
  SettingsRoot m_root;
};

TEST_F(AccessListColumns, EachListHasItsColumnsInMemberOrder) {
  for (const ListCase& c : Lists()) {
    SCOPED_TRACE(c.name);
    SortedListEvaluatorBase& list = c.list(m_root);
    const Columns columns = Describe(list);
    EXPECT_EQ(columns.size(), c.count);
    EXPECT_EQ(columns, ColumnsOf(c.name));
    // Describing the columns leaves the list itself alone.
    list.NewClear();
  }
}

// Every column of a new entry has a cell; an unreadable path would throw here.
TEST_F(AccessListColumns, EveryColumnOfANewEntryReadsItsValue) {
  for (const ListCase& c : Lists()) {
    SCOPED_TRACE(c.name);
    SortedListEvaluatorBase& list = c.list(m_root);
    Evaluator* element = list.GetNewEvaluator();
    ASSERT_NE(element, nullptr);
    for (const auto& column : ColumnsOf(c.name)) EXPECT_NE(Cell(*element, column.first), u"(untouched)");
    list.NewClear();
  }
}

// Cells of new entries that show each kind of value: numbers, enumerations, texts,
// addresses, password states, key counts and the nested lists' summaries.
TEST_F(AccessListColumns, NewEntriesShowTheirDefaults) {
  const struct {
    const char* list;
    const char16_t* path;
    const char16_t* cell;
  } cases[] = {
      {"Windows groups", u"priority", u"100"},
      {"Windows groups", u"groupType", u"everyone"},
      {"Windows groups", u"winDomain", u""},
      {"Windows groups", u"keys", u"0 keys"},
      {"Windows groups", u"shares", u"0 entries"},
      {"Windows groups", u"connectRules.ipRules", u"1 entry"},
      {"Windows groups", u"connectRules.dnsNameRules", u"0 entries"},
      {"Windows groups", u"srvSideFwding.c2s", u"0 entries"},
      {"Windows groups", u"terminalShell", u"cmd.exe"},
      {"Virtual groups", u"group", u"Virtual Users"},
      {"Virtual groups", u"winAccount", u""},
      {"Virtual groups", u"srvSideFwding.s2c", u"0 entries"},
      {"Windows accounts", u"winAccount", u""},
      {"Windows accounts", u"maxSessions", u"2"},
      {"Windows accounts", u"useDefaultTerminalShell", u"true"},
      {"Windows accounts", u"connectRules.ipRules", u"0 entries"},
      {"Virtual accounts", u"virtPassword", u"not set"},
      {"Virtual accounts", u"useDefaultWinAccount", u"true"},
      {"Virtual accounts", u"keys", u"0 keys"},
      {"Shares to map", u"localDrive", u""},
      {"Shares to map", u"mustUseThisDrive", u"false"},
      {"Shares to map", u"password", u"not set"},
      {"Domain order", u"priority", u"100"},
      {"Domain order", u"domain", u""},
      {"Client-2-server", u"listenIntf", u"0.0.0.0"},
      {"Client-2-server", u"listenPort", u"999"},
      {"Client-2-server", u"targetPort", u"999"},
      {"Client-2-server", u"proxyProfile", u""},
      {"Server-2-client", u"listenPort", u"0"},
      {"Server-2-client", u"targetPort", u"999"},
  };
  const std::vector<ListCase> lists = Lists();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " " + WideToUtf8(WString(c.path)));
    const ListCase* list = nullptr;
    for (const ListCase& l : lists)
      if (std::string(l.name) == c.list) list = &l;
    ASSERT_NE(list, nullptr);
    Evaluator* element = list->list(m_root).GetNewEvaluator();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(Cell(*element, c.path), WString(c.cell));
  }
}

// The members each entry dialog marks: sort keys in the bold label font, members of the
// unique constraint underlined.
TEST_F(AccessListColumns, EntryPagesMarkSortKeysAndUniqueMembers) {
  using Names = std::vector<WString>;
  const struct {
    const char* list;
    Names sortKeys;
    Names unique;
  } cases[] = {
      {"Windows groups", {u"priority"}, {u"groupType", u"winDomain", u"group"}},
      {"Virtual groups", {u"group"}, {}},
      {"Windows accounts", {u"winDomain", u"winAccount"}, {}},
      {"Virtual accounts", {u"virtAccount"}, {}},
      {"Shares to map", {u"localDrive", u"remoteDir"}, {}},
      {"Domain order", {u"priority"}, {u"domain"}},
      {"Client-2-server", {u"listenIntf", u"listenPort"}, {}},
      {"Server-2-client", {u"listenIntf", u"listenPort"}, {}},
  };
  const std::vector<ListCase> lists = Lists();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const ListCase* list = nullptr;
    for (const ListCase& l : lists)
      if (std::string(l.name) == c.list) list = &l;
    ASSERT_NE(list, nullptr);
    auto* element = dynamic_cast<MemberMapEvaluator*>(list->list(m_root).GetNewEvaluator());
    ASSERT_NE(element, nullptr);
    Names sortKeys, unique;
    for (const MemberOrderEntry& entry : element->GetMemberMap().m_order) {
      if (entry.m_kind == MemberOrderEntry::kSeparator) continue;
      const MemberInfo& member = element->AccessMemberInfo(entry.m_name);
      if (member.m_inSortOrder) sortKeys.push_back(entry.m_name);
      if (member.m_unique) unique.push_back(entry.m_name);
    }
    EXPECT_EQ(sortKeys, c.sortKeys);
    EXPECT_EQ(unique, c.unique);
  }
}

// A changed entry shows its values, not the defaults: a listed share with a password,
// a group whose nested lists grew, a rule with its own address.
TEST_F(AccessListColumns, ListedEntriesShowTheirValues) {
  NoCrtRandomScope random;  // the share password is sealed
  RootEvaluator root(m_root);
  for (const char16_t* line : {
           u"access.winGroups.1.shares.New.localDrive \"D:\"",
           u"access.winGroups.1.shares.New.password.Set \"pw\"",
           u"access.winGroups.1.shares.NewCommit",
           u"access.winGroups.1.srvSideFwding.c2s.New.listenIntf 10.1.2.3",
           u"access.winGroups.1.srvSideFwding.c2s.NewCommit",
           u"access.winGroups.1.srvSideFwding.c2s.New.listenPort 80",
           u"access.winGroups.1.srvSideFwding.c2s.NewCommit",
           u"access.winGroups.1.groupType domain",
           u"access.winGroups.1.winDomain \"CORP\"",
           u"domainOrder.New.domain \"CORP\"",
           u"domainOrder.NewCommit",
       })
    root.Process(line);
  Group& group = dynamic_cast<Group&>(m_root.access.winGroups.EntryAt(0));
  Evaluator& share = group.shares.EntryAt(0);
  Evaluator& rule = group.srvSideFwding.c2s.EntryAt(1);
  Evaluator& domain = m_root.domainOrder.EntryAt(0);
  const struct {
    Evaluator* element;
    const char16_t* path;
    const char16_t* cell;
  } cases[] = {
      {&group, u"groupType", u"domain"},
      {&group, u"winDomain", u"CORP"},
      {&group, u"shares", u"1 entry"},
      {&group, u"srvSideFwding.c2s", u"2 entries"},
      {&group, u"srvSideFwding.s2c", u"0 entries"},
      {&share, u"localDrive", u"D:"},
      {&share, u"password", u"set"},
      {&rule, u"listenIntf", u"10.1.2.3"},
      {&rule, u"listenPort", u"999"},
      {&domain, u"domain", u"CORP"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cell(*c.element, c.path), WString(c.cell)) << WideToUtf8(WString(c.path));
}

}  // namespace

}  // namespace access_list_columns_test
