// Every field of the settings as a user meets it: a file made with cfgshell that fills
// every list of the tree, with texts outside the ANSI code page and passwords set, and
// an entry added to each list of the settings window with its Add, is opened in the
// settings window; every page and every entry of every list, in its entry dialog and
// the dialogs nested in it, is walked with the Tab key; the key,
// password and event-list dialogs are opened from their links with Space, walked and
// closed; then the window's OK saves the file, byte for byte the loaded one.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/text/text_convert.h"
#include "editor/event_list_page.h"
#include "editor/key_list_page.h"
#include "editor/password_page.h"
#include "evaluators/client_key_list.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/password_evaluator.h"
#include "saved_settings_fixture.h"
#include "testing/keygen_keys.h"
#include "testing/temp_dir.h"

namespace every_field_e2e_test {

namespace {

using access_lists::Describe;
using access_lists::SelectIn;
using winplat::Ui;
using List = SortedListEvaluatorBase;
using saved_settings::kGroup;
using saved_settings::kOmega;
using saved_settings::kRussian;

// A client key's comment: "Omega" in Greek and "key" in Cyrillic.
const std::string kKeyComment = kOmega + " \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// cfgshell lines filling the new entry of `list`, its members from "name value" lines;
// `nested` gets the new entry's path and adds lines that fill its own lists.
std::string NewEntry(const std::string& list, const std::vector<std::string>& members,
                     const std::function<std::string(const std::string&)>& nested = {}) {
  std::string lines;
  for (const std::string& member : members) lines += list + ".New." + member + "\n";
  if (nested) lines += nested(list + ".New");
  return lines;
}

// The same lines, the entry added to the list.
std::string Entry(const std::string& list, const std::vector<std::string>& members,
                  const std::function<std::string(const std::string&)>& nested = {}) {
  return NewEntry(list, members, nested) + list + ".NewCommit\n";
}

// The accept rules of a listen or server-to-client rule: an IP and a DNS-name rule.
std::string AcceptRules(const std::string& rules) {
  return Entry(rules + ".ipRules", {"ipRule.ip 10.9.0.0", "ipRule.sigBits 16", "desc " + Quoted(kRussian)}) +
         Entry(rules + ".dnsNameRules", {"dnsNameRule.dnsName \"*.origin.example\"", "desc " + Quoted(kOmega)});
}

// Every list of a group or account entry: a key, a share with a password, connect,
// listen and forwarding rules with their accept rules.
std::string EntryLists(const std::string& entry) {
  const std::string fwd = entry + ".srvSideFwding.";
  return entry + ".keys.Import \"C:\\\\client.pub\"\n" +
         Entry(entry + ".shares", {"localDrive \"X:\"", "remoteDir \"\\\\\\\\srv\\\\" + kRussian + "\"",
                                   "specifyCredentials 1", "username " + Quoted(kOmega), "password.Set \"share\""}) +
         Entry(entry + ".connectRules.ipRules",
               {"ipRule.ip 10.0.0.0", "ipRule.sigBits 8", "portRangeRule.portFrom 20", "portRangeRule.portTo 30",
                "desc " + Quoted(kRussian), "instr.targetHost \"to.example\"", "instr.targetPort 2222"}) +
         Entry(entry + ".connectRules.dnsNameRules",
               {"dnsNameRule.dnsName \"*.example\"", "desc " + Quoted(kOmega), "instr.targetPort 2223"}) +
         Entry(entry + ".listenRules",
               {"ipRule.ip 127.0.0.0", "ipRule.sigBits 8", "portRangeRule.portFrom 1024", "portRangeRule.portTo 2048",
                "desc " + Quoted(kRussian)},
               [](const std::string& rule) { return AcceptRules(rule + ".instr.acceptRules"); }) +
         Entry(fwd + "c2s", {"listenIntf 127.0.0.1", "listenPort 8022", "targetHost \"c2s.example\"", "targetPort 22",
                             "proxyProfile \"Default\"", "desc " + Quoted(kRussian)}) +
         Entry(fwd + "s2c",
               {"listenIntf 10.1.2.3", "listenPort 8080", "targetHost \"s2c.example\"", "targetPort 80",
                "desc " + Quoted(kOmega)},
               [](const std::string& rule) { return AcceptRules(rule + ".acceptRules"); });
}

// cfgshell lines setting members of `section` from "name value" lines.
std::string Set(const std::string& section, const std::vector<std::string>& members) {
  std::string lines;
  for (const std::string& member : members) lines += section + "." + member + "\n";
  return lines;
}

// What an account entry sets beyond its group's defaults: every field enabled.
std::vector<std::string> AccountMembers(std::vector<std::string> members) {
  for (const char* own : {"TerminalShell", "InitDir", "ExecReqPrefix", "SftpRootDir"})
    members.push_back(std::string("useDefault") + own + " 0");
  members.insert(members.end(),
                 {"limitSessions sessionsWithProcesses", "initDir " + Quoted(kRussian), "onLogonCmd.useDefault 0",
                  "onLogonCmd.command " + Quoted(kOmega), "onLogoffCmd.useDefault 0"});
  return members;
}

// The settings of every test: each list of the tree holds an entry, every field is
// enabled, passwords are set, texts lie outside the ANSI code page.
std::string FilledSettings() {
  return Set("session", {"bannerFile " + Quoted(kRussian)}) +
         Set("server.logging", {"logFileDir " + Quoted(kOmega), "eventLogLevel logLevelCustom",
                                "logFileLevel logLevelCustom", "logFileRolloverBySize 1", "logFileRolloverByTime 1"}) +
         Entry("domainOrder", {"domain \"CORP\"", "priority 5"}) +
         Set("proxyProfiles.1", {"proxyType 2", "proxyHost \"proxy.example\"", "proxyUsername " + Quoted(kOmega),
                                 "proxyPassword.Set \"proxy\""}) +
         Entry("access.hosts.dnsNameRules", {"dnsNameRule.dnsName \"*.example\""}) +
         Set("access.winGroups.1", {"groupType domain", "winDomain \"CORP\"", "group " + Quoted(kRussian),
                                    "limitSessions sessionsWithProcesses"}) +
         Set("access.virtGroups.1", {"group " + Quoted(kGroup), "winAccount \"ops\"",
                                     "limitSessions sessionsWithProcesses", "permitExecRequests 0"}) +
         Entry("access.winAccounts", AccountMembers({"winAccount " + Quoted(kRussian), "winDomain \"CORP\"",
                                                     "specifyGroup 1", "groupType local", "group " + Quoted(kOmega)})) +
         Entry("access.virtAccounts",
               AccountMembers({"virtAccount " + Quoted(kOmega), "group " + Quoted(kGroup),
                               "virtPassword.Set \"virtual\"", "useDefaultWinAccount 0", "winAccount \"ops\""})) +
         EntryLists("access.winGroups.1") + EntryLists("access.winAccounts.1") + EntryLists("access.virtGroups.1") +
         EntryLists("access.virtAccounts.1");
}

// What an entry added with a list's Add is given while its dialog is open, by the list's
// path: other names than the file's entries, every field enabled, its own lists filled.
// Empty for a list without one.
std::string AddedEntry(const std::string& list) {
  const auto lists = [](const std::string& entry) { return EntryLists(entry); };
  if (list == "server.bindings") return NewEntry(list, {"interface 10.2.3.4", "port 2022"});
  if (list == "domainOrder") return NewEntry(list, {"domain " + Quoted(kOmega), "priority 6"});
  if (list == "proxyProfiles")
    return NewEntry(list, {"profileName " + Quoted(kRussian), "proxyType 2", "proxyHost \"added.example\"",
                           "proxyUsername " + Quoted(kRussian), "proxyPassword.Set \"added\""});
  if (list == "access.hosts.ipRules")
    return NewEntry(list, {"ipRule.ip 10.8.0.0", "ipRule.sigBits 16", "desc " + Quoted(kOmega)});
  if (list == "access.hosts.dnsNameRules") return NewEntry(list, {"dnsNameRule.dnsName \"*.added.example\""});
  if (list == "access.winGroups")
    return NewEntry(list,
                    {"groupType domain", "winDomain \"CORP\"", "group " + Quoted(kOmega), "priority 7",
                     "limitSessions sessionsWithProcesses"},
                    lists);
  if (list == "access.virtGroups")
    return NewEntry(list,
                    {"group " + Quoted(kRussian), "winAccount \"ops\"", "limitSessions sessionsWithProcesses",
                     "permitExecRequests 0"},
                    lists);
  if (list == "access.winAccounts")
    return NewEntry(list,
                    AccountMembers({"winAccount " + Quoted(kOmega), "winDomain \"CORP\"", "specifyGroup 1",
                                    "groupType local", "group " + Quoted(kRussian)}),
                    lists);
  if (list == "access.virtAccounts")
    return NewEntry(list,
                    AccountMembers({"virtAccount " + Quoted(kRussian), "group " + Quoted(kGroup),
                                    "virtPassword.Set \"added\"", "useDefaultWinAccount 0", "winAccount \"ops\""}),
                    lists);
  return "";
}

// The parts of the tree each test walks; together they are the whole tree.
const char* const kParts[] = {"server",
                              "algs",
                              "session",
                              "domainOrder",
                              "proxyProfiles",
                              "access.winGroups",
                              "access.winAccounts",
                              "access.virtGroups",
                              "access.virtAccounts",
                              "access.hosts"};

bool Inside(const std::string& path, const std::string& part) { return path == part || path.rfind(part + ".", 0) == 0; }
bool OnTheWayTo(const std::string& path, const std::string& part) {
  return path.empty() || part.rfind(path + ".", 0) == 0;
}

std::string Child(const std::string& path, const MemberInfo& member) {
  return (path.empty() ? "" : path + ".") + WideToUtf8(WString(member.m_name));
}

std::vector<MemberInfo*> NestedMembers(Evaluator& node) {
  std::vector<MemberInfo*> nested;
  if (!node.IsMemberMap()) return nested;
  for (MemberInfo* member : OrderedMembers(dynamic_cast<MemberMapEvaluator&>(node).GetMemberMap()))
    if (member->m_kind == kMemberConstructed && member->m_nested != nullptr) nested.push_back(member);
  return nested;
}

// Runs `open` with `driver` called at the first idle time of each modal dialog it
// shows; a dialog still open at a later idle time ends with -2 and fails the test.
void RunModal(const std::function<void()>& open, const std::function<void(HWND, const std::string&)>& driver) {
  Ui().OnIdle([&](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    if (m.idleCalls == 1) return driver(m.window, m.caption);
    ADD_FAILURE() << "the dialog \"" << m.caption << "\" stayed open";
    EndDialog(m.window, -2);
  });
  open();
  Ui().OnIdle(nullptr);
}

// Tab round a dialog from its focus back to it.
void TabRound(HWND dialog) {
  const HWND start = GetFocus();
  for (int i = 0; i < 40; ++i) {
    Ui().Press(VK_TAB);
    if (GetFocus() == start || !IsChild(dialog, GetFocus())) return;
  }
  ADD_FAILURE() << "Tab never came back to " << Describe(start);
}

// The dialog of a key list: the first key edited, its comment typed over with itself
// and taken with Modify; both dialogs closed.
void DriveKeyDialogs(HWND dialog, const std::string& caption) {
  if (caption == "Edit public Key") {
    TabRound(dialog);
    SetFocus(GetDlgItem(dialog, KeyListPage::kCommentFieldId));
    Ui().Press(VK_END);
    Ui().Type("x");
    Ui().Press(VK_BACK);
    HWND modify = GetDlgItem(dialog, KeyListPage::kModifyId);
    EXPECT_TRUE(IsWindowEnabled(modify)) << "typing enables Modify";
    Ui().Click(modify);
    Ui().Click(GetDlgItem(dialog, KeyListPage::kEditCloseId));
    return;
  }
  TabRound(dialog);
  HWND list = GetDlgItem(dialog, KeyListPage::kListId);
  SetFocus(list);
  Ui().Press(VK_HOME);
  Ui().Press(VK_SPACE);
  HWND edit = GetDlgItem(dialog, KeyListPage::kEditId);
  EXPECT_TRUE(IsWindowEnabled(edit)) << "the first key is selected";
  Ui().Click(edit);
  Ui().Click(GetDlgItem(dialog, KeyListPage::kCloseId));
}

// A password dialog: its OK stays disabled until the user types, and takes a typed
// password sealed anew, so Escape closes it as it found it.
void DrivePasswordDialog(HWND dialog, const std::string&) {
  TabRound(dialog);
  Ui().Press(VK_ESCAPE);
}

// An event-list dialog: OK waits for a change, so the first event is switched off and
// on again with Space.
void DriveEventListDialog(HWND dialog, const std::string&) {
  TabRound(dialog);
  SetFocus(FindWindowExA(dialog, nullptr, "SysListView32", nullptr));
  Ui().Press(VK_HOME);
  Ui().Press(VK_SPACE);
  Ui().Press(VK_SPACE);
  HWND ok = FindWindowExA(dialog, nullptr, "Button", "OK");
  EXPECT_TRUE(IsWindowEnabled(ok)) << "a change enables OK";
  Ui().Click(ok);
}

// Walks the pages of one part of the tree in a settings window or entry dialog.
class Walker {
 public:
  explicit Walker(std::string part) : m_part(std::move(part)) {}

  int pages = 0;

  // `first`: the node is reached through first entries only, whose lists the settings
  // walked fill; another entry may hold a list left empty (a default entry's).
  void Walk(RootEvaluator& window, Evaluator& node, const std::string& path, bool first = true) {
    const bool inside = Inside(path, m_part);
    if (!inside && !OnTheWayTo(path, m_part)) return;
    if (node.UsesOwnDialog()) {
      if (m_opened.count(&node) == 0) ADD_FAILURE() << path << ": no link on its page opened its dialog";
      return;
    }
    if (node.EditorState().m_navItem != nullptr) {
      SelectIn(window, node);
      // An embedded page's fields are walked in the page that shows it.
      MemberMapPage* page = MemberMapPage::Of(node);
      if (page != nullptr && inside && node.EditorState().m_nested == 0) TabThrough(window, *page, path);
    }
    if (auto* list = dynamic_cast<List*>(&node)) {
      if (list->EntryCount() == 0) {
        if (first) ADD_FAILURE() << path << " is empty in the settings walked";
        return;
      }
      // Every entry: the file's own and those added with Add.
      for (uint32_t row = 0; row < list->EntryCount(); ++row) {
        Evaluator& entry = saved_settings::EditEntry(window, *list, static_cast<int>(row));
        Walk(list->EntryRoot(), entry, path + "." + std::to_string(row + 1), first && row == 0);
        Ui().Click(list->EntryRoot().Window().m_okButton);
        EXPECT_EQ(list->EntryEdit().mode, List::kNoEntryEdit) << path << ": the entry dialog took its values";
      }
      return;
    }
    for (MemberInfo* member : NestedMembers(node)) Walk(window, *member->m_nested, Child(path, *member), first);
  }

 private:
  // From the first field to the last with Tab, and on out of the page; a link to a
  // dialog of its own is opened with Space on the way.
  void TabThrough(RootEvaluator& window, MemberMapPage& page, const std::string& path) {
    ++pages;
    std::vector<HWND> stops;
    page.CollectTabStops(stops);
    if (stops.empty()) return;
    std::vector<MemberMapPage*> shown;
    AddPages(page, shown);
    std::map<HWND, Evaluator*> links;
    for (MemberMapPage* each : shown) {
      links.insert(each->Links().begin(), each->Links().end());
      ExpectEnabled(*each, path);
    }
    // From the tree, past the window's own links, to the page's first field.
    SetFocus(window.Window().m_navTree);
    for (int i = 0; i < 4 && GetFocus() != stops.front() && !IsChild(stops.front(), GetFocus()); ++i) {
      Ui().Press(VK_TAB);
    }
    for (HWND stop : stops) {
      HWND focus = GetFocus();
      if (focus != stop && !IsChild(stop, focus)) {
        ADD_FAILURE() << path << ": Tab reached " << Describe(focus) << ", not " << Describe(stop);
        SetFocus(stop);
      }
      auto link = links.find(stop);
      if (link != links.end() && link->second->UsesOwnDialog()) {
        Open(*link->second, path);
        // Closing the dialog gives the focus back to its link.
        if (GetFocus() != stop) {
          ADD_FAILURE() << path << ": after its dialog the focus is on " << Describe(GetFocus()) << ", not "
                        << Describe(stop);
          SetFocus(stop);
        }
      }
      // An address field's parts are stops of their own.
      for (int part = 0; part < 4 && (GetFocus() == stop || IsChild(stop, GetFocus())); ++part) Ui().Press(VK_TAB);
    }
    SetFocus(window.Window().m_navTree);
    Ui().PumpUntilIdle();
  }

  // The page and the pages embedded in it.
  static void AddPages(MemberMapPage& page, std::vector<MemberMapPage*>& pages) {
    pages.push_back(&page);
    for (Evaluator* embedded : page.EmbeddedPages())
      if (MemberMapPage* inner = MemberMapPage::Of(*embedded)) AddPages(*inner, pages);
  }

  // The settings walked enable every field: none is passed over. A group enables
  // either its exec request prefix or SCP: each is walked in one of the two groups.
  static void ExpectEnabled(MemberMapPage& page, const std::string& path) {
    static const std::set<std::string> kExclusive = {"access.winGroups.N: permitScp",
                                                     "access.virtGroups.N: execReqPrefix"};
    // The entries of a list alike: their numbers as N.
    std::string entries;
    for (size_t at = 0; at < path.size(); ++at) {
      const bool number = path[at] >= '0' && path[at] <= '9' && at > 0 && path[at - 1] == '.';
      entries += number ? 'N' : path[at];
      while (number && at + 1 < path.size() && path[at + 1] >= '0' && path[at + 1] <= '9') ++at;
    }
    for (MemberInfo* member : OrderedMembers(page.Section().GetMemberMap())) {
      HWND control = GetMemberWindow(*member, kControlWindow);
      const std::string field = entries + ": " + Child("", *member);
      EXPECT_TRUE(control == nullptr || IsWindowEnabled(control) || kExclusive.count(field) != 0)
          << path << ": " << Child("", *member) << " is disabled in the settings walked";
    }
  }

  void Open(Evaluator& own, const std::string& path) {
    m_opened.insert(&own);
    std::function<void(HWND, const std::string&)> driver;
    if (auto* keys = dynamic_cast<ClientKeyList*>(&own)) {
      EXPECT_GT(keys->KeyCount(), 0u) << path << ": a key list is empty in the settings walked";
      driver = DriveKeyDialogs;
    } else if (auto* password = dynamic_cast<PasswordEvaluator*>(&own)) {
      EXPECT_GT(password->CiphertextSize(), 0u) << path << ": a password is not set in the settings walked";
      driver = DrivePasswordDialog;
    } else if (EventListPage::Of(own) != nullptr) {
      driver = DriveEventListDialog;
    } else {
      ADD_FAILURE() << path << ": a dialog of its own this test does not know";
      return;
    }
    RunModal([] { Ui().Press(VK_SPACE); }, driver);
  }

  std::string m_part;
  std::set<Evaluator*> m_opened;
};

// The values set by the language shown again in the pages of an entry dialog.
void ShowValues(Evaluator& node) {
  node.RefreshControls(0);
  for (MemberInfo* member : NestedMembers(node)) ShowValues(*member->m_nested);
}

class EveryField : public saved_settings::SavedSettingsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  static void SetUpTestSuite() {
    qtest::TempDir dir;
    try {
      s_key = qtest::ReadFile(qtest::MakeKeygenKey(dir, "client", "rsa", 1024, kKeyComment).pubPath);
    } catch (const std::exception&) {
      s_key.clear();
    }
  }
  // Adds an entry to each list of the settings window as a user does: the list's Add, the
  // entry's values set while its dialog is open (AddedEntry), the dialog's OK.
  static void AddEntries(RootEvaluator& window, Evaluator& node, const std::string& path) {
    if (node.UsesOwnDialog()) return;
    if (auto* list = dynamic_cast<List*>(&node)) {
      const std::string lines = AddedEntry(path);
      if (lines.empty()) {
        ADD_FAILURE() << path << ": no entry to add to it";
        return;
      }
      const uint32_t before = list->EntryCount();
      Evaluator& pending = Add(window, *list);
      for (size_t at = 0, end = 0; at < lines.size(); at = end + 1) {
        end = lines.find('\n', at);
        try {
          window.Process(Utf8ToWide(lines.substr(at, end - at)));
        } catch (const EvaluationErr& error) {
          ADD_FAILURE() << WideToUtf8(error.Message());
        }
      }
      ShowValues(pending);
      saved_settings::EntryTakes(*list);
      EXPECT_EQ(list->EntryCount(), before + 1) << path;
      if (list->EntryEdit().mode == List::kNoEntryEdit) return;
      ADD_FAILURE() << path << ": " << Bar(list->EntryRoot().Window());
      Ui().Click(list->EntryRoot().Window().m_cancelButton);
      return;
    }
    for (MemberInfo* member : NestedMembers(node)) AddEntries(window, *member->m_nested, Child(path, *member));
  }

  // The filled settings file, made once: cfgshell's file with an entry added to each
  // list in the settings window, saved by its OK.
  std::string MadeFilled() {
    if (s_filled.empty()) {
      qtest::WriteFile(m_machine.Root() + "/drive_c/client.pub", s_key);
      if (Made(FilledSettings()).empty()) return "";
      std::unique_ptr<SettingsHost> host = OpenFile();
      if (host == nullptr) return "";
      AddEntries(host->Root(), Settings(*host), "");
      OkTakes(*host);
      host.reset();
      s_filled = File();
    } else {
      qtest::WriteFile(m_machine.Root() + "/drive_c/settings.bin", s_filled);
    }
    return s_filled;
  }

  static std::string s_key;
  static std::string s_filled;
  // The passwords of the file are opened at loading and sealed at saving.
  NoCrtRandomScope m_random;
};
std::string EveryField::s_key;
std::string EveryField::s_filled;

// The parts cover the tree: each nested section is in one part or on the way to parts
// that cover its nested sections, without fields of its own.
void ExpectCovered(Evaluator& node, const std::string& path) {
  for (const char* part : kParts)
    if (Inside(path, part)) return;
  bool onTheWay = false;
  for (const char* part : kParts) onTheWay = onTheWay || OnTheWayTo(path, part);
  ASSERT_TRUE(onTheWay) << path << " is in no part walked";
  for (MemberInfo* member : OrderedMembers(dynamic_cast<MemberMapEvaluator&>(node).GetMemberMap())) {
    if (member->m_kind == kMemberConstructed && member->m_nested != nullptr)
      ExpectCovered(*member->m_nested, Child(path, *member));
    else
      ADD_FAILURE() << Child(path, *member) << " is in no part walked";
  }
}

TEST(EveryFieldParts, ThePartsCoverTheTree) {
  winplat::testing::FreshMachine machine;
  SettingsRoot settings;
  ExpectCovered(settings, "");
}

// Tab through every field of the part, every dialog closed as it came, then OK: the
// saved file is the loaded one, byte for byte.
TEST_P(EveryField, TabThroughEveryFieldChangesNothing) {
  ASSERT_FALSE(s_key.empty()) << "ssh-keygen failed";
  ASSERT_EQ(m_random.Error(), "");
  const std::string original = MadeFilled();
  ASSERT_FALSE(original.empty());
  {
    std::unique_ptr<SettingsHost> host = OpenFile();
    ASSERT_NE(host, nullptr);
    Walker walker(GetParam());
    walker.Walk(host->Root(), Settings(*host), "");
    EXPECT_GT(walker.pages, 0);
    if (IsWindowEnabled(host->State().m_okButton)) {
      OkTakes(*host);
    } else {
      // Check boxes passed over mark nothing modified, and OK waits for a change: the
      // tree is saved as OK would save it.
      EXPECT_FALSE(host->State().m_modified);
      const std::string file = "C:\\settings.bin";
      EXPECT_TRUE(host->Store().SaveToFile(CodePageText(file.c_str(), file.size(), GetACP())));
    }
  }
  const std::string saved = File();
  EXPECT_TRUE(saved == original) << "the saved file differs from the loaded one";
  if (saved != original) {
    // cfgshell names what changed.
    const std::string changed = Saved();
    qtest::WriteFile(m_machine.Root() + "/drive_c/settings.bin", original);
    EXPECT_EQ(changed, Saved());
  }
}

std::string PartName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryField, ::testing::ValuesIn(kParts), PartName);

}  // namespace

}  // namespace every_field_e2e_test
