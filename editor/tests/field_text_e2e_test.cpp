// What a field shows is what is saved, as a user meets it: texts outside the ANSI code
// page, made with cfgshell, show whole in their fields and leave focus, Tab and OK
// byte for byte; typed into, they keep every character.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "config/access/group.h"
#include "saved_settings_fixture.h"

namespace field_text_e2e_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectIn;
using saved_settings::EditEntry;
using saved_settings::EntryTakes;
using saved_settings::SettingsOf;
using winplat::Ui;
using List = SortedListEvaluatorBase;
using saved_settings::kGroup;
using saved_settings::kOmega;
using saved_settings::kRussian;

WString FieldText(HWND field) {
  const int length = GetWindowTextLengthW(field);
  WString text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(field, text.data(), length + 1))));
  return text;
}

class FieldTexts : public saved_settings::SavedSettingsTest {
 protected:
  std::string Query(const std::string& path) { return Shell("load C:\\settings.bin\nq " + path + "\n"); }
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
         SessionSettings& session = SettingsOf(host).session;
         SelectIn(host.Root(), session);
         return MemberControl(session, u"bannerFile");
       },
       [](SettingsHost&) {}},
      {"UTF-16 in an entry dialog, a virtual group's name",
       "access.virtGroups.1.group \"" + kGroup + "\"\naccess.virtGroups.1.winAccount \"ops\"\n",
       "access.virtGroups.1.group", kGroup,
       [](SettingsHost& host) {
         List& groups = SettingsOf(host).access.virtGroups;
         return MemberControl(EditEntry(host.Root(), groups, 0), u"group");
       },
       [](SettingsHost& host) { EntryTakes(SettingsOf(host).access.virtGroups); }},
      {"UTF-16 in a suggestion combo, the group a virtual account names",
       "access.virtGroups.1.group \"" + kGroup +
           "\"\naccess.virtGroups.1.winAccount \"ops\"\naccess.virtAccounts.New.virtAccount \"bob\"\n"
           "access.virtAccounts.New.group \"" +
           kGroup + "\"\naccess.virtAccounts.NewCommit\n",
       "access.virtAccounts.1.group", kGroup,
       [](SettingsHost& host) {
         List& accounts = SettingsOf(host).access.virtAccounts;
         return MemberControl(EditEntry(host.Root(), accounts, 0), u"group");
       },
       [](SettingsHost& host) { EntryTakes(SettingsOf(host).access.virtAccounts); }},
      {"UTF-8 in an entry dialog, a proxy profile's user name", "proxyProfiles.1.proxyUsername \"" + kOmega + "\"\n",
       "proxyProfiles.1.proxyUsername", kOmega,
       [](SettingsHost& host) {
         List& profiles = SettingsOf(host).proxyProfiles;
         return MemberControl(EditEntry(host.Root(), profiles, 0), u"proxyUsername");
       },
       [](SettingsHost& host) { EntryTakes(SettingsOf(host).proxyProfiles); }},
      {"UTF-8 in a nested entry dialog, a forwarding rule's description",
       kS2c + "New.listenPort 8080\n" + kS2c + "New.targetHost \"host.example\"\n" + kS2c + "New.desc \"" + kRussian +
           "\"\n" + kS2c + "NewCommit\n",
       kS2c + "1.desc", kRussian,
       [](SettingsHost& host) {
         List& groups = SettingsOf(host).access.winGroups;
         auto& group = dynamic_cast<Group&>(EditEntry(host.Root(), groups, 0));
         return MemberControl(EditEntry(groups.EntryRoot(), group.srvSideFwding.s2c, 0), u"desc");
       },
       [](SettingsHost& host) {
         List& groups = SettingsOf(host).access.winGroups;
         EntryTakes(dynamic_cast<Group&>(*groups.EntryEdit().edited).srvSideFwding.s2c);
         EntryTakes(groups);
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
      std::unique_ptr<SettingsHost> host = OpenFile();
      ASSERT_NE(host, nullptr);
      HWND field = f.open(*host);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(FieldText(field), Utf8ToWide(f.text));
      SetFocus(field);
      Ui().PumpUntilIdle();
      Ui().Press(VK_TAB);
      EXPECT_EQ(FieldText(field), Utf8ToWide(f.text));
      f.close(*host);
      OkTakes(*host);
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
      std::unique_ptr<SettingsHost> host = OpenFile();
      ASSERT_NE(host, nullptr);
      HWND field = f.open(*host);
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
      f.close(*host);
      OkTakes(*host);
    }
    const WString typed = Utf8ToWide(f.text).substr(1) + u"x";
    EXPECT_EQ(Query(f.path), WideToUtf8(typed) + "\n");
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
      std::unique_ptr<SettingsHost> host = OpenFile();
      ASSERT_NE(host, nullptr);
      List& accounts = Settings(*host).access.virtAccounts;
      HWND combo = MemberControl(Edit(host->Root(), accounts, 0), u"group");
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
      EntryTakes(accounts);
      OkTakes(*host);
    }
    EXPECT_EQ(Query("access.virtAccounts.1.group"), kGroup + "\n");
  }
}

}  // namespace

}  // namespace field_text_e2e_test
