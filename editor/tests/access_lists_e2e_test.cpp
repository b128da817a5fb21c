// The access lists edited end to end: the settings window over a cfgshell settings
// file, entries added through the list pages' buttons and entry dialogs, OK saving
// the file, and cfgshell judging what was saved.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "access_list_helpers.h"
#include "config/sections/settings_root.h"
#include "editor/event_list_page.h"
#include "editor/key_list_page.h"
#include "editor/member_map_page.h"
#include "list_page_fixture.h"
#include "settings_host.h"
#include "testing/judges.h"
#include "testing/keygen_keys.h"
#include "testing/source_tree.h"
#include "winplat/machine.h"
#include "winplat/testing.h"

namespace access_lists_e2e_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectList;
using access_lists::TypeOver;
using winplat::Ui;

// Each test gets its own fresh machine and random scope; m_random is declared first, so it is
// built before m_machine and destroyed after it.
class AccessListsEndToEnd : public ::testing::Test {
 protected:
  // Runs a cfgshell script against this machine's root and returns what it printed; an empty
  // result is what the tests expect from scripts that only save.
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  static HostOptions Options() {
    HostOptions options;
    options.useBalloons = true;
    options.rect = {0, 0, 1000, 900};
    return options;
  }
  // Add on the list's page, the typed members, OK in the entry dialog.
  static void AddEntry(SettingsHost& host, SortedListEvaluatorBase& list,
                       const std::vector<std::pair<const char16_t*, std::string>>& typed) {
    // Brings the list's page forward and clicks Add; the pump lets the entry dialog open before
    // the pending element is read, and a null pending element means no dialog came up.
    ListPage& page = SelectList(host.Root(), list);
    Ui().Click(page.ButtonWindow(ListPage::kAddButton));
    Ui().PumpUntilIdle();
    Evaluator* pending = list.PendingElement();
    ASSERT_NE(pending, nullptr);
    // Each pair names a member of the pending entry and the text typed over its control, replacing
    // whatever the control held.
    for (const auto& [member, text] : typed) TypeOver(MemberControl(*pending, member), text);
    // OK in the entry dialog commits the pending entry, so after the pump the list has no pending
    // element left.
    Ui().Click(list.EntryRoot().Window().m_okButton);
    Ui().PumpUntilIdle();
    EXPECT_EQ(list.PendingElement(), nullptr) << "the entry was taken";
  }

  // m_random is constructed before m_machine and outlives it, since members are built in
  // declaration order and destroyed in reverse.
  NoCrtRandomScope m_random;
  winplat::testing::FreshMachine m_machine;
};

TEST_F(AccessListsEndToEnd, AddedGroupAndDomainSaveWhatInstructionsSet) {
  // Two copies of the same settings: settings.bin is edited through the window, and original.bin
  // is the base that the instructed script changes.
  ASSERT_EQ(Shell("save C:\\settings.bin\nsave C:\\original.bin\n"), "");
  {
    // This host lives in its own block, so it is gone before the second host reads the file back.
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    auto& settings = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
    AddEntry(host, settings.access.virtGroups, {{u"group", "Ops"}, {u"winAccount", "ops"}});
    AddEntry(host, settings.domainOrder, {{u"domain", "CORP"}});
    EXPECT_TRUE(host.State().m_modified);
    Ui().Click(host.State().m_okButton);
    Ui().PumpUntilIdle();
    // OK must leave exactly one recorded command, and the file must then count as saved.
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_TRUE(host.Saved());
  }
  {
    // This host is reopened from disk, so the rows below show what was stored, not what was edited
    // in memory.
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    auto& settings = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
    const auto groups = RowTexts(SelectList(host.Root(), settings.access.virtGroups).ListView());
    ASSERT_EQ(groups.size(), 2u);
    // The new group takes the first row, with "Ops", an empty second column and "ops" in the first
    // three columns; the group that was already there, "Virtual Users", follows it.
    EXPECT_EQ(std::vector<std::string>(groups[0].begin(), groups[0].begin() + 3),
              (std::vector<std::string>{"Ops", "", "ops"}));
    EXPECT_EQ(groups[1][0], "Virtual Users");
    EXPECT_EQ(RowTexts(SelectList(host.Root(), settings.domainOrder).ListView()),
              (std::vector<std::vector<std::string>>{{"100", "CORP"}}));
  }
  // Ids are not stored: the instructed settings go through a file as well, so that
  // both are numbered in stored order.
  const std::string edited = Shell("load C:\\settings.bin\nq %\n");
  // New sets the members of the entry being added and NewCommit adds it, matching what the entry
  // dialog's OK does.
  const std::string instructed = Shell(
      "load C:\\original.bin\n"
      "access.virtGroups.New.group \"Ops\"\n"
      "access.virtGroups.New.winAccount \"ops\"\n"
      "access.virtGroups.NewCommit\n"
      "domainOrder.New.domain \"CORP\"\n"
      "domainOrder.NewCommit\n"
      "save C:\\instructed.bin\n"
      "load C:\\instructed.bin\n"
      "q %\n");
  // Without this check, two dumps that both missed the change would still compare equal.
  EXPECT_NE(edited.find("Ops"), std::string::npos);
  EXPECT_EQ(edited, instructed);
}

// Every line that adds a client key, whose bytes hold the time of the import, in one
// form.
std::string WithoutKeyBytes(const std::string& dump) {
  // Each line keeps its text up to "keys.Add \"" and ends in "keys.Add (key)" from there on; for
  // example, a line "x keys.Add \"abc\"" becomes "x keys.Add (key)". Every line, the last one
  // included, gets a newline.
  std::istringstream lines(dump);
  std::string out, line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("keys.Add \"");
    out += (at == std::string::npos ? line : line.substr(0, at) + "keys.Add (key)") + "\n";
  }
  return out;
}

// A key imported in the first Windows group's dialog through its keys link, the
// key-list dialog and the open-file dialog; the group's and the window's OK save it.
TEST_F(AccessListsEndToEnd, ImportedKeySavesWhatInstructionsSet) {
  qtest::TempDir dir("access-e2e");
  qtest::MakeKeygenKey(dir, "id", "rsa", 2048, "test");
  const std::string keyFile = dir.AnsiFile("id.pub");  // as the open-file dialog gives it
  // "2048 MD5:<fingerprint> test (RSA)"
  const std::string judged = qtest::Shell("ssh-keygen -l -E md5 -f " + qtest::Quote(dir.File("id.pub")));
  // From "2048 MD5:ab:cd test (RSA)", md5At points at "MD5:", and the text from md5At + 4 up to
  // the next space is "ab:cd".
  const size_t md5At = judged.find("MD5:");
  ASSERT_NE(md5At, std::string::npos) << judged;
  const std::string md5 = judged.substr(md5At + 4, judged.find(' ', md5At) - md5At - 4);
  std::string keyLiteral;  // the path as a string of the settings language
  // Backslashes are doubled, so that C:\t\id.pub becomes C:\\t\\id.pub inside the quoted import
  // instruction.
  for (char c : winplat::testing::WindowsPathText(dir.File("id.pub")))
    keyLiteral += c == '\\' ? std::string("\\\\") : std::string(1, c);
  ASSERT_EQ(Shell("save C:\\settings.bin\nsave C:\\original.bin\n"), "");
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    auto& settings = dynamic_cast<SettingsRoot&>(host.Store().RootNode());
    ListPage& groups = SelectList(host.Root(), settings.access.winGroups);
    // Selecting row 0 and clicking Edit opens the dialog of the first Windows group, which is
    // EntryAt(0).
    SelectRow(groups.ListView(), 0);
    Ui().Click(groups.ButtonWindow(ListPage::kEditButton));
    Ui().PumpUntilIdle();
    auto& group = dynamic_cast<Group&>(settings.access.winGroups.EntryAt(0));
    HWND link = MemberControl(group, u"keys");
    ASSERT_NE(link, nullptr);
    // The link is scrolled into view so that the click below lands on it.
    MemberMapPage::Of(group)->ScrollIntoView(link);
    // The handler acts only on the first idle call of a modal window. It answers the coming
    // open-file dialog with keyFile, clicks Import, then presses Escape to close the key-list
    // dialog.
    Ui().OnIdle([&](winplat::ModalContext& m) {
      if (m.window == nullptr || m.idleCalls != 1) return;
      Ui().AnswerOpenFile(keyFile);
      Ui().Click(GetDlgItem(m.window, KeyListPage::kImportId));
      Ui().Press(VK_ESCAPE);
    });
    // The click at x 3 and the link's vertical middle opens the modal key-list loop, and it
    // returns once that loop ends.
    Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
    // The handler is cleared so that later pumps do not run it.
    Ui().OnIdle(nullptr);
    EXPECT_EQ(group.keys.Count(), 1u);
    Ui().Click(settings.access.winGroups.EntryRoot().Window().m_okButton);
    Ui().PumpUntilIdle();
    // After the group's OK, kNoEntryEdit shows that the entry's edit has ended.
    EXPECT_EQ(settings.access.winGroups.EntryEdit().mode, SortedListEvaluatorBase::kNoEntryEdit);
    Ui().Click(host.State().m_okButton);
    Ui().PumpUntilIdle();
    ASSERT_EQ(host.Commands().size(), 1u);
    EXPECT_TRUE(host.Saved());
  }
  // The shell numbers the group 1, where EntryAt counts it as 0.
  const std::string info = Shell("load C:\\settings.bin\nq access.winGroups.1.keys.Info\n");
  EXPECT_NE(info.find("MD5: " + md5), std::string::npos) << info << judged;
  EXPECT_NE(info.find("Comment: test"), std::string::npos) << info;
  const std::string edited = Shell("load C:\\settings.bin\nq %\n");
  const std::string instructed =
      Shell("load C:\\original.bin\naccess.winGroups.1.keys.Import \"" + keyLiteral + "\"\nq %\n");
  EXPECT_NE(edited.find("keys.Add"), std::string::npos);
  // The key bytes hold the time of the import and so differ between the two runs; they are
  // compared with those bytes stripped.
  EXPECT_EQ(WithoutKeyBytes(edited), WithoutKeyBytes(instructed));
}

}  // namespace

// The log file's first error event unchecked in its event list dialog (a modal loop
// over the logging page), then OK in the dialog and in the window.
TEST_F(AccessListsEndToEnd, UncheckedEventSavesWhatInstructionsSet) {
  // Both copies start with the log-file level set to custom.
  ASSERT_EQ(Shell("server.logging.logFileLevel logLevelCustom\nsave C:\\settings.bin\nsave C:\\original.bin\n"), "");
  uint32_t error = 0;
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    LoggingSettings& logging = dynamic_cast<SettingsRoot&>(host.Store().RootNode()).server.logging;
    EventList& list = logging.logFileEventList;
    // Event numbers run from 1 to kFlagCount while Flags() counts from 0, which is why error - 1
    // indexes it; error stays 0 if no event is named "Error".
    for (uint32_t index = 1; index <= EventList::kFlagCount && error == 0; ++index)
      if (std::string(list.EventTypeNameAt(index)) == "Error") error = index;
    ASSERT_NE(error, 0u);
    ASSERT_EQ(list.Flags()[error - 1], 1);
    // Selecting the logging item in the navigation tree shows its page, so the event-list link
    // window exists.
    SendMessageA(host.State().m_navTree, TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(logging.EditorState().m_navItem));
    Ui().PumpUntilIdle();
    HWND link = GetMemberWindow(logging.AccessMemberInfo(u"logFileEventList"), kControlWindow);
    ASSERT_NE(link, nullptr);
    bool acted = false;
    // The first idle call in a modal window unchecks the event and clicks OK. Any later idle call
    // with a window still open ends that window with -2, so the click on the link still returns.
    Ui().OnIdle([&](winplat::ModalContext& modal) {
      if (modal.window == nullptr) return;
      if (acted) {
        EndDialog(modal.window, -2);
        return;
      }
      acted = true;
      EventListPage& page = *EventListPage::Of(list);
      HWND view = page.Control(EventListPage::kListViewSlot);
      const auto rows = Ui().ListView(view).rows;
      int row = -1;
      // The row is found through the event number stored in its lParam, not through its position
      // in the list.
      for (size_t i = 0; i < rows.size() && row < 0; ++i)
        if (rows[i].lParam == static_cast<LPARAM>(error)) row = static_cast<int>(i);
      RECT rect{};
      SendMessageA(view, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
      // The click at x 5 and the row's vertical middle clears the row's check, which the test then
      // expects as flag 0.
      Ui().Click(view, 5, (rect.top + rect.bottom) / 2);
      Ui().Click(page.Control(EventListPage::kOkSlot));
    });
    Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
    Ui().OnIdle(nullptr);
    ASSERT_TRUE(acted);
    EXPECT_EQ(list.Flags()[error - 1], 0);
    EXPECT_TRUE(host.State().m_modified);
    Ui().Click(host.State().m_okButton);
    Ui().PumpUntilIdle();
    EXPECT_TRUE(host.Saved());
  }
  const std::string edited = Shell("load C:\\settings.bin\nq %\n");
  const std::string instructed =
      Shell("load C:\\original.bin\nserver.logging.logFileEventList." + std::to_string(error) + " off\nq %\n");
  // Confirms that the edit changed the saved file, so the equality check below cannot pass on two
  // unchanged dumps.
  EXPECT_NE(edited, Shell("load C:\\original.bin\nq %\n")) << "the change was saved";
  EXPECT_EQ(edited, instructed);
}

}  // namespace access_lists_e2e_test
