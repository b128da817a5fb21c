// The list pages end to end, driven as a user would: every list page of the default
// tree and of a group's entry dialog shows its columns under each set of options;
// entries added, edited and removed through pages and entry dialogs are saved by OK as
// the same changes made by list instructions (cfgshell judges); the instances' own
// refusals, suggestions and summaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/access/group.h"
#include "config/rules/listen_rules.h"
#include "editor/list_page.h"
#include "editor/member_map_page.h"
#include "list_page_fixture.h"
#include "settings_host.h"
#include "testing/source_tree.h"
#include "winplat/ui.h"

namespace list_pages_e2e_test {

namespace {

using winplat::Ui;
using Headers = std::vector<std::string>;

const Headers kBindingColumns = {"Listening interface", "Listening port"};
const Headers kProxyProfileColumns = {"Profile name",    "Proxy type",     "Proxy host",          "Proxy port",
                                      "Resolve locally", "Proxy username", "Proxy password state"};
const Headers kIpConnectColumns = {"IP address",    "Significant bits", "Port from",   "Port to",      "Description",
                                   "Allow connect", "Target host",      "Target port", "Proxy profile"};
const Headers kDnsConnectColumns = {"DNS name",      "Port from",   "Port to",     "Description",
                                    "Allow connect", "Target host", "Target port", "Proxy profile"};
const Headers kIpAcceptColumns = {"IP address", "Significant bits", "Description", "Allow connect"};
const Headers kDnsAcceptColumns = {"DNS name", "Description", "Allow connect"};
const Headers kListenColumns = {"IP address", "Significant bits", "Port from",
                                "Port to",    "Description",      "Allow listening"};

// A member's control on an element's page, by its path ("dnsNameRule.dnsName").
HWND MemberControl(Evaluator& element, const std::u16string& path) {
  // Walks the dotted path one member map at a time through each member's m_nested. For
  // "dnsNameRule.dnsName" it first descends into the dnsNameRule member's nested map, then looks
  // up dnsName there. If the element, or any nested member, is not a MemberMapEvaluator, section
  // becomes null, the loop stops and nullptr is returned.
  auto* section = dynamic_cast<MemberMapEvaluator*>(&element);
  std::u16string rest = path;
  for (size_t dot = rest.find(u'.'); section != nullptr && dot != std::u16string::npos; dot = rest.find(u'.')) {
    section = dynamic_cast<MemberMapEvaluator*>(section->AccessMemberInfo(WString(rest.substr(0, dot))).m_nested);
    rest = rest.substr(dot + 1);
  }
  // Only the segment after the last dot names the member whose control window is returned; every
  // earlier segment only chose the map.
  return section != nullptr ? GetMemberWindow(section->AccessMemberInfo(WString(rest)), kControlWindow) : nullptr;
}

// Types over a control's whole text and leaves it, as a user does.
void TypeInto(HWND control, const std::string& text) {
  // Pumping after SetFocus lets the focus change settle. The select-all then goes to whichever
  // window holds the focus, so the typed text replaces everything in it.
  SetFocus(control);
  Ui().PumpUntilIdle();
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  Ui().Type(text);
  Ui().Press(VK_TAB);
}

// Selects a list's page in the tree of the window showing it (the settings window or an
// entry dialog).
ListPage& SelectPage(const SettingsWindowState& window, SortedListEvaluatorBase& list) {
  // Same steps as ListPageWindow::Select, but it takes the window state explicitly, so it also
  // works in an entry dialog's own navigation tree.
  SendMessageA(window.m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(list.EditorState().m_navItem));
  Ui().PumpUntilIdle();
  return *ListPage::Of(list);
}

// Opens the entry dialog for a row (Edit) or a new entry (Add); the dialog's window
// state and the element it edits.
struct EntryDialog {
  // The dialog's window state, as held by the list's entry root; the reference stays tied to that
  // root after the dialog closes.
  const SettingsWindowState& window;
  Evaluator& element;
};
// Exactly one row is selected first, so Edit acts on that row. The dialog's state and edited
// element are read after the click, from the list's EntryRoot and EntryEdit, which assumes the
// click started an edit.
EntryDialog EditRow(ListPage& page, int row) {
  SelectRow(page.ListView(), row);
  Ui().Click(page.ButtonWindow(ListPage::kEditButton));
  return {page.List().EntryRoot().Window(), *page.List().EntryEdit().edited};
}
// Unlike EditRow, no row selection is touched: Add works from the page whatever is selected.
EntryDialog AddEntry(ListPage& page) {
  Ui().Click(page.ButtonWindow(ListPage::kAddButton));
  return {page.List().EntryRoot().Window(), *page.List().EntryEdit().edited};
}

// The balloon's title, or the message bar's text.
std::string ShownError(const SettingsWindowState& w) {
  // A balloon takes precedence over the message bar; the bar counts only while visible, and an
  // empty string means neither shows anything.
  if (w.m_balloon != nullptr) return Ui().Tooltip(w.m_balloon).title;
  if (w.m_messageBar != nullptr && IsWindowVisible(w.m_messageBar)) return Ui().Text(w.m_messageBar);
  return "";
}

// at() throws when a row has fewer texts than the column index, so a wrong index fails loudly
// rather than reading past the row.
std::vector<std::string> Column(HWND listView, size_t column) {
  std::vector<std::string> texts;
  for (const std::vector<std::string>& row : RowTexts(listView)) texts.push_back(row.at(column));
  return texts;
}
// Yields headers.size() when the header is missing, and Column's at() then throws.
size_t ColumnIndex(HWND listView, const std::string& header) {
  const Headers headers = ColumnHeaders(listView);
  return static_cast<size_t>(std::find(headers.begin(), headers.end(), header) - headers.begin());
}

// Every list page a user reaches: the default tree's, then a group's in its entry
// dialog, then a group listen rule's accept lists in its own dialog.
void CheckEveryListPage(ListPageWindow& w, bool sortHeader) {
  // For one list, checks that selecting its page makes it the window's current page, shows it, and
  // that the page shows exactly the expected headers in order and one row per entry.
  auto shows = [&](const SettingsWindowState& window, SortedListEvaluatorBase& list, const Headers& headers,
                   const char* what) {
    SCOPED_TRACE(what);
    ListPage& page = SelectPage(window, list);
    ASSERT_NE(page.ListView(), nullptr);
    EXPECT_EQ(window.m_currentPage, &list);
    EXPECT_TRUE(IsWindowVisible(page.PageWindow()));
    EXPECT_EQ(ColumnHeaders(page.ListView()), headers);
    // LVS_NOSORTHEADER absent means the headers are clickable. The caller passes useBalloons here,
    // so sortable headers are expected exactly when balloons are on.
    EXPECT_EQ((GetWindowLongA(page.ListView(), GWL_STYLE) & LVS_NOSORTHEADER) == 0, sortHeader);
    EXPECT_EQ(RowTexts(page.ListView()).size(), list.EntryCount());
  };
  SettingsRoot& settings = w.Settings();
  shows(w.State(), settings.server.bindings, kBindingColumns, "bindings");
  shows(w.State(), settings.proxyProfiles, kProxyProfileColumns, "proxy profiles");
  shows(w.State(), settings.access.hosts.ipRules, kIpAcceptColumns, "hosts IP rules");
  shows(w.State(), settings.access.hosts.dnsNameRules, kDnsAcceptColumns, "hosts DNS rules");

  // The first group's dialog holds the group's own nested lists, which the main window's tree does
  // not list.
  ListPage& groups = SelectPage(w.State(), settings.access.winGroups);
  const EntryDialog group = EditRow(groups, 0);
  ASSERT_NE(group.window.m_window, nullptr);
  auto& g = dynamic_cast<Group&>(group.element);
  shows(group.window, g.connectRules.ipRules, kIpConnectColumns, "group IP connect rules");
  shows(group.window, g.connectRules.dnsNameRules, kDnsConnectColumns, "group DNS connect rules");
  shows(group.window, g.listenRules, kListenColumns, "group listen rules");

  // The listen rule's dialog is opened from inside the group's dialog, two dialogs deep.
  const EntryDialog listen = EditRow(*ListPage::Of(g.listenRules), 0);
  ASSERT_NE(listen.window.m_window, nullptr);
  auto& rule = dynamic_cast<ListenRule&>(listen.element);
  shows(listen.window, rule.instr.acceptRules.ipRules, kIpAcceptColumns, "listen rule IP accept rules");
  shows(listen.window, rule.instr.acceptRules.dnsNameRules, kDnsAcceptColumns, "listen rule DNS accept rules");
  // Dialogs are cancelled innermost first; once both are closed, winGroups must have no entry edit
  // pending.
  Ui().Click(listen.window.m_cancelButton);
  Ui().Click(group.window.m_cancelButton);
  EXPECT_EQ(settings.access.winGroups.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
}

TEST(ListPagesEndToEnd, EveryListPageShowsItsColumnsUnderEachOption) {
  const HostOptions on{true, true, true};
  // Each case below starts from the all-on options and turns off exactly one of them by name.
  HostOptions noBalloons = on, noThemes = on, noLayouts = on;
  noBalloons.useBalloons = false;
  noThemes.themed = false;
  noLayouts.rememberLayout = false;
  const struct {
    const char* what;
    HostOptions options;
  } cases[] = {{"all options", on}, {"no balloons", noBalloons}, {"no themes", noThemes}, {"no layouts", noLayouts}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListPageWindow w(c.options);
    ASSERT_NE(w.window, nullptr);
    // Runs the whole page walk once per option set, each in a fresh window over a fresh machine.
    CheckEveryListPage(w, c.options.useBalloons);
  }
}

class ListPagesSaved : public ::testing::Test {
 protected:
  // cfgshell's output for a script, on the test's machine.
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }

  winplat::testing::FreshMachine m_machine;
};

// Compares two routes to the same file: GUI edits saved by OK, and cfgshell list instructions
// applied to the same starting file; both must print the same tree.
TEST_F(ListPagesSaved, ChangesInPagesAndDialogsAreSavedAsListInstructions) {
  // The hosts get a second IP rule: the file needs one left after the removal.
  ASSERT_EQ(Shell("access.hosts.ipRules.New.ipRule.ip 10.0.0.0\n"
                  "access.hosts.ipRules.New.ipRule.sigBits 8\n"
                  "access.hosts.ipRules.NewCommit\n"
                  "save C:\\settings.bin\n"),
            "");
  const std::string expected = Shell(
      "load C:\\settings.bin\n"
      "server.bindings.New.port 2222\n"
      "server.bindings.NewCommit\n"
      "proxyProfiles.1.proxyType SOCKS5\n"
      "proxyProfiles.1.proxyHost \"proxy.corp\"\n"
      "proxyProfiles.1.proxyPort 1080\n"
      "access.winGroups.1.connectRules.dnsNameRules.New.dnsNameRule.dnsName \"*.corp\"\n"
      "access.winGroups.1.connectRules.dnsNameRules.NewCommit\n"
      "access.hosts.ipRules.Erase(ipRule.sigBits == 0)\n"
      "q %\n");
  {
    // The block ends this host before cfgshell reads the saved file and a second host opens it.
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(), nullptr);
    Ui().PumpUntilIdle();
    auto& settings = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
    const SettingsWindowState& w = host.State();

    // A binding on port 2222.
    ListPage& bindings = SelectPage(w, settings.server.bindings);
    EntryDialog binding = AddEntry(bindings);
    TypeInto(MemberControl(binding.element, u"port"), "2222");
    Ui().Click(binding.window.m_okButton);
    EXPECT_EQ(RowTexts(bindings.ListView()),
              (std::vector<std::vector<std::string>>{{"0.0.0.0", "22"}, {"0.0.0.0", "2222"}}));

    // The default proxy profile through SOCKS5.
    ListPage& profiles = SelectPage(w, settings.proxyProfiles);
    EntryDialog profile = EditRow(profiles, 0);
    // From the profile's current type, two Down presses land on SOCKS5; the check below confirms
    // the combo shows it.
    SetFocus(MemberControl(profile.element, u"proxyType"));
    Ui().Press(VK_DOWN);
    Ui().Press(VK_DOWN);
    EXPECT_EQ(Ui().Text(MemberControl(profile.element, u"proxyType")), "SOCKS5");
    TypeInto(MemberControl(profile.element, u"proxyHost"), "proxy.corp");
    TypeInto(MemberControl(profile.element, u"proxyPort"), "1080");
    Ui().Click(profile.window.m_okButton);
    // Texts follow kProxyProfileColumns: name, type, host, port, resolve locally, an empty
    // username and the password state.
    EXPECT_EQ(RowTexts(profiles.ListView()).at(0),
              (std::vector<std::string>{"Default", "SOCKS5", "proxy.corp", "1080", "false", "", "not set"}));

    // A DNS connect rule in the first Windows group's dialog; the group's row counts it.
    ListPage& groups = SelectPage(w, settings.access.winGroups);
    // The group row's summary column is found by its header text rather than by position.
    const size_t dnsColumn = ColumnIndex(groups.ListView(), "DNS name rules entries");
    EXPECT_EQ(Column(groups.ListView(), dnsColumn), std::vector<std::string>{"0 entries"});
    EntryDialog group = EditRow(groups, 0);
    auto& g = dynamic_cast<Group&>(group.element);
    ListPage& dnsRules = SelectPage(group.window, g.connectRules.dnsNameRules);
    EntryDialog rule = AddEntry(dnsRules);
    TypeInto(MemberControl(rule.element, u"dnsNameRule.dnsName"), "*.corp");
    Ui().Click(rule.window.m_okButton);
    EXPECT_EQ(Column(dnsRules.ListView(), 0), std::vector<std::string>{"*.corp"});
    // OK on the group dialog commits the nested rule; the group's row summary then moves from "0
    // entries" to "1 entry".
    Ui().Click(group.window.m_okButton);
    EXPECT_EQ(settings.access.winGroups.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    EXPECT_EQ(Column(groups.ListView(), dnsColumn), std::vector<std::string>{"1 entry"});

    // The hosts' rule for any address removed.
    ListPage& hosts = SelectPage(w, settings.access.hosts.ipRules);
    EXPECT_EQ(Column(hosts.ListView(), 0), (std::vector<std::string>{"10.0.0.0", "0.0.0.0"}));
    SelectRow(hosts.ListView(), 1);
    Ui().Click(hosts.ButtonWindow(ListPage::kRemoveButton));
    EXPECT_EQ(Column(hosts.ListView(), 0), std::vector<std::string>{"10.0.0.0"});

    Ui().Click(w.m_okButton);
    // The host records exactly one command from the window, and it must be the OK.
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_EQ(host.Commands()[0].id, IDOK);
    EXPECT_TRUE(host.Saved());
  }
  // The loaded file is printed by cfgshell and must equal the output of the instruction route
  // exactly.
  EXPECT_EQ(Shell("load C:\\settings.bin\nq %\n"), expected);

  // Reopened, the rows are there.
  SettingsHost host("C:\\settings.bin");
  ASSERT_TRUE(host.Loaded());
  ASSERT_NE(host.Open(), nullptr);
  Ui().PumpUntilIdle();
  auto& settings = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
  EXPECT_EQ(Column(SelectPage(host.State(), settings.server.bindings).ListView(), 1),
            (std::vector<std::string>{"22", "2222"}));
  EXPECT_EQ(Column(SelectPage(host.State(), settings.proxyProfiles).ListView(), 1), std::vector<std::string>{"SOCKS5"});
  EXPECT_EQ(Column(SelectPage(host.State(), settings.access.hosts.ipRules).ListView(), 0),
            std::vector<std::string>{"10.0.0.0"});
  ListPage& groups = SelectPage(host.State(), settings.access.winGroups);
  EXPECT_EQ(Column(groups.ListView(), ColumnIndex(groups.ListView(), "DNS name rules entries")),
            std::vector<std::string>{"1 entry"});
  // Cancel at the end leaves the group unchanged, so reopening it only reads the stored rule.
  EntryDialog group = EditRow(groups, 0);
  auto& g = dynamic_cast<Group&>(group.element);
  EXPECT_EQ(Column(SelectPage(group.window, g.connectRules.dnsNameRules).ListView(), 0),
            std::vector<std::string>{"*.corp"});
  Ui().Click(group.window.m_cancelButton);
}

class ListPageInstances : public ::testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so each test here gets its own window and
  // fresh machine.
  ListPageWindow w{HostOptions{true}};
};

// A group's IP connect list and the proxy profiles hold a default entry that a new
// entry at its defaults equals in sort order.
TEST_F(ListPageInstances, AnUnchangedNewEntryIsNotSortableBesideTheDefault) {
  ListPage& groups = SelectPage(w.State(), w.Settings().access.winGroups);
  const EntryDialog group = EditRow(groups, 0);
  auto& g = dynamic_cast<Group&>(group.element);
  const struct {
    const char* what;
    const SettingsWindowState& window;
    SortedListEvaluatorBase& list;
  } cases[] = {{"group IP connect rules", group.window, g.connectRules.ipRules},
               {"proxy profiles", w.State(), w.Settings().proxyProfiles}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The proxy profiles case runs second; the group dialog is closed first so that the main
    // window's tree is used.
    if (&c.list == &w.Settings().proxyProfiles) Ui().Click(group.window.m_cancelButton);
    ListPage& page = SelectPage(c.window, c.list);
    const auto rows = RowTexts(page.ListView());
    const EntryDialog added = AddEntry(page);
    // OK on an entry left at its defaults is refused with the message "Entry not sortable.". The
    // add stays pending and the rows are untouched.
    Ui().Click(added.window.m_okButton);
    EXPECT_EQ(ShownError(added.window), "Entry not sortable.");
    EXPECT_EQ(c.list.EntryEdit().mode, SortedListEvaluatorBase::kAddEntry) << "the dialog stays";
    EXPECT_EQ(RowTexts(page.ListView()), rows);
    // Cancel closes the refused dialog, so the next case starts with no entry edit open.
    Ui().Click(added.window.m_cancelButton);
  }
}

TEST_F(ListPageInstances, ASecondProfileIsListedAndOfferedToConnectRules) {
  ListPage& profiles = SelectPage(w.State(), w.Settings().proxyProfiles);
  const EntryDialog added = AddEntry(profiles);
  // A distinct name is typed so that the new profile does not tie with the default one, which the
  // previous test shows being refused.
  TypeInto(MemberControl(added.element, u"profileName"), "Default2");
  Ui().Click(added.window.m_okButton);
  EXPECT_EQ(Column(profiles.ListView(), 0), (std::vector<std::string>{"Default", "Default2"}));

  ListPage& groups = SelectPage(w.State(), w.Settings().access.winGroups);
  const EntryDialog group = EditRow(groups, 0);
  auto& g = dynamic_cast<Group&>(group.element);
  const EntryDialog rule = AddEntry(SelectPage(group.window, g.connectRules.ipRules));
  // The proxy profile combo sits under the rule's nested instr map, hence the dotted path.
  HWND combo = MemberControl(rule.element, u"instr.proxyProfile");
  SetFocus(combo);
  Ui().PumpUntilIdle();
  std::vector<std::string> offered;
  // CB_GETCOUNT is sent again on each pass; each item is read into a zeroed 64-byte buffer, which
  // holds the short profile names used here.
  for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
    char item[64] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    offered.push_back(item);
  }
  // Both profiles are offered in list order, including the one added in this window before saving.
  EXPECT_EQ(offered, (std::vector<std::string>{"Default", "Default2"}));
  Ui().Click(rule.window.m_cancelButton);
  Ui().Click(group.window.m_cancelButton);
}

// A list member in a parent's row: its summary.
TEST_F(ListPageInstances, AListInAParentRowReadsItsCount) {
  ListPage& groups = SelectPage(w.State(), w.Settings().access.winGroups);
  const size_t column = ColumnIndex(groups.ListView(), "DNS name rules entries");
  const std::u16string rules = u"access.winGroups.1.connectRules.dnsNameRules.";
  // Each step expects the summary before adding the next name. The trace is "0 entries", then
  // a.corp is added and "1 entry" shows, then b.corp is added and "2 entries" shows; the empty
  // name ends the adds.
  const std::vector<std::pair<const char*, std::u16string>> steps = {
      {"0 entries", u"a.corp"}, {"1 entry", u"b.corp"}, {"2 entries", u""}};
  for (const auto& [expected, next] : steps) {
    // The page is refreshed before each read, so the summary reflects the rules added by the
    // previous step's instructions.
    groups.RefreshControls(0);
    EXPECT_EQ(Column(groups.ListView(), column), std::vector<std::string>{expected});
    if (!next.empty()) w.Run({rules + u"New.dnsNameRule.dnsName \"" + next + u"\"", rules + u"NewCommit"});
  }
}

}  // namespace

}  // namespace list_pages_e2e_test
