// The entry operations without windows: a host that writes what it is asked into a log,
// over the lists of a real settings tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/rules/connect_rules.h"
#include "config/rules/proxy_profiles.h"
#include "config/sections/settings_root.h"
#include "editor/entry_editor.h"
#include "editor/evaluator_page.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/root_evaluator.h"
#include "winplat/testing.h"

namespace entry_editor_test {

namespace {

using List = SortedListEvaluatorBase;

// Converts a wide text to the process's ANSI code page through CodePageText, so that log lines and
// query answers can be compared with plain char literals.
std::string Narrow(const WString& text) { return CodePageText(text, GetACP()).Str(); }
// Widens byte by byte, each char becoming one code unit, which fits only ASCII input; every
// command and query in these tests is ASCII.
WString Wide(const std::string& text) { return WString(text.begin(), text.end()); }

// Writes every call into a log; OpenDialog records the element's names.
class LogHost : public EntryDialogHost {
 public:
  // When failOpen is set it throws before touching shown or log, so a test can check that the
  // editor leaves nothing being edited. Otherwise it keeps the element so that Change can later
  // process instructions on it. It then logs the display name, path text and title, joined by " |
  // ".
  void OpenDialog(Evaluator& element, const CodePageText& title) override {
    if (failOpen) throw std::runtime_error("no dialog");
    shown = &element;
    const EvaluatorEditorState& state = element.EditorState();
    log.push_back("open " + state.m_displayName.Str() + " | " + state.m_pathText.Str() + " | " + title.Str());
  }
  // Logs "raise ok" when the dialog comes up with OK enabled and plain "raise" when it does not;
  // the tests tell add and copy from edit by this.
  void RaiseDialog(bool okEnabled) override { log.push_back(okEnabled ? "raise ok" : "raise"); }
  void OpenOwnEditor(Evaluator&) override { log.push_back("own editor"); }
  void CloseDialog() override { log.push_back("close"); }
  void ShowBalloon(const WString& title, const WString& text) override {
    log.push_back("balloon " + Narrow(title) + " | " + Narrow(text));
  }
  void AppendRow(Evaluator&) override { log.push_back("append"); }
  // Logs the row number so a test can check which row the editor rewrote after an accepted edit.
  void RewriteRow(int32_t row, Evaluator&) override { log.push_back("rewrite " + std::to_string(row)); }
  // Logs the request and then returns deleteWorks, which lets a test make a row refuse to go.
  bool DeleteRow(int32_t row) override {
    log.push_back("delete " + std::to_string(row));
    return deleteWorks;
  }
  // The row the editor sees as selected. Tests set it to the row of the entry they edit or remove
  // so that the selection-dependent steps appear in the log.
  int32_t SelectedRow() override { return selectedRow; }
  void FocusRows() override { log.push_back("focus"); }
  void EnableControls(bool enable) override { log.push_back(enable ? "controls on" : "controls off"); }
  void UpdateButtons() override { log.push_back("buttons"); }
  void EnableEditing(bool enable) override { log.push_back(enable ? "editing on" : "editing off"); }
  void MarkModified() override { log.push_back("modified"); }

  // Finds an exact line anywhere in the log. It is used where only the presence of a step matters,
  // not its order.
  bool Logged(const std::string& entry) const {
    for (const std::string& line : log)
      if (line == entry) return true;
    return false;
  }
  // Returns the first balloon line without its eight-character "balloon " prefix, or "" when no
  // balloon was shown. Tests therefore compare against "" to mean the editor refused nothing.
  std::string Balloon() const {
    for (const std::string& line : log)
      if (line.rfind("balloon ", 0) == 0) return line.substr(8);
    return "";
  }

  std::vector<std::string> log;
  // The element given to the most recent OpenDialog. It stays null when no dialog opened, which
  // Change asserts against.
  Evaluator* shown = nullptr;
  int32_t selectedRow = 0;
  bool failOpen = false;
  bool deleteWorks = true;
};

// Pages that only answer the element checks, as the test sets them.
struct PageAnswers {
  // The defaults accept the element's values and use the shared entry dialog; ElementAnswers flips
  // each one in turn.
  bool valid = true;
  bool ownDialog = false;
};
// Each page keeps a reference to the factory's answers rather than a copy, so a test that changes
// pages.answers changes what every page answers from then on.
class AnswerPage : public EvaluatorPage {
 public:
  AnswerPage(Evaluator& owner, const PageAnswers& answers) : EvaluatorPage(owner), m_answers(answers) {}
  bool ValidateMembers() override { return m_answers.valid; }
  bool UsesOwnDialog() override { return m_answers.ownDialog; }

 private:
  // Refers to AnswerPages::answers, so the factory must outlive every page it creates.
  const PageAnswers& m_answers;
};
class AnswerPages : public EditorPageFactory {
 public:
  // Gives every evaluator a page that answers from the same shared PageAnswers, whatever the
  // evaluator's type.
  std::unique_ptr<EditorPage> CreatePage(Evaluator& evaluator) override {
    return std::make_unique<AnswerPage>(evaluator, answers);
  }
  PageAnswers answers;
};

// Bindings whose checks before the re-sort always pass, so that the re-sort itself
// hands an edited entry back.
class PermissiveBindings : public BindingsList {
 public:
  // Reports any index as unique in content and in sort order. The editor's checks before the
  // re-sort therefore pass, and a duplicate reaches the re-sort, which then hands the entry back.
  bool IsUniqueContentAt(uint32_t) override { return true; }
  bool IsUniqueInSortOrderAt(uint32_t) override { return true; }
};

class EntryEditorTest : public ::testing::Test {
 protected:
  // Installs the answering factory for the length of one test and keeps the one it replaced. The
  // destructor body runs before members are destroyed, so the global factory is restored before
  // pages goes away.
  EntryEditorTest() { m_previousPages = InstallEditorPageFactory(&pages); }
  ~EntryEditorTest() override { InstallEditorPageFactory(m_previousPages); }

  // The list as its page would show it: named, at its path, served by the tree's root.
  List& Shown(List& list, const char* name, const char* path) {
    // Binds the list to the tree's root evaluator under its display name. The display name and
    // path text set next are what LogHost writes into its "open" line.
    list.SetEditorContext(nullptr, root.get(), CodePageText(name, kTextAll, GetACP()));
    list.EditorState().m_displayName = CodePageText(name, kTextAll, GetACP());
    list.EditorState().m_pathText = CodePageText(path, kTextAll, GetACP());
    return list;
  }
  List& Bindings() { return Shown(settings->server.bindings, "Bindings", "server.bindings"); }
  List& Profiles() { return Shown(settings->proxyProfiles, "Proxy profiles", "proxyProfiles"); }
  // GetAt(0) is the first Windows group, while paths number entries from 1; that is why the path
  // reads winGroups.1.
  List& GroupIpRules() {
    return Shown(settings->access.winGroups.GetAt(0).connectRules.ipRules, "IP rules",
                 "access.winGroups.1.connectRules.ipRules");
  }
  // A default tree again, and a host with an empty log.
  void Fresh() {
    // Destroys the root first because it was built over *settings and must not outlive the tree it
    // refers to.
    root.reset();
    settings = std::make_unique<SettingsRoot>();
    root = std::make_unique<RootEvaluator>(*settings);
    // A new LogHost empties the log and returns shown, selectedRow, failOpen and deleteWorks to
    // their defaults.
    host = LogHost();
  }

  // Runs a command line against the whole tree, with the path written out from the root.
  void Do(const std::string& line) { root->Process(Wide(line)); }
  // Evaluates a query in query context and returns its text. An answer with several values puts
  // "\r\n" after each one, as the expected strings show.
  std::string Ask(const std::string& query) {
    ExpressionResult result;
    root->Evaluate(Wide(query), result, RootEvaluator::kQueryContext);
    WString text;
    return Narrow(result.ToString(text, false));
  }
  // Changes the element the dialog shows, as its page would.
  void Change(const std::string& instruction) {
    // An ASSERT in a void helper only returns from Change, so the calling test goes on and fails
    // on its next check.
    ASSERT_NE(host.shown, nullptr);
    // Processes the instruction relative to the shown element, with the tree's root as context, so
    // "port 2222" sets that element's port.
    host.shown->Process(Wide(instruction), *root);
  }
  // The message of the EvaluationErr `body` throws, or "".
  static std::string ErrorOf(const std::function<void()>& body) {
    // Returns "" both when body finishes and when it throws nothing; any exception other than
    // EvaluationErr propagates to the test.
    try {
      body();
    } catch (const EvaluationErr& error) {
      return Narrow(error.Message());
    }
    return "";
  }

  // Declared first, so it is constructed before, and destroyed after, the tree, root and host that
  // follow.
  winplat::testing::FreshMachine machine;
  AnswerPages pages;
  std::unique_ptr<SettingsRoot> settings = std::make_unique<SettingsRoot>();
  // Built over *settings, which is declared just above and is therefore constructed first.
  std::unique_ptr<RootEvaluator> root = std::make_unique<RootEvaluator>(*settings);
  LogHost host;

 private:
  EditorPageFactory* m_previousPages = nullptr;
};

// Appended to the single-line refusal texts in NewEntryOk and EditOk. Texts that already contain a
// newline carry their own hint and get no suffix.
const char kUnderlined[] = " \n\nPlease check fields with underlined names.";

TEST_F(EntryEditorTest, OpeningNamesTheElementAndBacksItUp) {
  List& list = Bindings();
  // A second binding on port 2222 gives the edit case an entry at index 1, whose path is
  // server.bindings.2.
  Do("server.bindings.New.port 2222");
  Do("server.bindings.NewCommit");  // id 2
  const struct {
    const char* what;
    std::function<bool(EntryEditor&)> open;
    const char* opened;
    bool okEnabled;
    int32_t mode;
    int32_t editIndex;
  } cases[] = {
      {"add", [](EntryEditor& e) { return e.Add(); },
       "open New entry in Bindings | server.bindings.New | Adding new entry to Bindings", true, List::kAddEntry, 0},
      {"copy", [&](EntryEditor& e) { return e.Copy(list.EntryAt(1)); },
       "open New copied entry in Bindings | server.bindings.New | Adding new copied entry to Bindings", true,
       List::kAddEntry, 0},
      {"edit", [&](EntryEditor& e) { return e.Edit(list.EntryAt(1)); },
       "open Entry 2 in Bindings | server.bindings.2 | Edit existing entry of Bindings", false, List::kEditEntry, 1},
  };
  // The list and tree are shared by all cases; each case gets a fresh host and ends with Cancel,
  // so the next one starts with no entry edit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host = LogHost();
    EntryEditor editor(list, host);
    ASSERT_TRUE(c.open(editor));
    // Every open logs exactly these three steps in this order. Add and copy raise the dialog with
    // OK enabled, while edit starts with OK disabled.
    const std::vector<std::string> expected = {c.opened, "editing off", c.okEnabled ? "raise ok" : "raise"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(list.EntryEdit().mode, c.mode);
    // editIndex is 0 while adding or copying and the entry's index when editing; the edit case
    // edits entry 1.
    EXPECT_EQ(list.EntryEdit().editIndex, c.editIndex);
    const EvaluatorEditorState& state = host.shown->EditorState();
    // The shown element is wired to the list's entry root as its settings window, to the tree's
    // root as its model, and to the list's name as its context.
    EXPECT_EQ(state.m_settingsWindow, &list.EntryRoot());
    EXPECT_EQ(state.m_modelRoot, root.get());
    EXPECT_EQ(state.m_contextName.Str(), "Bindings");
    ASSERT_TRUE(editor.Cancel());
  }
}

// Add resets the pending entry to its defaults: the port set to 2222 beforehand reads 22
// afterwards. Copy fills it from the source, here 2223, and records entry 0 as the edited source.
TEST_F(EntryEditorTest, AddStartsFromDefaultsAndCopyFromTheSource) {
  List& list = Bindings();
  Do("server.bindings.New.port 2222");
  EntryEditor editor(list, host);
  ASSERT_TRUE(editor.Add());
  EXPECT_EQ(host.shown, list.PendingElement());
  EXPECT_EQ(Ask("server.bindings.New.port"), "22");
  ASSERT_TRUE(editor.Cancel());

  Do("server.bindings.1.port 2223");
  ASSERT_TRUE(editor.Copy(list.EntryAt(0)));
  EXPECT_EQ(host.shown, list.PendingElement());
  EXPECT_EQ(list.EntryEdit().edited, &list.EntryAt(0));
  EXPECT_EQ(Ask("server.bindings.New.port"), "2223");
}

TEST_F(EntryEditorTest, NewEntryOk) {
  const struct {
    const char* what;
    std::function<List&()> list;
    bool copy;  // of the first entry, else Add
    const char* change;
    const char* balloon;  // "" when taken
  } cases[] = {
      {"bindings unchanged", [&]() -> List& { return Bindings(); }, false, "",
       "Entry not unique. | The new entry is not unique."},
      {"bindings copy", [&]() -> List& { return Bindings(); }, true, "",
       "Entry not unique. | The new entry is not unique."},
      {"bindings port 2222", [&]() -> List& { return Bindings(); }, false, "port 2222", ""},
      {"profiles unchanged", [&]() -> List& { return Profiles(); }, false, "",
       "Entry not sortable. | The new entry would be equal in order to another already in the list. \n\nPlease "
       "check fields with bolded-type names"},
      {"profiles copy", [&]() -> List& { return Profiles(); }, true, "",
       "Entry not sortable. | The new entry would be equal in order to another already in the list. \n\nPlease "
       "check fields with bolded-type names"},
      {"profile Default2", [&]() -> List& { return Profiles(); }, false, "profileName \"Default2\"", ""},
      {"group IP rules unchanged", [&]() -> List& { return GroupIpRules(); }, false, "",
       "Entry not sortable. | The new entry would be equal in order to another already in the list. \n\nPlease "
       "check fields with bolded-type names"},
  };
  // Each case gets a fresh host, but the tree is kept. Accepted entries therefore accumulate
  // across cases, and the queries after the loop check them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host = LogHost();
    List& list = c.list();
    const uint32_t count = list.EntryCount();
    EntryEditor editor(list, host);
    // Copy always takes the list's first entry; Add starts from defaults.
    ASSERT_TRUE(c.copy ? editor.Copy(list.EntryAt(0)) : editor.Add());
    Evaluator* pending = list.PendingElement();
    if (*c.change != '\0') Change(c.change);
    // An empty expected balloon means OK must accept the entry.
    const bool taken = *c.balloon == '\0';
    std::string balloon = c.balloon;
    // Only single-line refusals get the underlined-fields hint; the sort-order texts already end
    // with their own.
    if (!taken && balloon.find('\n') == std::string::npos) balloon += kUnderlined;
    EXPECT_EQ(editor.Ok(), taken);
    EXPECT_EQ(host.Balloon(), balloon);
    // On acceptance the pending element itself becomes a list entry (IndexOfElement finds it), the
    // pending slot empties, and entry editing ends.
    if (taken) {
      EXPECT_EQ(list.EntryCount(), count + 1);
      EXPECT_EQ(list.PendingElement(), nullptr);
      EXPECT_GE(list.IndexOfElement(pending), 0);
      EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
      // These steps are checked only for presence, not for their order in the log.
      for (const char* step : {"append", "close", "controls on", "editing on", "modified", "buttons"})
        EXPECT_TRUE(host.Logged(step)) << step;
    } else {
      // A refused entry leaves the count, the pending element and the add mode as they were, and
      // the dialog is not closed. Cancel then ends the edit so the next case starts clean.
      EXPECT_EQ(list.EntryCount(), count);
      EXPECT_EQ(list.PendingElement(), pending);
      EXPECT_EQ(list.EntryEdit().mode, List::kAddEntry);
      EXPECT_FALSE(host.Logged("close"));
      ASSERT_TRUE(editor.Cancel());
    }
  }
  // Only the cases that changed a value were inserted. Bindings hold the default 22 plus 2222, and
  // profiles hold Default plus Default2.
  EXPECT_EQ(Ask("server.bindings.All.port"), "22\r\n2222\r\n");
  EXPECT_EQ(Ask("proxyProfiles.All.profileName"), "\"Default\"\r\n\"Default2\"\r\n");
}

TEST_F(EntryEditorTest, EditOk) {
  const struct {
    const char* what;
    bool profiles;  // else bindings
    const char* change;
    const char* balloon;  // "" when taken
    const char* order;    // the query's answer afterwards
  } cases[] = {
      {"unchanged", false, "", "", "server.bindings.1\r\nserver.bindings.2\r\n"},
      {"moved", false, "port 3333", "", "server.bindings.2\r\nserver.bindings.1\r\n"},
      {"content taken", false, "port 2222", "Entry not unique | The entry would not been unique.",
       "server.bindings.1\r\nserver.bindings.2\r\n"},
      {"order taken", true, "profileName \"Default2\"",
       "Entry not sortable. | The entry would be equal in sort order to another entry in the list. \n\nPlease check "
       "fields with bolded-type names.",
       "proxyProfiles.1\r\nproxyProfiles.2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a default tree, adds a second entry (port 2222 or profile Default2),
    // and then edits entry 0.
    Fresh();
    const char* path = c.profiles ? "proxyProfiles" : "server.bindings";
    List& list = c.profiles ? Profiles() : Bindings();
    Do(std::string(path) + (c.profiles ? ".New.profileName \"Default2\"" : ".New.port 2222"));
    Do(std::string(path) + ".NewCommit");
    EntryEditor editor(list, host);
    Evaluator& edited = list.EntryAt(0);
    ASSERT_TRUE(editor.Edit(edited));
    if (*c.change != '\0') Change(c.change);
    const bool taken = *c.balloon == '\0';
    std::string balloon = c.balloon;
    if (!taken && balloon.find('\n') == std::string::npos) balloon += kUnderlined;
    EXPECT_EQ(editor.Ok(), taken);
    EXPECT_EQ(host.Balloon(), balloon);
    // ".All" lists each entry's path in sort order while paths keep their numbers. Moving entry 1
    // to port 3333 places it after entry 2 at 2222, so the order reads 2 then 1.
    EXPECT_EQ(Ask(std::string(path) + ".All"), c.order);
    EXPECT_EQ(list.EntryEdit().mode, taken ? List::kNoEntryEdit : List::kEditEntry);
    // Row 0, the edited row, is rewritten only when the edit is taken, and that includes the moved
    // case.
    EXPECT_EQ(host.Logged("rewrite 0"), taken);
    EXPECT_EQ(host.Logged("modified"), taken);
    if (!taken) {
      ASSERT_TRUE(editor.Cancel());
    }
  }
}

// The checks saving runs refuse an entry as its place in the list would: a balloon,
// the dialog stays, the list as it was.
TEST_F(EntryEditorTest, OkRefusesWhatSavingRefuses) {
  const struct {
    const char* what;
    std::function<List&()> list;
    bool edit;  // the first entry, else Add
    std::function<void(Evaluator&)> spoil;
    const char* text;
  } cases[] = {
      {"hostless SOCKS5 profile", [&]() -> List& { return Profiles(); }, false,
       [](Evaluator& e) {
         // The spoil steps set fields directly on the shown element rather than through Process,
         // so the values reach OK unchecked.
         auto& p = dynamic_cast<ProxyProfile&>(e);
         p.m_profileName = NoCrtString("nohost");
         p.m_proxyType = ProxyTypeEnumInfo::kSocks5;
       },
       "invalid proxy profile: [Error] ProxyProfile::IsValid(): empty proxy host value"},
      {"profile without a name", [&]() -> List& { return Profiles(); }, true,
       [](Evaluator& e) { dynamic_cast<ProxyProfile&>(e).m_profileName = NoCrtString(""); },
       "empty proxy profile name"},
      {"binding on port 0", [&]() -> List& { return Bindings(); }, true,
       [](Evaluator& e) { dynamic_cast<Binding&>(e).m_port = 0; }, "invalid server binding port"},
      {"group IP rule 2000..1000", [&]() -> List& { return GroupIpRules(); }, true,
       [](Evaluator& e) {
         auto& rule = dynamic_cast<IpConnectRule&>(e);
         rule.portRangeRule.m_portFrom = 2000;
         rule.portRangeRule.m_portTo = 1000;
       },
       "[Error] PortRangeRule::IsValid(): high limit is less than low limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    List& list = c.list();
    // The "%" query dumps the whole list; comparing it before and after shows that a refused OK
    // followed by Cancel leaves the list as it was.
    const std::string dump = list.EditorState().m_pathText.Str() + ".%";
    const std::string before = Ask(dump);
    EntryEditor editor(list, host);
    ASSERT_TRUE(c.edit ? editor.Edit(list.EntryAt(0)) : editor.Add());
    c.spoil(*host.shown);
    // Clearing the log here makes the balloon the only step that OK may log, so the test proves OK
    // neither closes nor rewrites anything.
    host.log.clear();
    EXPECT_FALSE(editor.Ok());
    // Every refusal here uses the title "Entry not valid." and passes the failing check's message
    // through as the text.
    EXPECT_EQ(host.log, std::vector<std::string>{std::string("balloon Entry not valid. | ") + c.text});
    EXPECT_EQ(list.EntryEdit().mode, c.edit ? List::kEditEntry : List::kAddEntry);
    ASSERT_TRUE(editor.Cancel());
    EXPECT_EQ(Ask(dump), before);
  }
}

TEST_F(EntryEditorTest, CancelRestores) {
  const struct {
    const char* what;
    const char* start;  // "add", "copy" or "edit"
    bool pendingBefore;
    const char* entries;      // ports afterwards
    const char* pendingPort;  // "" when no pending entry
  } cases[] = {
      {"add", "add", false, "22\r\n", "22"},
      {"add over a changed pending entry", "add", true, "22\r\n", "22"},
      {"copy", "copy", false, "22\r\n", "22"},
      {"edit", "edit", false, "22\r\n", ""},
      {"edit with a pending entry", "edit", true, "22\r\n", "22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    List& list = Bindings();
    // The pending entry is changed to port 4444 before the editor opens anything.
    if (c.pendingBefore) Do("server.bindings.New.port 4444");
    EntryEditor editor(list, host);
    const std::string start = c.start;
    ASSERT_TRUE(start == "add"    ? editor.Add()
                : start == "copy" ? editor.Copy(list.EntryAt(0))
                                  : editor.Edit(list.EntryAt(0)));
    // Changes the open element to port 3333, then cancels.
    Change("port 3333");
    ASSERT_TRUE(editor.Cancel());
    // After any cancel the list still holds only the default entry on port 22. A pending entry
    // that existed before, even one at 4444, or one made by add or copy, reads port 22 afterwards.
    EXPECT_EQ(Ask("server.bindings.All.port"), c.entries);
    if (*c.pendingPort == '\0') {
      EXPECT_EQ(list.PendingElement(), nullptr);
    } else {
      ASSERT_NE(list.PendingElement(), nullptr);
      EXPECT_EQ(Ask("server.bindings.New.port"), c.pendingPort);
    }
    EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
    EXPECT_EQ(list.EntryEdit().edited, nullptr);
    // The log starts with the open, and its last three steps are editing on, close and buttons, in
    // that order.
    EXPECT_EQ(host.log.front().rfind("open ", 0), 0u);
    const std::vector<std::string> closing(host.log.end() - 3, host.log.end());
    EXPECT_EQ(closing, (std::vector<std::string>{"editing on", "close", "buttons"}));
  }
}

TEST_F(EntryEditorTest, EditedEntryHandedBackBecomesThePendingEntry) {
  // A list with its own root, outside the settings tree, so that PermissiveBindings decides the
  // checks; commands take paths relative to the list.
  PermissiveBindings list;
  RootEvaluator own(list);
  Shown(list, "Bindings", "bindings");
  own.Process(u"New.port 2222");
  own.Process(u"NewCommit");
  own.Process(u"New.port 4444");  // pending before, deleted by the hand-back
  // Matches the row of the edited entry, so the hand-back deletes row 1.
  host.selectedRow = 1;
  EntryEditor editor(list, host);
  Evaluator& edited = list.EntryAt(1);
  ASSERT_TRUE(editor.Edit(edited));
  // Port 22 equals the default entry's port. The permissive checks let this through, and the
  // re-sort then fails, which OK reports by throwing EvaluationErr.
  edited.Process(u"port 22", own);
  EXPECT_EQ(ErrorOf([&] { editor.Ok(); }), "Removed entry should be re-inserted.");
  EXPECT_EQ(list.EntryCount(), 1u);
  // The edited element left the list and now sits in the pending slot, where the entry on 4444
  // was, with no entry edit in progress.
  EXPECT_EQ(list.PendingElement(), &edited);
  EXPECT_EQ(list.GetNewId(), 2u);
  EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
  // The last five host calls remove row 1, close the dialog, re-enable editing, mark the list
  // modified and update the buttons.
  const std::vector<std::string> closing(host.log.end() - 5, host.log.end());
  EXPECT_EQ(closing, (std::vector<std::string>{"delete 1", "close", "editing on", "modified", "buttons"}));
}

// A failed re-sort hands the edited entry back as the pending entry so that no data is
// lost; it waits there until the user inserts it or discards it.
TEST_F(EntryEditorTest, AHandedBackEntryWaitsForTheUser) {
  // Each step is something the user can do with the handed-back entry still pending.
  enum Step { kAddThenCancel, kEditAnotherThenCancel, kAddThenOk, kCopy };
  const struct {
    const char* what;
    Step step;
    bool kept;  // the handed-back entry is pending afterwards
  } cases[] = {
      {"Add opens it; its Cancel discards it", kAddThenCancel, false},
      {"Cancel of another entry's dialog keeps it", kEditAnotherThenCancel, true},
      {"Add opens it; its OK inserts it", kAddThenOk, false},
      {"Copy opens it instead of copying over it", kCopy, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host = LogHost();
    PermissiveBindings list;
    RootEvaluator own(list);
    Shown(list, "Bindings", "bindings");
    own.Process(u"New.port 2222");
    own.Process(u"NewCommit");
    host.selectedRow = 1;
    EntryEditor editor(list, host);
    Evaluator& edited = list.EntryAt(1);
    ASSERT_TRUE(editor.Edit(edited));
    // Equal in content to the default entry on port 22: the re-sort hands it back.
    edited.Process(u"port 22", own);
    // The non-default interface tells the handed-back entry apart from a pending entry reset to
    // defaults.
    edited.Process(u"interface 10.0.0.1", own);
    EXPECT_EQ(ErrorOf([&] { editor.Ok(); }), "Removed entry should be re-inserted.");
    ASSERT_EQ(list.PendingElement(), &edited);
    EXPECT_TRUE(list.PendingHandedBack());
    auto ask = [&](const char* query) {
      ExpressionResult result;
      own.Evaluate(Wide(query), result, RootEvaluator::kQueryContext);
      WString text;
      return Narrow(result.ToString(text, false));
    };

    switch (c.step) {
      case kAddThenCancel:
      case kAddThenOk:
      case kCopy:
        // Add and Copy both reopen the handed-back element itself instead of resetting it or
        // copying over it.
        ASSERT_TRUE(c.step == kCopy ? editor.Copy(list.EntryAt(0)) : editor.Add());
        EXPECT_EQ(host.shown, &edited);
        EXPECT_EQ(ask("New.interface"), "10.0.0.1") << "not reset to the defaults";
        if (c.step == kAddThenOk) {
          // Moving it to port 3333 makes it distinct from the port 22 entry, so this time OK
          // inserts it.
          edited.Process(u"port 3333", own);
          EXPECT_TRUE(editor.Ok());
          EXPECT_EQ(ask("All.port"), "22\r\n3333\r\n");
        } else {
          ASSERT_TRUE(editor.Cancel());
        }
        break;
      case kEditAnotherThenCancel:
        // Editing and cancelling a different entry leaves the handed-back entry pending, with its
        // port and interface unchanged.
        ASSERT_TRUE(editor.Edit(list.EntryAt(0)));
        ASSERT_TRUE(editor.Cancel());
        break;
    }
    EXPECT_EQ(list.PendingElement() == &edited, c.kept);
    if (c.kept) {
      EXPECT_TRUE(list.PendingHandedBack());
      EXPECT_EQ(ask("New.interface"), "10.0.0.1");
      EXPECT_EQ(ask("New.port"), "22");
    }
    EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
  }
}

TEST_F(EntryEditorTest, Remove) {
  List& list = Bindings();
  Do("server.bindings.New.port 2222");
  Do("server.bindings.NewCommit");
  EntryEditor editor(list, host);
  // An element that is not in the list: Remove refuses it without calling the host.
  Binding stranger;
  EXPECT_FALSE(editor.Remove(stranger, 0));
  EXPECT_TRUE(host.log.empty());

  // The host's selected row defaults to 0, the removed row, so focus and buttons follow the
  // delete.
  ASSERT_TRUE(editor.Remove(list.EntryAt(0), 0));
  // The removed row was the selected one: the buttons follow.
  EXPECT_EQ(host.log, (std::vector<std::string>{"delete 0", "modified", "focus", "buttons"}));
  EXPECT_EQ(Ask("server.bindings.All.port"), "2222\r\n");

  host = LogHost();
  // A row that cannot go keeps its entry: the row holds the element.
  host.deleteWorks = false;
  // When DeleteRow fails, the entry stays in the list and the list is not marked modified.
  EXPECT_FALSE(editor.Remove(list.EntryAt(0), 0));
  EXPECT_EQ(Ask("server.bindings.All.port"), "2222\r\n");
  EXPECT_FALSE(host.Logged("modified"));
}

TEST_F(EntryEditorTest, ElementAnswers) {
  List& list = Bindings();
  EntryEditor editor(list, host);

  // The element's page refuses its values: the dialog stays, nothing is inserted.
  pages.answers.valid = false;
  ASSERT_TRUE(editor.Add());
  Change("port 2222");
  // A page that rejects its values refuses OK silently: no balloon, the list keeps only its
  // default entry, and add mode stays.
  EXPECT_FALSE(editor.Ok());
  EXPECT_EQ(host.Balloon(), "");
  EXPECT_EQ(list.EntryCount(), 1u);
  EXPECT_EQ(list.EntryEdit().mode, List::kAddEntry);
  ASSERT_TRUE(editor.Cancel());
  pages.answers.valid = true;

  // An element with an editor of its own opens there, outside the entry-edit state.
  pages.answers.ownDialog = true;
  host = LogHost();
  // The own-editor path logs only "own editor" and leaves the list with no entry edit.
  ASSERT_TRUE(editor.Add());
  EXPECT_EQ(host.log, std::vector<std::string>{"own editor"});
  EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
  pages.answers.ownDialog = false;

  // A dialog that cannot be made leaves nothing being edited.
  host = LogHost();
  host.failOpen = true;
  // The host's exception propagates out of Edit, and the editor leaves no edit state behind.
  // Editing is never disabled, because the open precedes "editing off".
  EXPECT_THROW(editor.Edit(list.EntryAt(0)), std::runtime_error);
  EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
  EXPECT_EQ(list.EntryEdit().edited, nullptr);
  EXPECT_FALSE(host.Logged("editing off"));

  // OK without an open dialog only closes.
  host = LogHost();
  // With no dialog open, OK returns true and runs only the closing steps, in this order.
  EXPECT_TRUE(editor.Ok());
  EXPECT_EQ(host.log, (std::vector<std::string>{"close", "editing on", "modified", "buttons"}));
}

}  // namespace

}  // namespace entry_editor_test
