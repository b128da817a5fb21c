// The pages of the group, account, share, domain-order and forwarding lists in the
// settings window and in the entry dialogs that nest them: columns, the entry
// dialogs' texts and refusals, Load Defaults and the names of the saved widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "access_list_columns.h"
#include "access_list_helpers.h"
#include "list_page_fixture.h"
#include "winplat/transcript.h"

namespace access_list_pages_test {

namespace {

using access_lists::HeadersOf;
using access_lists::MemberControl;
using access_lists::MemberLabelWindow;
using access_lists::SelectList;
using access_lists::TypeOver;
using winplat::Ui;

HostOptions Options(bool remember = false) {
  HostOptions options;
  options.useBalloons = true;
  options.rememberLayout = remember;
  options.rect = {0, 0, 1000, 900};
  return options;
}

// What an entry dialog shows of itself: its title, its page's name and path.
struct DialogTexts {
  std::string title, name, path;
  bool operator==(const DialogTexts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DialogTexts& d) {
  return out << '"' << d.title << "\", \"" << d.name << "\", \"" << d.path << '"';
}
DialogTexts TextsOf(RootEvaluator& entry) {
  const SettingsWindowState& w = entry.Window();
  return {Ui().Text(w.m_window), Ui().Text(w.m_pageTitle), Ui().Text(w.m_pathLabel)};
}

// The balloon of a settings window or entry dialog: "title | text", and its control.
std::string BalloonOf(RootEvaluator& root) {
  const winplat::TooltipInfo tip = Ui().Tooltip(root.Window().m_balloon);
  return tip.valid ? tip.title + " | " + tip.text : "(none)";
}
HWND BalloonControl(RootEvaluator& root) { return Ui().Tooltip(root.Window().m_balloon).toolWindow; }

Group& FirstWinGroup(SettingsRoot& s) { return dynamic_cast<Group&>(s.access.winGroups.EntryAt(0)); }

// Opens the first Windows group's entry dialog from its page; its root.
RootEvaluator& EditFirstWinGroup(ListPageWindow& w) {
  ListPage& groups = w.Select(w.Settings().access.winGroups);
  SelectRow(groups.ListView(), 0);
  EXPECT_TRUE(groups.OnEdit());
  Ui().PumpUntilIdle();
  return w.Settings().access.winGroups.EntryRoot();
}

// Every list of the access section and the domain order, selected from the tree.
TEST(AccessListPages, TopListsShowTheirColumnsAndRows) {
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  const struct {
    SortedListEvaluatorBase* list;
    const char* caption;
    const char* path;
    size_t columns;
    std::vector<std::string> firstRowStart;
  } cases[] = {
      {&s.access.winGroups, "Windows groups", "access.winGroups", 31, {"100", "everyone", "", ""}},
      {&s.access.virtGroups, "Virtual groups", "access.virtGroups", 30, {"Virtual Users", "", ""}},
      {&s.access.winAccounts, "Windows accounts", "access.winAccounts", 36, {}},
      {&s.access.virtAccounts, "Virtual accounts", "access.virtAccounts", 37, {}},
      {&s.domainOrder, "Domain order", "domainOrder", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    ListPage& page = w.Select(*c.list);
    EXPECT_EQ(w.State().m_currentPage, c.list);
    EXPECT_EQ(Ui().Text(w.State().m_pageTitle), c.caption);
    EXPECT_EQ(Ui().Text(w.State().m_pathLabel), c.path);
    EXPECT_EQ(c.list->EditorState().m_contextName.Str(), c.caption) << "the name of its saved widths";
    EXPECT_EQ(ColumnHeaders(page.ListView()).size(), c.columns);
    EXPECT_EQ(ColumnHeaders(page.ListView()), HeadersOf(c.caption));
    const auto rows = RowTexts(page.ListView());
    ASSERT_EQ(rows.size(), c.firstRowStart.empty() ? 0u : 1u);
    if (!rows.empty()) {
      EXPECT_EQ(rows[0].size(), c.columns);
      EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + c.firstRowStart.size()), c.firstRowStart);
    }
  }
}

// The shares and both forwarding lists of a Windows group's and of a new virtual
// account's entry dialog: each selected in the dialog's tree shows its columns, named
// by its caption wherever it is nested, and names its own entry dialogs so.
TEST(AccessListPages, NestedListsShowTheirColumnsInEntryDialogs) {
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  RootEvaluator& groupDialog = EditFirstWinGroup(w);
  EXPECT_EQ(TextsOf(groupDialog),
            (DialogTexts{"Edit existing entry of Windows groups", "Entry 1 in Windows groups", "access.winGroups.1"}));
  ListPage& accounts = w.Select(s.access.virtAccounts);
  // The settings window is disabled for editing while the first dialog is open; the
  // page's Add is what its button would run.
  ASSERT_TRUE(accounts.OnAdd());
  Ui().PumpUntilIdle();
  RootEvaluator& accountDialog = s.access.virtAccounts.EntryRoot();
  EXPECT_EQ(TextsOf(accountDialog), (DialogTexts{"Adding new entry to Virtual accounts",
                                                 "New entry in Virtual accounts", "access.virtAccounts.New"}));
  Group& group = FirstWinGroup(s);
  auto& account = dynamic_cast<Account&>(*s.access.virtAccounts.PendingElement());
  const struct {
    RootEvaluator* dialog;
    SortedListEvaluatorBase* list;
    const char* caption;
    const char* path;
  } cases[] = {
      {&groupDialog, &group.shares, "Shares to map", "access.winGroups.1.shares"},
      {&groupDialog, &group.srvSideFwding.c2s, "Client-2-server", "access.winGroups.1.srvSideFwding.c2s"},
      {&groupDialog, &group.srvSideFwding.s2c, "Server-2-client", "access.winGroups.1.srvSideFwding.s2c"},
      {&accountDialog, &account.shares, "Shares to map", "access.virtAccounts.New.shares"},
      {&accountDialog, &account.srvSideFwding.c2s, "Client-2-server", "access.virtAccounts.New.srvSideFwding.c2s"},
      {&accountDialog, &account.srvSideFwding.s2c, "Server-2-client", "access.virtAccounts.New.srvSideFwding.s2c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ListPage& page = SelectList(*c.dialog, *c.list);
    EXPECT_EQ(c.dialog->Window().m_currentPage, c.list);
    EXPECT_EQ(Ui().Text(c.dialog->Window().m_pageTitle), c.caption);
    EXPECT_EQ(Ui().Text(c.dialog->Window().m_pathLabel), c.path);
    EXPECT_EQ(c.list->EditorState().m_contextName.Str(), c.caption);
    EXPECT_EQ(ColumnHeaders(page.ListView()), HeadersOf(c.caption));
    EXPECT_TRUE(RowTexts(page.ListView()).empty());
    // Its own entry dialogs, over the one it is nested in.
    ASSERT_TRUE(page.OnAdd());
    Ui().PumpUntilIdle();
    const std::string caption = c.caption;
    EXPECT_EQ(TextsOf(c.list->EntryRoot()),
              (DialogTexts{"Adding new entry to " + caption, "New entry in " + caption, std::string(c.path) + ".New"}));
    EXPECT_TRUE(page.OnEntryCancel());
  }
  EXPECT_TRUE(accounts.OnEntryCancel());
  EXPECT_TRUE(ListPage::Of(s.access.winGroups)->OnEntryCancel());
}

// Add, Copy and Edit title their dialogs and name their pages after the list's caption
// and path.
TEST(AccessListPages, EntryDialogsAreNamedAfterTheirList) {
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  w.Run({u"domainOrder.New.domain \"CORP\"", u"domainOrder.NewCommit"});
  // One of each command; the other lists differ only by their captions and paths.
  enum Op { kAdd, kCopy, kEdit };
  const auto run = [](ListPage& page, Op op) {
    if (op != kAdd) SelectRow(page.ListView(), 0);
    const bool acted = op == kAdd ? page.OnAdd() : op == kCopy ? page.OnCopy() : page.OnEdit();
    Ui().PumpUntilIdle();
    return acted;
  };
  const struct {
    SortedListEvaluatorBase* list;
    Op op;
    DialogTexts texts;
  } top[] = {
      {&s.access.winGroups,
       kAdd,
       {"Adding new entry to Windows groups", "New entry in Windows groups", "access.winGroups.New"}},
      {&s.access.virtGroups,
       kEdit,
       {"Edit existing entry of Virtual groups", "Entry 1 in Virtual groups", "access.virtGroups.1"}},
      {&s.domainOrder,
       kCopy,
       {"Adding new copied entry to Domain order", "New copied entry in Domain order", "domainOrder.New"}},
  };
  for (const auto& c : top) {
    SCOPED_TRACE(c.texts.title);
    ListPage& page = w.Select(*c.list);
    ASSERT_TRUE(run(page, c.op));
    EXPECT_EQ(TextsOf(c.list->EntryRoot()), c.texts);
    EXPECT_TRUE(page.OnEntryCancel());
  }
}

// OK on an entry as Add made it, then after each typed member: the element's own check
// first, then the list's. A virtual account needs no Windows account of its own while
// it uses its group's.
TEST(AccessListPages, OkRefusesWhatTheListCannotHold) {
  const std::string notUnique =
      "Entry not unique. | The new entry is not unique. \n\nPlease check fields with underlined names.";
  const std::string notSortable =
      "Entry not sortable. | The new entry would be equal in order to another already in the list. \n\n"
      "Please check fields with bolded-type names";
  const auto empty = [](const std::string& label) { return "Error | This field cannot be left empty (" + label + ")"; };
  const std::string taken = "(taken)";
  struct Step {
    const char16_t* member;  // null: OK as it is
    const char* text;
    std::string outcome;
  };
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  const struct {
    SortedListEvaluatorBase* list;
    std::vector<Step> steps;
  } cases[] = {
      {&s.access.winGroups, {{nullptr, "", notUnique}}},
      // A group needs no Windows account to be whole: its accounts may borrow their own.
      {&s.access.virtGroups, {{nullptr, "", notSortable}}},
      {&s.access.winAccounts, {{nullptr, "", empty("Windows account name")}, {u"winAccount", "ops", taken}}},
      {&s.access.winAccounts, {{u"winAccount", "OPS", notSortable}}},
      {&s.access.virtAccounts,
       {{nullptr, "", empty("Virtual account name")},
        {u"virtAccount", "bob", empty("Virtual group")},
        {u"group", "Virtual Users", taken}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list->EditorState().m_contextName.Str());
    ListPage& page = w.Select(*c.list);
    const uint32_t before = c.list->EntryCount();
    ASSERT_TRUE(page.OnAdd());
    Ui().PumpUntilIdle();
    RootEvaluator& dialog = c.list->EntryRoot();
    Evaluator& pending = *c.list->PendingElement();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.outcome);
      if (step.member != nullptr) TypeOver(MemberControl(pending, step.member), step.text);
      const bool closed = page.OnEntryOk();
      EXPECT_EQ(closed, step.outcome == taken);
      if (closed) break;
      EXPECT_EQ(BalloonOf(dialog), step.outcome);
      // List refusals point at OK, the element's at the failing member.
      const bool onOk = step.outcome.rfind("Error", 0) != 0;
      EXPECT_EQ(BalloonControl(dialog) == dialog.Window().m_okButton, onOk);
    }
    const bool added = c.steps.back().outcome == taken;
    if (!added) {
      EXPECT_TRUE(page.OnEntryCancel());
    }
    EXPECT_EQ(c.list->EntryCount(), before + (added ? 1 : 0));
    EXPECT_EQ(RowTexts(page.ListView()).size(), c.list->EntryCount());
  }
}

// Shares on drives D: and d: with one directory are one share; a client-to-server rule
// needs its target host.
TEST(AccessListPages, NestedListsRefuseInTheirOwnDialogs) {
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  RootEvaluator& groupDialog = EditFirstWinGroup(w);
  Group& group = FirstWinGroup(s);

  ListPage& shares = SelectList(groupDialog, group.shares);
  RootEvaluator& shareDialog = group.shares.EntryRoot();
  for (const char* drive : {"D:", "d:"}) {
    SCOPED_TRACE(drive);
    ASSERT_TRUE(shares.OnAdd());
    Ui().PumpUntilIdle();
    Evaluator& share = *group.shares.PendingElement();
    TypeOver(MemberControl(share, u"localDrive"), drive);
    TypeOver(MemberControl(share, u"remoteDir"), "\\\\srv\\data");
    const bool first = std::string(drive) == "D:";
    EXPECT_EQ(shares.OnEntryOk(), first);
    if (first) continue;
    EXPECT_EQ(BalloonOf(shareDialog),
              "Entry not sortable. | The new entry would be equal in order to another already in the list. \n\n"
              "Please check fields with bolded-type names");
    EXPECT_TRUE(shares.OnEntryCancel());
  }
  EXPECT_EQ(RowTexts(shares.ListView()),
            (std::vector<std::vector<std::string>>{{"D:", "false", "\\\\srv\\data", "false", "", "not set"}}));

  ListPage& c2s = SelectList(groupDialog, group.srvSideFwding.c2s);
  ASSERT_TRUE(c2s.OnAdd());
  Ui().PumpUntilIdle();
  RootEvaluator& ruleDialog = group.srvSideFwding.c2s.EntryRoot();
  Evaluator& rule = *group.srvSideFwding.c2s.PendingElement();
  EXPECT_FALSE(c2s.OnEntryOk());
  EXPECT_EQ(BalloonControl(ruleDialog), MemberControl(rule, u"targetHost"));
  EXPECT_EQ(group.srvSideFwding.c2s.EntryCount(), 0u);
  EXPECT_TRUE(c2s.OnEntryCancel());
  EXPECT_TRUE(ListPage::Of(s.access.winGroups)->OnEntryCancel());
}

// The domain order: a domain is unique without regard to case, Add and Edit alike; the
// entry page marks the priority as the sort key and the domain as unique.
TEST(AccessListPages, DomainsAreUniqueAndMarkedSo) {
  ListPageWindow w(Options());
  DomainOrderList& order = w.Settings().domainOrder;
  w.Run({u"domainOrder.New.domain \"CORP\"", u"domainOrder.NewCommit", u"domainOrder.New.priority 200",
         u"domainOrder.New.domain \"LAB\"", u"domainOrder.NewCommit"});
  ListPage& page = w.Select(order);
  RootEvaluator& dialog = order.EntryRoot();

  ASSERT_TRUE(page.OnAdd());
  Ui().PumpUntilIdle();
  Evaluator& added = *order.PendingElement();
  EXPECT_EQ(SendMessageA(MemberLabelWindow(added, u"priority"), WM_GETFONT, 0, 0),
            reinterpret_cast<LRESULT>(dialog.Window().m_boldFont));
  EXPECT_EQ(SendMessageA(MemberLabelWindow(added, u"domain"), WM_GETFONT, 0, 0),
            reinterpret_cast<LRESULT>(dialog.Window().m_linkFont));
  TypeOver(MemberControl(added, u"priority"), "300");
  TypeOver(MemberControl(added, u"domain"), "corp");
  EXPECT_FALSE(page.OnEntryOk());
  EXPECT_EQ(BalloonOf(dialog),
            "Entry not unique. | The new entry is not unique. \n\nPlease check fields with underlined names.");
  EXPECT_TRUE(page.OnEntryCancel());

  SelectRow(page.ListView(), 1);
  ASSERT_TRUE(page.OnEdit());
  Ui().PumpUntilIdle();
  TypeOver(MemberControl(order.EntryAt(1), u"domain"), "corp");
  EXPECT_FALSE(page.OnEntryOk());
  EXPECT_EQ(BalloonOf(dialog),
            "Entry not unique | The entry would not been unique. \n\nPlease check fields with underlined names.");
  EXPECT_TRUE(page.OnEntryCancel());
  EXPECT_EQ(RowTexts(page.ListView()), (std::vector<std::vector<std::string>>{{"100", "CORP"}, {"200", "LAB"}}));
}

// What a nested list's dialogs change belongs to the entry being edited: OK on the
// group keeps it and rewrites the group's row, Cancel takes it back, also with the
// nested dialog still open.
TEST(AccessListPages, NestedChangesFollowTheirEntrysDialog) {
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  const std::vector<std::string> headers = HeadersOf("Windows groups");
  const size_t sharesColumn = std::find(headers.begin(), headers.end(), "Shares to map entries") - headers.begin();
  ListPage& groups = w.Select(s.access.winGroups);
  const auto sharesCell = [&] { return RowTexts(groups.ListView()).at(0).at(sharesColumn); };
  Group& group = FirstWinGroup(s);
  const auto click = [](HWND button) {
    Ui().Click(button);
    Ui().PumpUntilIdle();
  };

  // Add a share and OK both dialogs.
  RootEvaluator& groupDialog = EditFirstWinGroup(w);
  ListPage& shares = SelectList(groupDialog, group.shares);
  click(shares.ButtonWindow(ListPage::kAddButton));
  TypeOver(MemberControl(*group.shares.PendingElement(), u"remoteDir"), "\\\\srv\\data");
  click(group.shares.EntryRoot().Window().m_okButton);
  ASSERT_EQ(group.shares.EntryCount(), 1u);
  EXPECT_EQ(sharesCell(), "0 entries") << "the group's row waits for its OK";
  click(groupDialog.Window().m_okButton);
  EXPECT_EQ(s.access.winGroups.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
  EXPECT_EQ(sharesCell(), "1 entry");

  // Remove it, then Cancel the group: it is back.
  EditFirstWinGroup(w);
  ListPage& again = SelectList(groupDialog, group.shares);
  SelectRow(again.ListView(), 0);
  click(again.ButtonWindow(ListPage::kRemoveButton));
  EXPECT_EQ(group.shares.EntryCount(), 0u);
  click(groupDialog.Window().m_cancelButton);
  EXPECT_EQ(group.shares.EntryCount(), 1u);
  EXPECT_EQ(sharesCell(), "1 entry");

  // Cancel the group while a share's dialog is open: both close, nothing changes.
  EditFirstWinGroup(w);
  click(SelectList(groupDialog, group.shares).ButtonWindow(ListPage::kAddButton));
  HWND shareDialog = group.shares.EntryRoot().Window().m_window;
  ASSERT_TRUE(IsWindow(shareDialog));
  click(groupDialog.Window().m_cancelButton);
  EXPECT_FALSE(IsWindow(shareDialog));
  EXPECT_EQ(group.shares.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
  EXPECT_EQ(group.shares.EntryCount(), 1u);
  EXPECT_TRUE(w.Root().Window().m_editingEnabled);
  EXPECT_EQ(sharesCell(), "1 entry");
}

// Load Defaults: the group lists go back to their default entry, the others are
// emptied, nested ones from their entry dialog's link.
TEST(AccessListPages, LoadDefaultsAsksPerList) {
  const char* const setDefault =
      "Confirm Set Default Entry | Do you want to replace all current entries with a default entry? | 0x00000021";
  const char* const removeAll = "Confirm Remove Entries | Do you want to remove all current entries? | 0x00000021";
  ListPageWindow w(Options());
  SettingsRoot& s = w.Settings();
  w.Run({u"access.winGroups.New.priority 5", u"access.winGroups.New.groupType local",
         u"access.winGroups.New.group \"Admins\"", u"access.winGroups.NewCommit",
         u"access.virtGroups.New.group \"Ops\"", u"access.virtGroups.NewCommit",
         u"access.winAccounts.New.winAccount \"ops\"", u"access.winAccounts.NewCommit",
         u"access.virtAccounts.New.virtAccount \"ops\"", u"access.virtAccounts.NewCommit",
         u"domainOrder.New.domain \"CORP\"", u"domainOrder.NewCommit"});
  const struct {
    SortedListEvaluatorBase* list;
    const char* box;
    uint32_t after;
  } cases[] = {
      {&s.access.winGroups, setDefault, 1},  {&s.access.virtGroups, setDefault, 1},
      {&s.access.winAccounts, removeAll, 0}, {&s.access.virtAccounts, removeAll, 0},
      {&s.domainOrder, removeAll, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list->EditorState().m_contextName.Str());
    ListPage& page = w.Select(*c.list);
    winplat::Transcript().Clear();
    Ui().AnswerMessageBoxes({IDOK});
    Ui().Click(w.State().m_loadDefaults);
    EXPECT_EQ(winplat::Transcript().Texts("MessageBox"), std::vector<std::string>{c.box});
    EXPECT_EQ(c.list->EntryCount(), c.after);
    EXPECT_EQ(RowTexts(page.ListView()).size(), c.after);
    EXPECT_TRUE(c.list->IsDefault());
  }

  w.Run({u"access.winGroups.1.shares.New.remoteDir \"\\\\\\\\srv\\\\data\"", u"access.winGroups.1.shares.NewCommit",
         u"access.winGroups.1.srvSideFwding.c2s.New.targetHost \"db\"",
         u"access.winGroups.1.srvSideFwding.c2s.NewCommit", u"access.winGroups.1.srvSideFwding.s2c.New.listenPort 8080",
         u"access.winGroups.1.srvSideFwding.s2c.NewCommit"});
  RootEvaluator& groupDialog = EditFirstWinGroup(w);
  Group& group = FirstWinGroup(s);
  for (SortedListEvaluatorBase* list : {static_cast<SortedListEvaluatorBase*>(&group.shares),
                                        static_cast<SortedListEvaluatorBase*>(&group.srvSideFwding.c2s),
                                        static_cast<SortedListEvaluatorBase*>(&group.srvSideFwding.s2c)}) {
    SCOPED_TRACE(list->EditorState().m_contextName.Str());
    ListPage& page = SelectList(groupDialog, *list);
    ASSERT_EQ(RowTexts(page.ListView()).size(), 1u);
    winplat::Transcript().Clear();
    Ui().AnswerMessageBoxes({IDOK});
    Ui().Click(groupDialog.Window().m_loadDefaults);
    EXPECT_EQ(winplat::Transcript().Texts("MessageBox"), std::vector<std::string>{removeAll});
    EXPECT_EQ(list->EntryCount(), 0u);
    EXPECT_TRUE(RowTexts(page.ListView()).empty());
  }
  EXPECT_TRUE(ListPage::Of(s.access.winGroups)->OnEntryCancel());
}

// Widths are saved under the list's caption: every share list shares one value, as do
// the forwarding lists of one direction, whichever group or account holds them.
TEST(AccessListPages, SavedWidthsAreNamedByCaption) {
  ListPageWindow w(Options(true));
  SettingsRoot& s = w.Settings();
  w.Run({u"access.virtAccounts.New.virtAccount \"ops\"", u"access.virtAccounts.NewCommit"});
  const auto widen = [](ListPage& page, int column) {
    ASSERT_TRUE(SendMessageA(page.ListView(), LVM_SETCOLUMNWIDTH, column, 200));
  };
  widen(w.Select(s.access.winGroups), 0);
  widen(w.Select(s.access.virtAccounts), 1);
  widen(w.Select(s.domainOrder), 1);
  RootEvaluator& groupDialog = EditFirstWinGroup(w);
  Group& group = FirstWinGroup(s);
  widen(SelectList(groupDialog, group.shares), 2);
  widen(SelectList(groupDialog, group.srvSideFwding.c2s), 0);
  widen(SelectList(groupDialog, group.srvSideFwding.s2c), 4);
  EXPECT_TRUE(ListPage::Of(s.access.winGroups)->OnEntryCancel());
  w.Close();

  const auto hex = [](size_t columns, size_t wide) {
    std::string bytes;
    for (size_t i = 0; i < columns; ++i) bytes += i == wide ? "000000c8" : "00000078";
    return bytes;
  };
  const struct {
    const char* name;
    std::string saved;
  } cases[] = {
      {"Windows groups", hex(31, 0)}, {"Virtual accounts", hex(37, 1)}, {"Domain order", hex(2, 1)},
      {"Shares to map", hex(6, 2)},   {"Client-2-server", hex(6, 0)},   {"Server-2-client", hex(5, 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(SavedLayoutHex(c.name), c.saved) << c.name;
  // The group's entry dialog keeps its size beside them, under the same name.
  for (const char* value : {"Windows groups Window Width", "Windows groups Window Height"})
    EXPECT_EQ(SavedLayoutHex(value), "type 4") << value;

  // The account's nested lists read what the group's wrote.
  w.Reopen(Options(true));
  w.Run({u"access.virtAccounts.New.virtAccount \"ops\"", u"access.virtAccounts.NewCommit"});
  ListPage& accounts = w.Select(w.Settings().access.virtAccounts);
  EXPECT_EQ(ColumnWidths(accounts.ListView())[1], 200);
  SelectRow(accounts.ListView(), 0);
  ASSERT_TRUE(accounts.OnEdit());
  Ui().PumpUntilIdle();
  RootEvaluator& accountDialog = w.Settings().access.virtAccounts.EntryRoot();
  auto& account = dynamic_cast<Account&>(w.Settings().access.virtAccounts.EntryAt(0));
  EXPECT_EQ(ColumnWidths(SelectList(accountDialog, account.shares).ListView())[2], 200);
  EXPECT_EQ(ColumnWidths(SelectList(accountDialog, account.srvSideFwding.c2s).ListView())[0], 200);
  EXPECT_EQ(ColumnWidths(SelectList(accountDialog, account.srvSideFwding.s2c).ListView())[4], 200);
  EXPECT_TRUE(accounts.OnEntryCancel());
}

}  // namespace

}  // namespace access_list_pages_test
