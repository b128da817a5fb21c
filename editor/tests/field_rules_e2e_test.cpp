// A field takes what the language takes, as a user meets it in the window over a file
// cfgshell made: a pasted number is the whole text or refused, a name with a blank at
// either end is refused, a virtual group's rename takes its accounts along.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "access_list_helpers.h"
#include "config/access/group.h"
#include "saved_settings_fixture.h"

namespace field_rules_e2e_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectIn;
using access_lists::SelectList;
using access_lists::TypeOver;
using winplat::Ui;

class FieldRules : public saved_settings::SavedSettingsTest {
 protected:
  // cfgshell's answer to one instruction on the file: "" when it takes it.
  std::string Language(const std::string& instruction) { return Shell("load C:\\settings.bin\n" + instruction + "\n"); }
  // Opens the window over the file.
  SettingsHost& Open() {
    m_host = std::make_unique<SettingsHost>("C:\\settings.bin");
    EXPECT_TRUE(m_host->Loaded());
    EXPECT_NE(m_host->Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    return *m_host;
  }
  void Close() { m_host.reset(); }

  std::unique_ptr<SettingsHost> m_host;
};

// Pastes over the whole text of the control (or of its combo's edit) and leaves it.
void PasteOver(HWND control, const std::string& text) {
  ASSERT_TRUE(Ui().SetClipboardText(text));
  SetFocus(control);
  Ui().PumpUntilIdle();
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  Ui().Press('V', winplat::kControl);
  Ui().Press(VK_TAB);
}

// Every kind of number field, pasted texts with more than a number: refused where the
// language refuses them, the member kept and the window's OK refused while the field
// shows the text; a form the language takes is taken as it takes it.
TEST_F(FieldRules, APastedNumberIsTheLanguagesNumber) {
  const std::string byTime = "server.logging.logFileRolloverByTime true\n";
  const struct {
    const char* path;
    MemberMapEvaluator& (*section)(SettingsRoot&);
    const char16_t* member;
    std::string setup;
  } fields[] = {
      {"server.acceptDelayMs", [](SettingsRoot& s) -> MemberMapEvaluator& { return s.server; }, u"acceptDelayMs",
       ""},  // word32
      {"session.loginTimeout", [](SettingsRoot& s) -> MemberMapEvaluator& { return s.session; }, u"loginTimeout",
       ""},  // word32
      {"server.logging.logFileRolloverBaseHr", [](SettingsRoot& s) -> MemberMapEvaluator& { return s.server.logging; },
       u"logFileRolloverBaseHr", byTime},  // byte
      {"server.logging.logFileRolloverRepeatHr",
       [](SettingsRoot& s) -> MemberMapEvaluator& { return s.server.logging; }, u"logFileRolloverRepeatHr",
       byTime},  // byte from a list
  };
  const char* pasted[] = {"1,500", "0x40", "2.5", "10MB", "7pm", "0xc", "-3"};
  for (const auto& f : fields) {
    for (const char* text : pasted) {
      SCOPED_TRACE(std::string(f.path) + " '" + text + "'");
      const std::string original = Made(f.setup);
      SettingsHost& host = Open();
      MemberMapEvaluator& section = f.section(Settings(host));
      SelectIn(host.Root(), section);
      HWND field = MemberControl(section, f.member);
      PasteOver(field, text);
      // The field's length limit may cut a paste: the field is judged by what it shows.
      const std::string shown = Ui().Text(field);
      EXPECT_EQ(shown, std::string(text).substr(0, shown.size()));
      const std::string instruction = std::string(f.path) + " " + shown;
      if (Language(instruction).empty()) {
        OkTakes(host);
        Close();
        EXPECT_EQ(Saved(), Expected(instruction + "\n"));
        continue;
      }
      EXPECT_EQ(Bar(host.State()).rfind("The value must be", 0), 0u) << Bar(host.State());
      EXPECT_EQ(Ok(host), std::vector<std::string>{});
      EXPECT_EQ(Ui().Text(field), shown);
      Kept(host, original);
      Close();
    }
  }
}

// Names with a blank at either end are refused at their fields, in the entry dialog and
// by the language; the mended name is saved.
TEST_F(FieldRules, ANameTakesNoBlankAtEitherEnd) {
  const struct {
    const char* what;
    SortedListEvaluatorBase& (*list)(SettingsRoot&);
    const char16_t* member;
    const char* slip;
    const char* mended;
    std::string refused;  // the language's instruction with the slip
    std::string mending;  // the instructions the mended entry is
  } cases[] = {
      {"a proxy profile", [](SettingsRoot& s) -> SortedListEvaluatorBase& { return s.proxyProfiles; }, u"profileName",
       "Default ", "Office", "proxyProfiles.New.profileName \"Default \"",
       "proxyProfiles.New.profileName \"Office\"\nproxyProfiles.NewCommit\n"},
      {"a share", [](SettingsRoot& s) -> SortedListEvaluatorBase& { return s.access.winGroups.GetAt(0).shares; },
       u"remoteDir", "\\\\srv\\data ", "\\\\srv\\data",
       "access.winGroups.1.shares.New.remoteDir \"\\\\\\\\srv\\\\data \"",
       "access.winGroups.1.shares.New.remoteDir \"\\\\\\\\srv\\\\data\"\naccess.winGroups.1.shares.NewCommit\n"},
      {"a domain", [](SettingsRoot& s) -> SortedListEvaluatorBase& { return s.domainOrder; }, u"domain", "corp ",
       "CORP", "domainOrder.New.domain \"corp \"", "domainOrder.New.domain \"CORP\"\ndomainOrder.NewCommit\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = Made();
    EXPECT_NE(Language(c.refused).find("A name cannot begin or end with a blank"), std::string::npos);
    const std::string expected = Expected(c.mending);
    SettingsHost& host = Open();
    SortedListEvaluatorBase& list = c.list(Settings(host));
    if (&list == &Settings(host).access.winGroups.GetAt(0).shares) {
      Edit(host.Root(), Settings(host).access.winGroups, 0);
    }
    RootEvaluator& window = &list == &Settings(host).access.winGroups.GetAt(0).shares
                                ? Settings(host).access.winGroups.EntryRoot()
                                : host.Root();
    Evaluator& entry = Add(window, list);
    HWND field = MemberControl(entry, c.member);
    TypeOver(field, c.slip);
    EXPECT_EQ(Bar(list.EntryRoot().Window()).rfind("A name cannot begin or end with a blank (", 0), 0u)
        << Bar(list.EntryRoot().Window());
    EntryOk(list);
    EXPECT_EQ(list.EntryEdit().mode, SortedListEvaluatorBase::kAddEntry) << "the dialog stays";
    TypeOver(field, c.mended);
    EntryOk(list);
    EXPECT_EQ(list.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    if (&list == &Settings(host).access.winGroups.GetAt(0).shares) EntryOk(Settings(host).access.winGroups);
    OkTakes(host);
    Close();
    EXPECT_EQ(Saved(), expected);
  }
}

// The group column of the virtual accounts' page, its first row, the page shown.
std::string ShownGroup(RootEvaluator& window, SortedListEvaluatorBase& accounts) {
  const winplat::ListViewInfo list = Ui().ListView(SelectList(window, accounts).ListView());
  for (size_t column = 0; column < list.columns.size(); ++column)
    if (list.columns[column].text == "Virtual group" && !list.rows.empty())
      return list.rows[0].texts.at(column);
  return "(no group column)";
}

// The default virtual group is edited as it is; renamed (by letter case only, then to
// another name), its accounts follow, their page shows it, and their own dialogs take
// them as they are.
TEST_F(FieldRules, ARenamedVirtualGroupTakesItsAccounts) {
  Made(
      "access.virtAccounts.New.virtAccount \"bob\"\naccess.virtAccounts.New.group \"Virtual Users\"\n"
      "access.virtAccounts.NewCommit\n");
  const std::string expected =
      Expected("access.virtGroups.1.group \"VIRTUAL USERS\"\naccess.virtGroups.1.group \"Staff\"\n");
  SettingsHost& host = Open();
  SettingsRoot& s = Settings(host);
  EXPECT_EQ(ShownGroup(host.Root(), s.access.virtAccounts), "Virtual Users");
  const auto renameGroup = [&](const char* name) {
    TypeOver(MemberControl(Edit(host.Root(), s.access.virtGroups, 0), u"group"), name);
    EntryOk(s.access.virtGroups);
    EXPECT_EQ(Bar(s.access.virtGroups.EntryRoot().Window()), "");
    EXPECT_EQ(WideToUtf8(s.access.virtAccounts.GetAt(0).group), name);
    EXPECT_EQ(ShownGroup(host.Root(), s.access.virtAccounts), name) << "the accounts' page";
    return s.access.virtGroups.EntryEdit().mode == SortedListEvaluatorBase::kNoEntryEdit;
  };
  ASSERT_TRUE(renameGroup("VIRTUAL USERS"));
  // An edit of the account (its name typed again) is taken.
  TypeOver(MemberControl(Edit(host.Root(), s.access.virtAccounts, 0), u"virtAccount"), "bob");
  EntryOk(s.access.virtAccounts);
  ASSERT_EQ(s.access.virtAccounts.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit)
      << Bar(s.access.virtAccounts.EntryRoot().Window());
  ASSERT_TRUE(renameGroup("Staff"));
  OkTakes(host);
  Close();
  EXPECT_EQ(Saved(), expected);
}

// A part of an address field takes its whole text as a number 0 to 255: a paste with
// more than a number, or a number above 255, is refused, the entry dialog's OK with it
// while the part shows it; a byte typed over it is taken.
TEST_F(FieldRules, AnAddressPartIsAByteOrRefused) {
  for (const char* text : {"1,5", "300", "256"}) {
    SCOPED_TRACE(text);
    const std::string original = Made();
    const std::string expected = Expected("server.bindings.1.interface 0.5.0.0\n");
    SettingsHost& host = Open();
    SortedListEvaluatorBase& bindings = Settings(host).server.bindings;
    HWND field = MemberControl(Edit(host.Root(), bindings, 0), u"interface");
    ASSERT_NE(field, nullptr);
    HWND part = GetWindow(GetWindow(field, GW_CHILD), GW_HWNDNEXT);
    ASSERT_NE(part, nullptr);
    PasteOver(part, text);
    EXPECT_EQ(Ui().Text(part), text);
    EXPECT_EQ(Bar(bindings.EntryRoot().Window()).rfind("Each part of the address must be a number from 0 to 255", 0),
              0u)
        << Bar(bindings.EntryRoot().Window());
    EntryOk(bindings);
    EXPECT_EQ(bindings.EntryEdit().mode, SortedListEvaluatorBase::kEditEntry) << "the dialog stays";
    EXPECT_EQ(Ui().Text(part), text);
    PasteOver(part, "5");
    EntryOk(bindings);
    EXPECT_EQ(bindings.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    OkTakes(host);
    Close();
    EXPECT_EQ(Saved(), expected);
    EXPECT_NE(File(), original);
  }
}

}  // namespace

}  // namespace field_rules_e2e_test
