// What a field shows is what is saved, as a user meets it: texts outside the ANSI code
// page, made with cfgshell, show whole in their fields and leave focus, Tab and OK
// byte for byte; typed into, they keep every character; and focus moved through every
// field of every page and entry dialog changes nothing that is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "access_list_helpers.h"
#include "config/access/group.h"
#include "config/sections/settings_root.h"
#include "editor/member_map_page.h"
#include "list_page_fixture.h"
#include "settings_host.h"
#include "testing/temp_dir.h"
#include "winplat/transcript.h"

namespace field_text_e2e_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectIn;
using access_lists::SelectList;
using winplat::Ui;
using List = SortedListEvaluatorBase;

// Outside code page 1252, in UTF-8 as cfgshell reads them.
const std::string kRussian = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // "Privet" in Cyrillic
const std::string kGroup = "\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0";    // "Gruppa" in Cyrillic
const std::string kOmega = "\xCE\xA9mega";                                        // capital omega, "mega"

WString FieldText(HWND field) {
  const int length = GetWindowTextLengthW(field);
  WString text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(field, text.data(), length + 1))));
  return text;
}

SettingsRoot& Settings(SettingsHost& host) { return dynamic_cast<SettingsRoot&>(host.Store().RootNode()); }

// Edit on the list's page for one of its rows: the element its dialog edits.
Evaluator& Edit(RootEvaluator& window, List& list, int row) {
  ListPage& page = SelectList(window, list);
  SelectRow(page.ListView(), row);
  Ui().Click(page.ButtonWindow(ListPage::kEditButton));
  Ui().PumpUntilIdle();
  return *list.EntryEdit().edited;
}

void EntryOk(List& list) {
  Ui().Click(list.EntryRoot().Window().m_okButton);
  Ui().PumpUntilIdle();
  EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit) << "the entry dialog took its values";
}

// The window's OK takes the settings: no message box, one IDOK, the file saved.
void OkTakes(SettingsHost& host) {
  winplat::Transcript().Clear();
  Ui().Click(host.State().m_okButton);
  Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::Transcript().Texts("MessageBox"), std::vector<std::string>{});
  ASSERT_EQ(host.Commands().size(), 1u);
  EXPECT_EQ(host.Commands()[0].id, IDOK);
  EXPECT_TRUE(host.Saved());
}

class FieldTexts : public ::testing::Test {
 protected:
  std::string Shell(const std::string& script) { return RunCfgShell(m_machine.Root(), script); }
  std::string File() const { return qtest::ReadFile(m_machine.Root() + "/drive_c/settings.bin"); }
  std::string Made(const std::string& setup) {
    EXPECT_EQ(Shell(setup + "save C:\\settings.bin\n"), "");
    return File();
  }
  std::string Query(const std::string& path) { return Shell("load C:\\settings.bin\nq " + path + "\n"); }
  // The settings window over C:\settings.bin.
  static HostOptions Options() {
    HostOptions options;
    options.rect = {0, 0, 1000, 900};
    return options;
  }

  winplat::testing::FreshMachine m_machine;
};

// A text member, the settings that hold a text outside the ANSI code page in it, and
// how the user reaches its field: `open` returns it, `close` takes its dialogs' OKs.
struct TextField {
  const char* what;
  std::string setup;
  std::string path;
  std::string text;
  std::function<HWND(SettingsHost&)> open;
  std::function<void(SettingsHost&)> close;
};

const std::string kS2c = "access.winGroups.1.srvSideFwding.s2c.";

std::vector<TextField> TextFields() {
  return {
      {"UTF-16 on a page", "session.bannerFile \"" + kRussian + "\"\n", "session.bannerFile", kRussian,
       [](SettingsHost& host) {
         SessionSettings& session = Settings(host).session;
         SelectIn(host.Root(), session);
         return MemberControl(session, u"bannerFile");
       },
       [](SettingsHost&) {}},
      {"UTF-16 in an entry dialog, a virtual group's name",
       "access.virtGroups.1.group \"" + kGroup + "\"\naccess.virtGroups.1.winAccount \"ops\"\n",
       "access.virtGroups.1.group", kGroup,
       [](SettingsHost& host) {
         List& groups = Settings(host).access.virtGroups;
         return MemberControl(Edit(host.Root(), groups, 0), u"group");
       },
       [](SettingsHost& host) { EntryOk(Settings(host).access.virtGroups); }},
      {"UTF-16 in a suggestion combo, the group a virtual account names",
       "access.virtGroups.1.group \"" + kGroup +
           "\"\naccess.virtGroups.1.winAccount \"ops\"\naccess.virtAccounts.New.virtAccount \"bob\"\n"
           "access.virtAccounts.New.group \"" +
           kGroup + "\"\naccess.virtAccounts.NewCommit\n",
       "access.virtAccounts.1.group", kGroup,
       [](SettingsHost& host) {
         List& accounts = Settings(host).access.virtAccounts;
         return MemberControl(Edit(host.Root(), accounts, 0), u"group");
       },
       [](SettingsHost& host) { EntryOk(Settings(host).access.virtAccounts); }},
      {"UTF-8 in an entry dialog, a proxy profile's user name", "proxyProfiles.1.proxyUsername \"" + kOmega + "\"\n",
       "proxyProfiles.1.proxyUsername", kOmega,
       [](SettingsHost& host) {
         List& profiles = Settings(host).proxyProfiles;
         return MemberControl(Edit(host.Root(), profiles, 0), u"proxyUsername");
       },
       [](SettingsHost& host) { EntryOk(Settings(host).proxyProfiles); }},
      {"UTF-8 in a nested entry dialog, a forwarding rule's description",
       kS2c + "New.listenPort 8080\n" + kS2c + "New.targetHost \"host.example\"\n" + kS2c + "New.desc \"" + kRussian +
           "\"\n" + kS2c + "NewCommit\n",
       kS2c + "1.desc", kRussian,
       [](SettingsHost& host) {
         List& groups = Settings(host).access.winGroups;
         auto& group = dynamic_cast<Group&>(Edit(host.Root(), groups, 0));
         return MemberControl(Edit(groups.EntryRoot(), group.srvSideFwding.s2c, 0), u"desc");
       },
       [](SettingsHost& host) {
         List& groups = Settings(host).access.winGroups;
         EntryOk(dynamic_cast<Group&>(*groups.EntryEdit().edited).srvSideFwding.s2c);
         EntryOk(groups);
       }},
  };
}

// The text shows whole; focus, Tab and every OK keep the file as it was, byte for byte.
TEST_F(FieldTexts, TextOutsideTheAnsiCodePageSurvivesFocusAndOk) {
  for (const TextField& f : TextFields()) {
    SCOPED_TRACE(f.what);
    const std::string original = Made(f.setup);
    ASSERT_EQ(Query(f.path), f.text + "\n");
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options()), nullptr);
      Ui().PumpUntilIdle();
      HWND field = f.open(host);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(FieldText(field), Utf8ToWide(f.text));
      SetFocus(field);
      Ui().PumpUntilIdle();
      Ui().Press(VK_TAB);
      EXPECT_EQ(FieldText(field), Utf8ToWide(f.text));
      f.close(host);
      OkTakes(host);
    }
    EXPECT_TRUE(File() == original) << "the saved file differs from the loaded one";
    EXPECT_EQ(Query(f.path), f.text + "\n");
  }
}

// Typed into, a field keeps the characters it showed: what it holds at OK is saved.
TEST_F(FieldTexts, TypingKeepsTheTextTheFieldShows) {
  for (const TextField& f : TextFields()) {
    // A suggestion combo takes only one of its values.
    if (f.path == "access.virtAccounts.1.group") continue;
    SCOPED_TRACE(f.what);
    Made(f.setup);
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options()), nullptr);
      Ui().PumpUntilIdle();
      HWND field = f.open(host);
      ASSERT_NE(field, nullptr);
      SetFocus(field);
      Ui().PumpUntilIdle();
      // "x" typed at the end, the first character deleted.
      SendMessageA(GetFocus(), EM_SETSEL, 0, 0);
      Ui().Press(VK_DELETE);
      SendMessageA(GetFocus(), EM_SETSEL, static_cast<WPARAM>(-1), -1);
      Ui().Press(VK_END);
      Ui().Type("x");
      Ui().Press(VK_TAB);
      f.close(host);
      OkTakes(host);
    }
    const WString typed = Utf8ToWide(f.text).substr(1) + u"x";
    EXPECT_EQ(Query(f.path), WideToUtf8(typed) + "\n");
  }
}

// Every page of `node` shown in `window` has each of its fields focused in tab order;
// each list with entries has its first entry opened in its dialog, walked the same
// way, and its OK pressed. `pages` counts the pages walked, `dialogs` the entries.
class Walker {
 public:
  int pages = 0;
  int dialogs = 0;

  void Walk(RootEvaluator& window, Evaluator& node) {
    // Passwords, keys and event lists: modal dialogs of their own, without fields of members.
    if (node.UsesOwnDialog()) return;
    if (node.EditorState().m_navItem != nullptr) {
      SelectIn(window, node);
      if (MemberMapPage* page = MemberMapPage::Of(node)) FocusEachField(window, *page);
    }
    if (auto* list = dynamic_cast<List*>(&node)) {
      if (list->EntryCount() == 0) return;
      Evaluator& entry = Edit(window, *list, 0);
      ++dialogs;
      Walk(list->EntryRoot(), entry);
      EntryOk(*list);
      return;
    }
    if (!node.IsMemberMap()) return;
    for (MemberInfo* member : OrderedMembers(dynamic_cast<MemberMapEvaluator&>(node).GetMemberMap()))
      if (member->m_kind == kMemberConstructed && member->m_nested != nullptr) Walk(window, *member->m_nested);
  }

 private:
  void FocusEachField(RootEvaluator& window, MemberMapPage& page) {
    ++pages;
    std::vector<HWND> stops;
    page.CollectTabStops(stops);
    for (HWND stop : stops) {
      SetFocus(stop);
      Ui().PumpUntilIdle();
    }
    SetFocus(window.Window().m_navTree);
    Ui().PumpUntilIdle();
  }
};

// Focus through every field of every page and entry dialog, then OK: the saved file is
// the loaded one.
TEST_F(FieldTexts, FocusThroughEveryFieldChangesNothing) {
  const std::string groups = "access.winGroups.1.";
  const std::string original =
      Made("session.bannerFile \"" + kRussian + "\"\naccess.virtGroups.1.group \"" + kGroup +
           "\"\naccess.virtGroups.1.winAccount \"ops\"\n"
           "access.virtAccounts.New.virtAccount \"bob\"\naccess.virtAccounts.New.group \"" +
           kGroup +
           "\"\naccess.virtAccounts.NewCommit\n"
           "access.winAccounts.New.winAccount \"alice\"\naccess.winAccounts.NewCommit\n"
           "proxyProfiles.1.proxyUsername \"" +
           kOmega + "\"\n" + kS2c + "New.listenPort 8080\n" + kS2c + "New.targetHost \"host.example\"\n" + kS2c +
           "New.desc \"" + kRussian + "\"\n" + kS2c + "NewCommit\n" + groups +
           "shares.New.remoteDir \"\\\\\\\\srv\\\\" + kRussian + "\"\n" + groups + "shares.NewCommit\n" +
           "access.hosts.dnsNameRules.New.dnsNameRule.dnsName \"*.example\"\n" +
           "access.hosts.dnsNameRules.NewCommit\ndomainOrder.New.domain \"CORP\"\ndomainOrder.NewCommit\n");
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    Walker walker;
    walker.Walk(host.Root(), Settings(host));
    EXPECT_GT(walker.pages, 30);
    EXPECT_GT(walker.dialogs, 8);
    OkTakes(host);
  }
  // cfgshell names what changed when the bytes differ.
  if (File() != original) {
    const std::string saved = Query("%");
    qtest::WriteFile(m_machine.Root() + "/drive_c/settings.bin", original);
    EXPECT_EQ(saved, Query("%")) << "the saved file differs from the loaded one";
  }
}

// A virtual account's group picked from its drop-down list, with the keyboard or a
// click: the list shows the group whole and the saved account names it byte for byte.
TEST_F(FieldTexts, AGroupPickedFromTheListIsSavedWhole) {
  const std::string setup = "access.virtGroups.New.group \"" + kGroup +
                            "\"\naccess.virtGroups.New.winAccount \"ops\"\naccess.virtGroups.NewCommit\n"
                            "access.virtAccounts.New.virtAccount \"bob\"\n"
                            "access.virtAccounts.New.group \"Virtual Users\"\naccess.virtAccounts.NewCommit\n";
  const WString group = Utf8ToWide(kGroup);
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "a click" : "the keyboard");
    Made(setup);
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options()), nullptr);
      Ui().PumpUntilIdle();
      List& accounts = Settings(host).access.virtAccounts;
      HWND combo = MemberControl(Edit(host.Root(), accounts, 0), u"group");
      ASSERT_NE(combo, nullptr);
      SetFocus(combo);
      Ui().PumpUntilIdle();
      const LRESULT index =
          SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(group.c_str()));
      ASSERT_GE(index, 0) << "the list holds the group whole";
      WString listed(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, index, 0)) + 1, u'\0');
      listed.resize(
          static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(listed.data()))));
      EXPECT_EQ(listed, group);
      if (click) {
        Ui().Press(VK_F4);
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        RECT item{};
        ASSERT_NE(
            SendMessageA(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)),
            LB_ERR);
        Ui().Click(info.hwndList, item.left + 4, (item.top + item.bottom) / 2);
      } else {
        // Down through the list, then up, until the group shows.
        const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT n = 0; n < 2 * count && FieldText(combo) != group; ++n) Ui().Press(n < count ? VK_DOWN : VK_UP);
      }
      Ui().PumpUntilIdle();
      EXPECT_EQ(FieldText(combo), group);
      EntryOk(accounts);
      OkTakes(host);
    }
    EXPECT_EQ(Query("access.virtAccounts.1.group"), kGroup + "\n");
  }
}

}  // namespace

}  // namespace field_text_e2e_test
