// What saving would refuse is refused in the windows, as a user meets it: an entry
// dialog's OK shows why in a balloon or the message bar and stays open; the settings
// window's OK shows why in a message box and stays open with every change. The file is
// untouched until a valid OK, which saves what cfgshell's instructions give.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "access_list_helpers.h"
#include "config/access/group.h"
#include "config/rules/connect_rules.h"
#include "config/sections/settings_root.h"
#include "list_page_fixture.h"
#include "settings_host.h"
#include "testing/temp_dir.h"
#include "winplat/transcript.h"

namespace unsavable_settings_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectList;
using access_lists::TypeOver;
using winplat::Ui;
using List = SortedListEvaluatorBase;

class UnsavableSettings : public ::testing::Test {
 protected:
  // Runs a config shell script against the fresh machine's root and returns its output. An empty
  // string is expected after a plain save.
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  std::string File(const std::string& name) const { return qtest::ReadFile(m_machine.Root() + "/drive_c/" + name); }
  // What the file `name` holds after cfgshell's instructions, as a saved file reads back
  // (ids renumbered by the loading).
  std::string Expected(const std::string& name, const std::string& instructions) {
    // Applies the instructions to the saved file, saves the result to a separate expected.bin,
    // reloads that and dumps it with "q %". The test's own file stays untouched, and both dumps
    // come from a reloaded save.
    return Shell("load C:\\" + name + "\n" + instructions + "save C:\\expected.bin\nload C:\\expected.bin\nq %\n");
  }
  static HostOptions Options(bool balloons) {
    HostOptions options;
    options.useBalloons = balloons;
    return options;
  }
  // The error an entry dialog shows: the balloon's title and text, or the message bar's.
  static std::string Shown(const SettingsWindowState& w) {
    // A balloon takes precedence. The message bar counts only while visible, and an empty string
    // means neither one is showing.
    if (w.m_balloon != nullptr) {
      const winplat::TooltipInfo tip = Ui().Tooltip(w.m_balloon);
      return tip.title + " | " + tip.text;
    }
    if (w.m_messageBar != nullptr && IsWindowVisible(w.m_messageBar)) return Ui().Text(w.m_messageBar);
    return "";
  }
  // The reference dynamic_cast throws std::bad_cast if the store's root is not a SettingsRoot.
  static SettingsRoot& Settings(SettingsHost& host) { return dynamic_cast<SettingsRoot&>(host.Store().RootNode()); }
  // Add on the list's page: the dialog's new element.
  static Evaluator& Add(RootEvaluator& window, List& list) {
    // Returns the list's pending element, which the Add dialog opened by this click is editing.
    Ui().Click(SelectList(window, list).ButtonWindow(ListPage::kAddButton));
    return *list.PendingElement();
  }
  // Edit of a row on the list's page: the element the dialog edits.
  static Evaluator& Edit(RootEvaluator& window, List& list, int row) {
    ListPage& page = SelectList(window, list);
    SelectRow(page.ListView(), row);
    Ui().Click(page.ButtonWindow(ListPage::kEditButton));
    return *list.EntryEdit().edited;
  }
  // The settings window's OK, taken: IDOK sent and the file saved.
  static void OkSaves(SettingsHost& host) {
    // Exactly one command must reach the host, it must be IDOK, and the host must report the file
    // saved.
    Ui().Click(host.State().m_okButton);
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_EQ(host.Commands()[0].id, IDOK);
    EXPECT_TRUE(host.Saved());
  }

  winplat::testing::FreshMachine m_machine;
};

TEST_F(UnsavableSettings, AHostlessSocks5ProfileStaysInItsDialog) {
  const char* refusal = "invalid proxy profile: [Error] ProxyProfile::IsValid(): empty proxy host value";
  // The same scenario runs once with the message bar and once with balloons, each on its own file.
  for (bool balloons : {false, true}) {
    SCOPED_TRACE(balloons ? "balloons" : "message bar");
    const std::string name = balloons ? "balloons.bin" : "bar.bin";
    ASSERT_EQ(Shell("save C:\\" + name + "\n"), "");
    const std::string original = File(name);
    const std::string expected = Expected(name,
                                          "proxyProfiles.New.profileName \"nohost\"\n"
                                          "proxyProfiles.New.proxyType SOCKS5\n"
                                          "proxyProfiles.New.proxyHost \"proxy.corp\"\n"
                                          "proxyProfiles.NewCommit\n");
    {
      SettingsHost host("C:\\" + name);
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options(balloons)), nullptr);
      Ui().PumpUntilIdle();
      List& profiles = Settings(host).proxyProfiles;
      Evaluator& added = Add(host.Root(), profiles);
      const SettingsWindowState& dialog = profiles.EntryRoot().Window();
      TypeOver(MemberControl(added, u"profileName"), "nohost");
      SetFocus(MemberControl(added, u"proxyType"));
      // Two Down presses step the type combo box; the assertion pins the result to SOCKS5.
      Ui().Press(VK_DOWN);
      Ui().Press(VK_DOWN);
      ASSERT_EQ(Ui().Text(MemberControl(added, u"proxyType")), "SOCKS5");
      Ui().Click(dialog.m_okButton);
      // A balloon shows the title "Entry not valid." before the refusal; the message bar shows the
      // refusal alone.
      EXPECT_EQ(Shown(dialog), balloons ? std::string("Entry not valid. | ") + refusal : std::string(refusal));
      EXPECT_TRUE(IsWindow(dialog.m_window));
      EXPECT_EQ(profiles.EntryEdit().mode, List::kAddEntry);
      // While the add is refused, the list keeps only its one existing row, and the file's bytes
      // still match the original.
      EXPECT_EQ(RowTexts(ListPage::Of(profiles)->ListView()).size(), 1u);
      EXPECT_EQ(File(name), original);

      TypeOver(MemberControl(added, u"proxyHost"), "proxy.corp");
      Ui().Click(dialog.m_okButton);
      EXPECT_EQ(profiles.EntryEdit().mode, List::kNoEntryEdit);
      EXPECT_EQ(RowTexts(ListPage::Of(profiles)->ListView()).size(), 2u);
      OkSaves(host);
    }
    // Read after the host is gone, so the dump shows what the window's OK wrote to disk.
    EXPECT_EQ(Shell("load C:\\" + name + "\nq %\n"), expected);
  }
}

TEST_F(UnsavableSettings, AReversedPortRangeStaysInItsDialogInsideAGroup) {
  ASSERT_EQ(Shell("save C:\\settings.bin\n"), "");
  const std::string original = File("settings.bin");
  const std::string rules = "access.winGroups.1.connectRules.dnsNameRules.";
  // The expected instructions carry only the final port-to value of 3000; the refused 1000 never
  // reaches the file.
  const std::string expected = Expected("settings.bin", rules + "New.dnsNameRule.dnsName \"*.rev\"\n" + rules +
                                                            "New.portRangeRule.portFrom 2000\n" + rules +
                                                            "New.portRangeRule.portTo 3000\n" + rules + "NewCommit\n");
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(), nullptr);
    Ui().PumpUntilIdle();
    List& groups = Settings(host).access.winGroups;
    // Editing group row 0 opens the group's dialog. The rule is then added from that dialog's
    // root, so the rule dialog is nested inside the group edit.
    auto& group = dynamic_cast<Group&>(Edit(host.Root(), groups, 0));
    List& dnsRules = group.connectRules.dnsNameRules;
    auto& rule = dynamic_cast<DnsNameConnectRule&>(Add(groups.EntryRoot(), dnsRules));
    const SettingsWindowState& dialog = dnsRules.EntryRoot().Window();
    TypeOver(MemberControl(rule.dnsNameRule, u"dnsName"), "*.rev");
    TypeOver(MemberControl(rule.portRangeRule, u"portFrom"), "2000");
    TypeOver(MemberControl(rule.portRangeRule, u"portTo"), "1000");
    Ui().Click(dialog.m_okButton);
    // portTo 1000 is below portFrom 2000, so the rule dialog refuses it and keeps the add pending
    // with no rule added.
    EXPECT_EQ(Shown(dialog), "[Error] PortRangeRule::IsValid(): high limit is less than low limit");
    EXPECT_TRUE(IsWindow(dialog.m_window));
    EXPECT_EQ(dnsRules.EntryEdit().mode, List::kAddEntry);
    EXPECT_EQ(dnsRules.EntryCount(), 0u);
    EXPECT_EQ(File("settings.bin"), original);

    TypeOver(MemberControl(rule.portRangeRule, u"portTo"), "3000");
    Ui().Click(dialog.m_okButton);
    EXPECT_EQ(dnsRules.EntryCount(), 1u);
    // The group dialog's OK closes the group edit before the settings window's OK saves.
    Ui().Click(groups.EntryRoot().Window().m_okButton);
    EXPECT_EQ(groups.EntryEdit().mode, List::kNoEntryEdit);
    OkSaves(host);
  }
  EXPECT_EQ(Shell("load C:\\settings.bin\nq %\n"), expected);
}

// The window's OK runs the checks of the whole tree: a message box titled as the window
// says why, no IDOK reaches the host, the window stays with its changes.
TEST_F(UnsavableSettings, TheWindowKeepsATreeThatCannotBeSaved) {
  const struct {
    const char* what;
    std::function<void(SettingsHost&)> spoil;
    const char* refusal;
    std::function<void(SettingsHost&)> mend;
    // Each case spoils the tree, expects a refusal text, mends the tree, and gives shell
    // instructions equal to its net change.
    const char* instructions;  // what the spoiling and the mending did
  } cases[] = {
      {"the only binding removed",
       [](SettingsHost& host) {
         ListPage& page = SelectList(host.Root(), Settings(host).server.bindings);
         SelectRow(page.ListView(), 0);
         Ui().Click(page.ButtonWindow(ListPage::kRemoveButton));
         // Removing the only binding leaves the list empty, which the save refuses.
         EXPECT_TRUE(RowTexts(page.ListView()).empty());
       },
       "no bindings configured for the server to accept connections",
       [](SettingsHost& host) {
         List& bindings = Settings(host).server.bindings;
         TypeOver(MemberControl(Add(host.Root(), bindings), u"port"), "2222");
         Ui().Click(bindings.EntryRoot().Window().m_okButton);
         EXPECT_EQ(bindings.EntryCount(), 1u);
       },
       "server.bindings.Erase 1\nserver.bindings.New.port 2222\nserver.bindings.NewCommit\n"},
      {"a hostless profile set in the Query tab",
       [](SettingsHost& host) {
         host.Root().Process(u"proxyProfiles.1.proxyType SOCKS5");
         // The change goes through Process as a Query tab entry would. Setting the modified flag
         // enables OK, which stays off otherwise.
         host.Root().SetModified(true);
       },
       "invalid proxy profile: [Error] ProxyProfile::IsValid(): empty proxy host value",
       [](SettingsHost& host) {
         List& profiles = Settings(host).proxyProfiles;
         Evaluator& profile = Edit(host.Root(), profiles, 0);
         TypeOver(MemberControl(profile, u"proxyHost"), "proxy.corp");
         Ui().Click(profiles.EntryRoot().Window().m_okButton);
         EXPECT_EQ(profiles.EntryEdit().mode, List::kNoEntryEdit);
       },
       "proxyProfiles.1.proxyType SOCKS5\nproxyProfiles.1.proxyHost \"proxy.corp\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Shell("save C:\\settings.bin\n"), "");
    const std::string original = File("settings.bin");
    const std::string expected = Expected("settings.bin", c.instructions);
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(), nullptr);
      Ui().PumpUntilIdle();
      c.spoil(host);
      // Cleared after spoiling, so only the message box raised by OK is compared.
      winplat::Transcript().Clear();
      Ui().Click(host.State().m_okButton);
      // The message box is recorded as title, text and flags, separated by " | ".
      EXPECT_EQ(winplat::Transcript().Texts("MessageBox"),
                std::vector<std::string>{std::string("Settings | ") + c.refusal + " | 0x00000010"});
      EXPECT_TRUE(host.Commands().empty());
      EXPECT_TRUE(IsWindow(host.Window()));
      // The window stays open and still modified, so the user's changes are kept for mending.
      EXPECT_TRUE(host.State().m_modified);
      EXPECT_EQ(File("settings.bin"), original);

      c.mend(host);
      OkSaves(host);
    }
    EXPECT_EQ(Shell("load C:\\settings.bin\nq %\n"), expected);
  }
}

}  // namespace

}  // namespace unsavable_settings_test
