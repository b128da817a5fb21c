// Whenever the settings window's OK sends IDOK, the save succeeded and the saved file
// loads again; when it does not, the file is as it was. Edits on every kind of page
// (member pages top, nested and embedded, list pages and entry dialogs, the event list,
// key list and password dialogs, Load Defaults, the Query tab), some that saving takes
// and some it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/nocrt_random.h"
#include "access_list_helpers.h"
#include "config/access/group.h"
#include "config/sections/settings_root.h"
#include "editor/event_list_page.h"
#include "editor/key_list_page.h"
#include "editor/password_page.h"
#include "list_page_fixture.h"
#include "settings_host.h"
#include "testing/temp_dir.h"

namespace ok_outcome_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectIn;
using access_lists::SelectList;
using access_lists::TypeOver;
using winplat::Ui;
using List = SortedListEvaluatorBase;

SettingsRoot& Settings(SettingsHost& host) { return dynamic_cast<SettingsRoot&>(host.Store().RootNode()); }

// Clicking and then pumping until idle lets the control's handlers, and anything they post, run
// before the case reads window or member state.
void Click(HWND window) {
  Ui().Click(window);
  Ui().PumpUntilIdle();
}

// A link of a member page, clicked on its text; `modal` drives the dialog it opens.
void OpenLink(HWND link, const std::function<void(HWND)>& modal) {
  // Only the first modal window seen at idle is handed to `modal`; any modal window still up at a
  // later idle call is ended with IDCANCEL, so a dialog the callback left open cannot stall the
  // pump.
  bool acted = false;
  Ui().OnIdle([&](winplat::ModalContext& m) {
    if (m.window == nullptr) return;
    if (acted) {
      EndDialog(m.window, IDCANCEL);
      return;
    }
    acted = true;
    modal(m.window);
  });
  // The click lands 3 pixels in and halfway down the link's rect; for a link 16 pixels high that
  // is (3, 8).
  Ui().Click(link, 3, (Ui().Rect(link).bottom - Ui().Rect(link).top) / 2);
  // The idle handler is cleared before pumping, so dialogs opened later in the same case are not
  // driven or cancelled by it.
  Ui().OnIdle(nullptr);
  Ui().PumpUntilIdle();
  EXPECT_TRUE(acted) << "the link opened its dialog";
}

// The first Windows group's dialog.
Group& EditFirstGroup(SettingsHost& host) {
  // Requires at least one Windows group in the file: row 0 is selected and Edit opens its entry
  // dialog, and the cast of entry 0 to Group throws std::bad_cast if that entry is some other
  // evaluator.
  ListPage& page = SelectList(host.Root(), Settings(host).access.winGroups);
  SelectRow(page.ListView(), 0);
  Click(page.ButtonWindow(ListPage::kEditButton));
  return dynamic_cast<Group&>(Settings(host).access.winGroups.EntryAt(0));
}

// This is the OK of the group's entry dialog, not the settings window's own OK.
void GroupOk(SettingsHost& host) { Click(Settings(host).access.winGroups.EntryRoot().Window().m_okButton); }

void UntickAll(MemberMapEvaluator& section) {
  for (MemberInfo* member : OrderedMembers(section.GetMemberMap())) {
    HWND box = MemberControl(section, member->m_name.Ptr());
    // Only boxes that are checked are clicked, so each member ends unchecked; clicking an
    // unchecked box would tick it.
    if (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) Click(box);
  }
}

// Each test gets a fresh machine; File() reads the bytes on that machine's drive C, which is where
// cfgshell's "save C:\settings.bin" writes, so a refused OK can be checked byte for byte.
class OkOutcome : public ::testing::Test {
 protected:
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  std::string File() const { return qtest::ReadFile(m_machine.Root() + "/drive_c/settings.bin"); }

  NoCrtRandomScope m_random;
  winplat::testing::FreshMachine m_machine;
};

TEST_F(OkOutcome, IdokMeansSavedAndLoadable) {
  const struct {
    const char* what;
    std::function<void(SettingsHost&)> edit;
    bool takes;  // what OK should do; the outcome's own rule is checked either way
    // cfgshell instructions run before the save that makes the case's starting file; the event
    // list case uses it to set a custom log level first.
    const char* setup = "";
  } cases[] = {
      {"top page: a number out of its range",
       [](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).server);
         // 0 lies outside acceptDelayMs's range, so OK must not send IDOK; the next case types
         // 350, which it takes.
         TypeOver(MemberControl(Settings(host).server, u"acceptDelayMs"), "0");
       },
       false},
      {"top page: a number",
       [](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).server);
         TypeOver(MemberControl(Settings(host).server, u"acceptDelayMs"), "350");
       },
       true},
      {"embedded page: a text",
       [](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).server);
         TypeOver(MemberControl(Settings(host).server.ext, u"sftpPlugins"), "plugin.dll");
       },
       true},
      {"page of its own: one check box",
       [](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).algs.encr);
         // Toggling one encryption box leaves the others as loaded, so at least one method stays
         // enabled and the save is taken.
         Click(MemberControl(Settings(host).algs.encr, u"arcfour"));
       },
       true},
      {"page of its own: every check box",
       [](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).algs.mac);
         // With every MAC box cleared, no MAC method is left, and saving refuses it.
         UntickAll(Settings(host).algs.mac);
       },
       false},
      {"Load Defaults after every check box",
       [](SettingsHost& host) {
         EncryptionAlgorithms& encr = Settings(host).algs.encr;
         SelectIn(host.Root(), encr);
         UntickAll(encr);
         // The handler clicks IDOK only on the first idle call of the dialog Load Defaults opens,
         // so the confirmation is answered once; it is cleared right after.
         Ui().OnIdle([](winplat::ModalContext& m) {
           if (m.window != nullptr && m.idleCalls == 1) Ui().Click(GetDlgItem(m.window, IDOK));
         });
         Click(host.State().m_loadDefaults);
         Ui().OnIdle(nullptr);
         // Load Defaults has ticked aes256-cbc again after UntickAll cleared it, so the page is
         // savable.
         EXPECT_EQ(SendMessageA(MemberControl(encr, u"aes256-cbc"), BM_GETCHECK, 0, 0), BST_CHECKED);
       },
       true},
      {"list page: the only binding removed",
       [](SettingsHost& host) {
         ListPage& page = SelectList(host.Root(), Settings(host).server.bindings);
         SelectRow(page.ListView(), 0);
         // Removing row 0 leaves the binding list empty, which saving refuses.
         Click(page.ButtonWindow(ListPage::kRemoveButton));
       },
       false},
      {"entry dialog: a binding's interface",
       [](SettingsHost& host) {
         List& bindings = Settings(host).server.bindings;
         ListPage& page = SelectList(host.Root(), bindings);
         SelectRow(page.ListView(), 0);
         Click(page.ButtonWindow(ListPage::kEditButton));
         auto& binding = dynamic_cast<Binding&>(bindings.EntryAt(0));
         HWND field = MemberControl(binding, u"interface");
         SetFocus(field);
         Ui().Type("10.0.0.1");
         // Tab moves the focus out of the field, which hands the typed text to the member; the
         // next check reads the member before the entry dialog's OK.
         Ui().Press(VK_TAB);
         EXPECT_EQ(binding.InterfaceText(), "10.0.0.1") << "as the language leaves it";
         Click(bindings.EntryRoot().Window().m_okButton);
       },
       true},
      {"entry dialog: a group's sessions out of range",
       [](SettingsHost& host) {
         Group& group = EditFirstGroup(host);
         TypeOver(MemberControl(group, u"maxSessions"), "0");
         GroupOk(host);
         // The dialog keeps it: the window's OK is not enabled by it.
         Click(Settings(host).access.winGroups.EntryRoot().Window().m_cancelButton);
       },
       false},
      {"key list dialog inside a group's dialog",
       [](SettingsHost& host) {
         Group& group = EditFirstGroup(host);
         OpenLink(MemberControl(group, u"keys"), [](HWND dialog) {
           // Escape closes the key list dialog without a change; the valid maxSessions of 9 that
           // follows is what the group's OK commits.
           Ui().Press(VK_ESCAPE);
           (void)dialog;
         });
         TypeOver(MemberControl(group, u"maxSessions"), "9");
         GroupOk(host);
       },
       true},
      {"event list dialog",
       [](SettingsHost& host) {
         LoggingSettings& logging = Settings(host).server.logging;
         SelectIn(host.Root(), logging);
         EventList& list = logging.eventLogEventList;
         // A byte copy of the flags, FlagCount() long, taken before the dialog, so a change to any
         // single event shows as a different string.
         const std::string before(reinterpret_cast<const char*>(list.Flags()), EventList::FlagCount());
         OpenLink(MemberControl(logging, u"eventLogEventList"), [&](HWND) {
           EventListPage& page = *EventListPage::Of(list);
           HWND view = page.Control(EventListPage::kListViewSlot);
           RECT rect{};
           // The zeroed RECT leaves left at 0, which LVM_GETITEMRECT reads as LVIR_BOUNDS; item
           // 0's full row rect comes back.
           SendMessageA(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect));
           // Clicking 5 pixels in, at the row's vertical middle, toggles the first event; the
           // dialog's OK then keeps it.
           Ui().Click(view, 5, (rect.top + rect.bottom) / 2);
           Ui().Click(page.Control(EventListPage::kOkSlot));
         });
         EXPECT_NE(std::string(reinterpret_cast<const char*>(list.Flags()), EventList::FlagCount()), before)
             << "an event changed";
       },
       true, "server.logging.eventLogLevel logLevelCustom\n"},
      {"password dialog of a proxy profile",
       [](SettingsHost& host) {
         List& profiles = Settings(host).proxyProfiles;
         ListPage& page = SelectList(host.Root(), profiles);
         SelectRow(page.ListView(), 0);
         Click(page.ButtonWindow(ListPage::kEditButton));
         OpenLink(MemberControl(profiles.EntryAt(0), u"proxyPassword"), [](HWND dialog) {
           // The same text goes into both the password and its confirmation, so the two match and
           // the password dialog's OK takes them.
           for (int field : {PasswordPage::kPasswordEditId, PasswordPage::kConfirmationEditId}) {
             SetFocus(GetDlgItem(dialog, field));
             Ui().Type("secret");
           }
           Ui().Click(GetDlgItem(dialog, PasswordPage::kOkId));
         });
         Click(profiles.EntryRoot().Window().m_okButton);
       },
       true},
      {"Query tab: every host rule cleared",
       [](SettingsHost& host) {
         // Alt+Q switches to the Query tab; the typed instruction runs when Enter is pressed.
         Ui().Alt('q');
         Ui().PumpUntilIdle();
         SetFocus(host.State().m_queryInput);
         Ui().Type("access.hosts.ipRules.Clear");
         Ui().Press(VK_RETURN);
       },
       false},
      {"Query tab: a number",
       [](SettingsHost& host) {
         Ui().Alt('q');
         Ui().PumpUntilIdle();
         SetFocus(host.State().m_queryInput);
         Ui().Type("session.loginTimeout 100");
         Ui().Press(VK_RETURN);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a file cfgshell saves from its own setup; empty output means cfgshell
    // reported no error.
    ASSERT_EQ(Shell(c.setup + std::string("save C:\\settings.bin\n")), "");
    const std::string original = File();
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    HostOptions options;
    options.rect = {0, 0, 1000, 900};
    ASSERT_NE(host.Open(options), nullptr);
    Ui().PumpUntilIdle();
    c.edit(host);
    // Any message box OK raises is answered No.
    Ui().AnswerMessageBoxes({IDNO});
    Click(host.State().m_okButton);
    // OK counts as sent only when the first command the host recorded is IDOK.
    const bool sent = !host.Commands().empty() && host.Commands()[0].id == IDOK;
    if (sent) {
      EXPECT_TRUE(host.Saved());
      EXPECT_EQ(Shell("load C:\\settings.bin\n"), "") << "the saved file loads";
    } else {
      // A refused OK must leave the window open and the file byte for byte as cfgshell saved it.
      EXPECT_TRUE(IsWindow(host.Window()));
      EXPECT_EQ(File(), original);
    }
    // The IDOK-or-not rule above is checked in every case; this also checks that it went the way
    // `takes` names.
    EXPECT_EQ(sent, c.takes);
  }
}

}  // namespace

}  // namespace ok_outcome_test
