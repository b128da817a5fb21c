// What the settings window's OK takes is saved, and what is saved loads again, as a user
// meets it: each road to settings that saving refuses ends with the window (or the entry
// dialog) open, the cause shown and the file as it was; after the user's mend, OK saves
// a file that loads again and holds what cfgshell's instructions give.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "access_list_helpers.h"
#include "config/access/group.h"
#include "config/rules/accept_rules.h"
#include "config/rules/connect_rules.h"
#include "config/rules/listen_rules.h"
#include "config/sections/settings_root.h"
#include "editor/window_ok.h"
#include "evaluators/evaluation_err.h"
#include "list_page_fixture.h"
#include "saved_settings_fixture.h"
#include "settings_host.h"
#include "ui/ip_address_field.h"
#include "winplat/transcript.h"

namespace ok_saves_e2e_test {

namespace {

using access_lists::MemberControl;
using access_lists::SelectIn;
using access_lists::SelectList;
using access_lists::TypeOver;
using winplat::Ui;
using List = SortedListEvaluatorBase;

using saved_settings::kBox;
using saved_settings::kErrorIcon;

// Same click-then-pump as a user's tick, so the box's handler has run before anything is read.
void Tick(HWND box) {
  Ui().Click(box);
  Ui().PumpUntilIdle();
}

class OkSaves : public saved_settings::SavedSettingsTest {};

// A box is clicked only when its state differs from `on`, so calling twice changes nothing; with
// on false, a checked box is clicked once and an unchecked one is left.
void SetAll(MemberMapEvaluator& section, const std::vector<const char16_t*>& members, bool on) {
  for (const char16_t* member : members) {
    HWND box = MemberControl(section, member);
    if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) Tick(box);
  }
}

// The checks only the codec held, and the algorithm lists, through the pages as a user
// unticks and deletes: the window's OK says why in a message box and keeps every change.
TEST_F(OkSaves, TheWindowRefusesWhatTheFileCouldNotHold) {
  // These lists must name every box of their page; a box missing here stays ticked and the save is
  // no longer refused.
  const std::vector<const char16_t*> encr = {u"aes256-cbc",   u"twofish256-cbc", u"aes128-cbc", u"twofish128-cbc",
                                             u"blowfish-cbc", u"3des-cbc",       u"arcfour",    u"cast128-cbc"};
  const std::vector<const char16_t*> mac = {u"hmac-sha1", u"hmac-md5", u"hmac-sha1-96", u"hmac-md5-96"};
  const std::vector<const char16_t*> cmpr = {u"zlib", u"none"};
  const std::vector<const char16_t*> kex = {u"dhG1Sha1", u"dhG14Sha1", u"dhGexSha1", u"gssG1Sha1Krb5",
                                            u"gssGexSha1Krb5"};
  // One "false" instruction per member; allOff("cmpr", cmpr) gives "algs.cmpr.zlib
  // false\nalgs.cmpr.none false\n", the instruction form of SetAll(..., false).
  const auto allOff = [](const char* section, const std::vector<const char16_t*>& members) {
    std::string lines;
    for (const char16_t* member : members)
      lines += std::string("algs.") + section + "." + WideToUtf8(member) + " false\n";
    return lines;
  };
  const struct {
    const char* what;
    std::function<void(SettingsHost&)> spoil;
    const char* refusal;
    std::function<void(SettingsHost&)> mend;
    // What the spoiling and the mending did, as instructions.
    std::string spoiled;
    std::string mended;
  } cases[] = {
      {"the only Windows group deleted",
       [](SettingsHost& host) {
         Remove(host.Root(), Settings(host).access.winGroups, 0);
         // The list is now empty, which is what the refusal names.
         EXPECT_EQ(Settings(host).access.winGroups.EntryCount(), 0u);
       },
       "Error encoding groups: there must be at least one Windows group entry",
       [](SettingsHost& host) {
         List& groups = Settings(host).access.winGroups;
         // Add opens a new entry with its fields as they come, and EntryOk commits it, matching
         // the single NewCommit instruction.
         Add(host.Root(), groups);
         EntryOk(groups);
         EXPECT_EQ(groups.EntryCount(), 1u);
       },
       "access.winGroups.Erase 1\n", "access.winGroups.NewCommit\n"},
      {"every encryption method unticked",
       [&](SettingsHost& host) {
         EncryptionAlgorithms& e = Settings(host).algs.encr;
         SelectIn(host.Root(), e);
         SetAll(e, encr, false);
         // The name list is read back from the member, so an empty list also shows the page handed
         // every untick to the member.
         EXPECT_EQ(e.nameList, "") << "the list as the language leaves it";
       },
       "at least one encryption method must be enabled",
       [](SettingsHost& host) { Tick(MemberControl(Settings(host).algs.encr, u"aes128-cbc")); }, allOff("encr", encr),
       "algs.encr.aes128-cbc true\n"},
      {"every MAC unticked",
       [&](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).algs.mac);
         SetAll(Settings(host).algs.mac, mac, false);
       },
       "at least one MAC method must be enabled",
       [](SettingsHost& host) { Tick(MemberControl(Settings(host).algs.mac, u"hmac-sha1")); }, allOff("mac", mac),
       "algs.mac.hmac-sha1 true\n"},
      {"both compressions unticked",
       [&](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).algs.cmpr);
         SetAll(Settings(host).algs.cmpr, cmpr, false);
       },
       "at least one compression method must be enabled",
       [](SettingsHost& host) { Tick(MemberControl(Settings(host).algs.cmpr, u"none")); }, allOff("cmpr", cmpr),
       "algs.cmpr.none true\n"},
      {"every key exchange method unticked",
       [&](SettingsHost& host) {
         SelectIn(host.Root(), Settings(host).algs.kex);
         SetAll(Settings(host).algs.kex, kex, false);
       },
       "at least one key exchange method must be enabled",
       [](SettingsHost& host) { Tick(MemberControl(Settings(host).algs.kex, u"dhG14Sha1")); }, allOff("kex", kex),
       "algs.kex.dhG14Sha1 true\n"},
      {"texts longer than the file holds",
       [](SettingsHost& host) {
         // Pasted: 300,000 units of UTF-16 in three fields.
         SettingsRoot& s = Settings(host);
         const std::string text(100000, 'x');
         const struct {
           // `page` is what is selected and `section` holds the member; for sftpPlugins these
           // differ, since server.ext is shown on the server page.
           Evaluator* page;
           MemberMapEvaluator* section;
           const char16_t* member;
         } fields[] = {{&s.server.logging, &s.server.logging, u"logFileDir"},
                       {&s.session, &s.session, u"bannerFile"},
                       {&s.server, &s.server.ext, u"sftpPlugins"}};
         for (const auto& f : fields) {
           SelectIn(host.Root(), *f.page);
           HWND field = MemberControl(*f.section, f.member);
           SetFocus(field);
           // SetWindowTextA puts the 100,000 characters in at once, and Tab then hands them to the
           // member.
           SetWindowTextA(field, text.c_str());
           Ui().Press(VK_TAB);
         }
         // The member holds the full length, so the refusal comes from encoding the settings, not
         // from the field.
         EXPECT_EQ(s.session.bannerFile.size(), 100000u);
       },
       "Encoded settings length exceeds buffer size",
       [](SettingsHost& host) {
         // Only bannerFile is shortened; the two other fields keep 100,000 units each, and OkTakes
         // then requires that 200,000 units fit.
         SettingsRoot& s = Settings(host);
         SelectIn(host.Root(), s.session);
         TypeOver(MemberControl(s.session, u"bannerFile"), "banner.txt");
       },
       "server.logging.logFileDir \"" + std::string(100000, 'x') + "\"\nsession.bannerFile \"" +
           std::string(100000, 'x') + "\"\nserver.ext.sftpPlugins \"" + std::string(100000, 'x') + "\"\n",
       "session.bannerFile \"banner.txt\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made() writes the starting file; the bytes it returns are what a refused OK must leave.
    const std::string original = Made();
    // The expected saved content is built from the instructions of both steps, spoiling and
    // mending, before the window opens.
    const std::string expected = Expected(c.spoiled + c.mended);
    // cfgshell's save refuses the same with the same text.
    EXPECT_EQ(Shell("load C:\\settings.bin\n" + c.spoiled + "save C:\\refused.bin\n"), std::string(c.refusal) + "\n");
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options()), nullptr);
      Ui().PumpUntilIdle();
      c.spoil(host);
      // A refused OK raises exactly one message box: the refusal text with the error icon.
      EXPECT_EQ(Ok(host), std::vector<std::string>{kBox + std::string(c.refusal) + kErrorIcon});
      // Kept is given the bytes from Made, so the refused OK must leave the file as it was made.
      Kept(host, original);
      c.mend(host);
      OkTakes(host);
    }
    // Compared after the block ends and the host is destroyed.
    EXPECT_EQ(Saved(), expected);
  }
}

// References left dangling by a deletion or a rename are named where the user can mend
// them; a rule naming a profile that is gone is refused in its own dialog too.
TEST_F(OkSaves, DanglingReferencesAreNamed) {
  const struct {
    const char* what;
    std::string setup;
    std::function<void(SettingsHost&)> spoil;
    const char* refusal;
    std::function<void(SettingsHost&)> mend;
    std::string instructions;
  } cases[] = {
      {"the virtual group of a virtual account deleted",
       "access.virtAccounts.New.virtAccount \"bob\"\naccess.virtAccounts.New.group \"Virtual Users\"\n"
       "access.virtAccounts.NewCommit\n",
       [](SettingsHost& host) { Remove(host.Root(), Settings(host).access.virtGroups, 0); },
       "undefined virtual group referenced in virtual account data: group \"Virtual Users\" in virtual account "
       "\"bob\"",
       [](SettingsHost& host) {
         List& groups = Settings(host).access.virtGroups;
         // The mend adds a virtual group with Windows account "ops" and commits it; the
         // instructions give the same three steps after the Erase.
         TypeOver(MemberControl(Add(host.Root(), groups), u"winAccount"), "ops");
         EntryOk(groups);
         EXPECT_EQ(groups.EntryCount(), 1u);
       },
       "access.virtGroups.Erase 1\naccess.virtGroups.New.winAccount \"ops\"\naccess.virtGroups.NewCommit\n"},
      {"the proxy profile of a group's rule renamed", "",
       [](SettingsHost& host) {
         List& profiles = Settings(host).proxyProfiles;
         // Renaming the only profile leaves group rules naming "Default", which saving refuses.
         TypeOver(MemberControl(Edit(host.Root(), profiles, 0), u"profileName"), "Corp");
         EntryOk(profiles);
       },
       "undefined proxy profiles referenced in group ip connect rule data: profile \"Default\" in Windows group "
       "\"(Everyone)\", Connect rules, IP rules",
       [](SettingsHost& host) {
         // The first IP rule of each group's dialog is pointed at the new name; a name
         // that is no profile is refused at its field.
         const auto repoint = [&](List& groups) {
           auto& group = dynamic_cast<Group&>(Edit(host.Root(), groups, 0));
           // The default virtual group is given a Windows account to borrow on the way.
           if (group.IsVirtual()) TypeOver(MemberControl(group, u"winAccount"), "ops");
           List& rules = group.connectRules.ipRules;
           auto& rule = dynamic_cast<IpConnectRule&>(Edit(groups.EntryRoot(), rules, 0));
           HWND combo = MemberControl(rule.instr, u"proxyProfile");
           EXPECT_EQ(Ui().Text(combo), "Default");
           // "Corx" is none of the combo's items: the bar says so at once, the entry's OK leaves
           // it in kEditEntry, and only "Corp" lets it close.
           TypeOver(combo, "Corx");
           EXPECT_EQ(Ui().Text(combo), "Corx");
           EXPECT_EQ(Bar(rules.EntryRoot().Window()),
                     "The value must be one of the values in the list. (Proxy profile)");
           EntryOk(rules);
           EXPECT_EQ(rules.EntryEdit().mode, List::kEditEntry);
           TypeOver(combo, "Corp");
           EntryOk(rules);
           EXPECT_EQ(rules.EntryEdit().mode, List::kNoEntryEdit);
           // Closing the group dialog commits the repointed rule into the group.
           EntryOk(groups);
           EXPECT_EQ(groups.EntryEdit().mode, List::kNoEntryEdit);
         };
         // Windows groups are mended first; the refusal that follows now names the virtual group's
         // rule, the next one still naming "Default".
         repoint(Settings(host).access.winGroups);
         // The next rule that names it is the next named.
         EXPECT_EQ(Ok(host), std::vector<std::string>{kBox +
                                                      std::string("undefined proxy profiles referenced in group ip "
                                                                  "connect rule data: profile \"Default\" in "
                                                                  "virtual group \"Virtual Users\", Connect rules, "
                                                                  "IP rules") +
                                                      kErrorIcon});
         repoint(Settings(host).access.virtGroups);
       },
       "proxyProfiles.1.profileName \"Corp\"\naccess.winGroups.1.connectRules.ipRules.1.instr.proxyProfile "
       "\"Corp\"\naccess.virtGroups.1.connectRules.ipRules.1.instr.proxyProfile \"Corp\"\n"
       "access.virtGroups.1.winAccount \"ops\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = Made(c.setup);
    const std::string expected = Expected(c.instructions);
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options()), nullptr);
      Ui().PumpUntilIdle();
      c.spoil(host);
      EXPECT_EQ(Ok(host), std::vector<std::string>{kBox + std::string(c.refusal) + kErrorIcon});
      Kept(host, original);
      // cfgshell's save refuses the same with the same text.
      EXPECT_EQ(Shell("load C:\\settings.bin\n" + c.instructions.substr(0, c.instructions.find('\n') + 1) +
                      "save C:\\refused.bin\n"),
                std::string(c.refusal) + "\n");
      c.mend(host);
      OkTakes(host);
    }
    EXPECT_EQ(Saved(), expected);
  }
}

// Values a field cannot take are refused at the field, in its entry dialog or the
// window, never stored changed: text outside the member's code page, an editable
// combo's text that is none of its items, a share without its remote directory.
TEST_F(OkSaves, AFieldRefusesWhatItCannotTake) {
  const std::string original = Made();
  const std::string groupFwd = "access.winGroups.1.srvSideFwding.s2c.";
  const std::string shares = "access.winGroups.1.shares.";
  // In the source, "\\\\\\\\srv\\\\data" is the instruction text \\\\srv\\data, the quoted form of
  // \\srv\data with each backslash escaped, which is what is typed further down.
  const std::string expected =
      Expected(groupFwd + "New.listenPort 8080\n" + groupFwd + "New.targetHost \"mueller.example\"\n" + groupFwd +
               "NewCommit\n" + shares + "New.remoteDir \"\\\\\\\\srv\\\\data\"\n" + shares + "NewCommit\n" +
               "server.logging.logFileRolloverByTime true\nserver.logging.logFileRolloverRepeatHr 12\n");
  {
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    SettingsRoot& s = Settings(host);
    List& groups = s.access.winGroups;
    auto& group = dynamic_cast<Group&>(Edit(host.Root(), groups, 0));
    RootEvaluator& groupDialog = groups.EntryRoot();

    // A target host in ASCII: "ü" is refused as typed and at OK, the dialog stays.
    List& s2c = group.srvSideFwding.s2c;
    Evaluator& rule = Add(groupDialog, s2c);
    const SettingsWindowState& ruleDialog = s2c.EntryRoot().Window();
    TypeOver(MemberControl(rule, u"listenPort"), "8080");
    // The typed host holds a byte outside ASCII, which the field refuses.
    TypeOver(MemberControl(rule, u"targetHost"), "m\xFCller.example");
    const std::string notAscii = "\"\xFC\" cannot be stored: this field takes ASCII characters only (Target host)";
    EXPECT_EQ(Bar(ruleDialog), notAscii);
    // The entry's OK is refused too: the bar keeps the message, the dialog stays in kAddEntry, the
    // text stays as typed and the file is unchanged.
    EntryOk(s2c);
    EXPECT_EQ(Bar(ruleDialog), notAscii);
    EXPECT_EQ(s2c.EntryEdit().mode, List::kAddEntry);
    EXPECT_EQ(Ui().Text(MemberControl(rule, u"targetHost")), "m\xFCller.example");
    EXPECT_EQ(File(), original);
    TypeOver(MemberControl(rule, u"targetHost"), "mueller.example");
    EntryOk(s2c);
    EXPECT_EQ(s2c.EntryCount(), 1u);

    // A share names its remote directory.
    List& shareList = group.shares;
    Evaluator& share = Add(groupDialog, shareList);
    // The share is committed with its remote directory empty, which the entry dialog refuses.
    EntryOk(shareList);
    EXPECT_EQ(Bar(shareList.EntryRoot().Window()), "This field cannot be left empty (Remote directory)");
    EXPECT_EQ(shareList.EntryEdit().mode, List::kAddEntry);
    TypeOver(MemberControl(share, u"remoteDir"), "\\\\srv\\data");
    EntryOk(shareList);
    EXPECT_EQ(shareList.EntryCount(), 1u);
    // Closing the group dialog commits the forwarding rule and the share into group 1, as the
    // expected instructions list them.
    EntryOk(groups);
    EXPECT_EQ(groups.EntryEdit().mode, List::kNoEntryEdit);

    // A repeat time that is none of the combo's items stays as typed and is refused.
    LoggingSettings& logging = s.server.logging;
    SelectIn(host.Root(), logging);
    // Rollover by time is ticked, which the expected instructions record as true.
    Tick(MemberControl(logging, u"logFileRolloverByTime"));
    HWND repeat = MemberControl(logging, u"logFileRolloverRepeatHr");
    const std::string notListed =
        "The value must be one of the values in the list. (Textual log file rollover: Repeat time)";
    // Neither "48" nor "7" is an item of the combo; each stays as typed, and the window's OK
    // raises no message box, leaving the refusal in the bar and the file unchanged.
    for (const char* typed : {"48", "7"}) {
      SCOPED_TRACE(typed);
      TypeOver(repeat, typed);
      EXPECT_EQ(Ui().Text(repeat), typed);
      EXPECT_EQ(Bar(host.State()), notListed);
      EXPECT_EQ(Ok(host), std::vector<std::string>{});
      EXPECT_EQ(Bar(host.State()), notListed);
      EXPECT_EQ(Ui().Text(repeat), typed);
      Kept(host, original);
    }
    TypeOver(repeat, "12");
    // "12" is one of the items, so the member takes it as the number 12.
    EXPECT_EQ(logging.logFileRolloverRepeatHr, 12);
    OkTakes(host);
  }
  EXPECT_EQ(Saved(), expected);
}

// An entry a Query-tab instruction handed back out of its list: OK asks first; No keeps
// the window, where Add opens the entry; Yes saves without it.
TEST_F(OkSaves, AWaitingEntryIsAskedAbout) {
  const char* question =
      "Settings | An entry taken out of its list waits to be added again; it is not among the settings that would "
      "be saved. Add on the list's page opens it. The list:\r\n    server.bindings\r\n\r\nSave the settings without "
      "it? (No: back to the window.) | 0x00000124";
  for (const bool saveWithout : {false, true}) {
    SCOPED_TRACE(saveWithout ? "saved without it" : "added again");
    // The starting file holds a second binding, port 2222, that the Query instruction then
    // targets.
    const std::string original = Made("server.bindings.New.port 2222\nserver.bindings.NewCommit\n");
    const std::string expected = Expected(saveWithout ? "server.bindings.Erase 2\n" : "server.bindings.2.port 2200\n");
    SettingsHost host("C:\\settings.bin");
    ASSERT_TRUE(host.Loaded());
    ASSERT_NE(host.Open(Options()), nullptr);
    Ui().PumpUntilIdle();
    List& bindings = Settings(host).server.bindings;
    Ui().Alt('q');
    Ui().PumpUntilIdle();
    // Setting binding 2's port to 22 takes that entry out of its list; the second line is an
    // ordinary edit made in the same session.
    for (const char* line : {"server.bindings.2.port 22", "server.acceptDelayMs 200"}) {
      SetFocus(host.State().m_queryInput);
      Ui().Type(line);
      Ui().Press(VK_RETURN);
    }
    ASSERT_TRUE(bindings.PendingHandedBack());
    EXPECT_EQ(bindings.EntryCount(), 1u);
    // No answers the question, so the window stays and the file is as made.
    Ui().AnswerMessageBoxes({IDNO});
    EXPECT_EQ(Ok(host), std::vector<std::string>{question});
    Kept(host, original);
    if (saveWithout) {
      Ui().AnswerMessageBoxes({IDYES});
      // The transcript is cleared so that only the message boxes of this click are compared.
      winplat::Transcript().Clear();
      Ui().Click(host.State().m_okButton);
      Ui().PumpUntilIdle();
      EXPECT_EQ(winplat::Transcript().Texts("MessageBox"), std::vector<std::string>{question});
      // Answering Yes lets OK send a single command, and the host saves without the waiting entry.
      ASSERT_EQ(host.Commands().size(), 1u);
      EXPECT_TRUE(host.Saved());
    } else {
      Ui().Alt('c');
      Ui().PumpUntilIdle();
      Evaluator& waiting = Add(host.Root(), bindings);
      // Add on the list's page opens the entry that was handed back, still holding the port 22 it
      // was given.
      EXPECT_EQ(Ui().Text(MemberControl(waiting, u"port")), "22");
      TypeOver(MemberControl(waiting, u"port"), "2200");
      EntryOk(bindings);
      EXPECT_FALSE(bindings.PendingHandedBack());
      OkTakes(host);
    }
    // The host is closed before the saved file is compared.
    host.Close();
    EXPECT_EQ(Saved(), expected);
  }
}

// An address with bits beyond its significant bits, which would load back masked, is
// refused at its field in every kind of IP rule's dialog with the masked form offered;
// the rule as mended is saved as shown, and cfgshell refuses the rule as first typed.
TEST_F(OkSaves, AnAddressKeepsNoBitsBeyondItsMask) {
  // The list whose entry dialog holds the rule, and the window that shows its page.
  struct Where {
    // The root whose window shows the list's page, and the list itself.
    RootEvaluator* window;
    List* list;
  };
  const auto groupDialog = [](SettingsHost& host) -> Group& {
    return dynamic_cast<Group&>(Edit(host.Root(), Settings(host).access.winGroups, 0));
  };
  const auto closeGroup = [](SettingsHost& host) { EntryOk(Settings(host).access.winGroups); };
  const std::string group = "access.winGroups.1.";
  const auto added = [](const std::string& list) {
    return list + "New.ipRule.ip 10.0.0.0\n" + list + "New.ipRule.sigBits 8\n" + list + "NewCommit\n";
  };
  const struct {
    const char* what;
    std::function<Where(SettingsHost&)> open;
    bool edit;
    std::function<IpRule&(Evaluator&)> rule;
    std::function<void(SettingsHost&)> close;
    // The mended rule as instructions; with 10.1.2.3 for 10.0.0.0 they are refused.
    std::string instructions;
  } cases[] = {
      {"a host rule edited",
       [](SettingsHost& host) {
         return Where{&host.Root(), &Settings(host).access.hosts.ipRules};
       },
       true, [](Evaluator& e) -> IpRule& { return dynamic_cast<IpAcceptRule&>(e).ipRule; }, [](SettingsHost&) {},
       "access.hosts.ipRules.1.ipRule.sigBits 8\naccess.hosts.ipRules.1.ipRule.ip 10.0.0.0\n"},
      {"a group's new IP connect rule",
       [&](SettingsHost& host) {
         return Where{&Settings(host).access.winGroups.EntryRoot(), &groupDialog(host).connectRules.ipRules};
       },
       false, [](Evaluator& e) -> IpRule& { return dynamic_cast<IpConnectRule&>(e).ipRule; }, closeGroup,
       added(group + "connectRules.ipRules.")},
      {"a group's new listen rule",
       [&](SettingsHost& host) {
         return Where{&Settings(host).access.winGroups.EntryRoot(), &groupDialog(host).listenRules};
       },
       false, [](Evaluator& e) -> IpRule& { return dynamic_cast<ListenRule&>(e).ipRule; }, closeGroup,
       added(group + "listenRules.")},
      {"a new accept rule of a group's listen rule",
       [&](SettingsHost& host) {
         List& listenRules = groupDialog(host).listenRules;
         auto& rule = dynamic_cast<ListenRule&>(Edit(Settings(host).access.winGroups.EntryRoot(), listenRules, 0));
         return Where{&listenRules.EntryRoot(), &rule.instr.acceptRules.ipRules};
       },
       false, [](Evaluator& e) -> IpRule& { return dynamic_cast<IpAcceptRule&>(e).ipRule; },
       [](SettingsHost& host) {
         EntryOk(Settings(host).access.winGroups.GetAt(0).listenRules);
         EntryOk(Settings(host).access.winGroups);
       },
       added(group + "listenRules.1.instr.acceptRules.ipRules.")},
  };
  const auto typed = [](std::string text) {
    for (size_t at = text.find("10.0.0.0"); at != std::string::npos; at = text.find("10.0.0.0", at))
      text.replace(at, 8, "10.1.2.3");
    return text;
  };
  const std::string refusal =
      "The address 10.1.2.3 has bits set beyond its 8 significant bits. Did you mean 10.0.0.0/8?";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = Made();
    const std::string expected = Expected(c.instructions);
    // cfgshell, given the rule as first typed, reports the same refusal for the member ipRule.ip.
    EXPECT_NE(Shell("load C:\\settings.bin\n" + typed(c.instructions)).find("Member 'ipRule.ip': " + refusal),
              std::string::npos);
    {
      SettingsHost host("C:\\settings.bin");
      ASSERT_TRUE(host.Loaded());
      ASSERT_NE(host.Open(Options()), nullptr);
      Ui().PumpUntilIdle();
      const Where where = c.open(host);
      List& list = *where.list;
      // The count before the dialog, so the checks below can tell that nothing was added while the
      // entry was refused.
      const uint32_t count = list.EntryCount();
      Evaluator& element = c.edit ? Edit(*where.window, list, 0) : Add(*where.window, list);
      IpRule& rule = c.rule(element);
      HWND address = MemberControl(rule, u"ip");
      // The value is set by message, and then the focus moves into the control's child and on with
      // Tab, which hands the address to the member.
      const auto setAddress = [&](uint32_t value) {
        SendMessageA(address, kIpAddressSet, value, 0);
        SetFocus(GetWindow(address, GW_CHILD));
        Ui().PumpUntilIdle();
        Ui().Press(VK_TAB);
      };
      setAddress(0x0A010203);
      TypeOver(MemberControl(rule, u"sigBits"), "8");
      EntryOk(list);
      EXPECT_EQ(Bar(list.EntryRoot().Window()), refusal + " (IP address)");
      EXPECT_EQ(list.EntryEdit().mode, c.edit ? List::kEditEntry : List::kAddEntry);
      EXPECT_EQ(list.EntryCount(), count);
      // After the refusal the member still holds the address as typed, not the masked one.
      EXPECT_EQ(rule.m_ip, 0x0A010203u) << "nothing changed behind the user's back";
      setAddress(0x0A000000);
      EntryOk(list);
      EXPECT_EQ(list.EntryEdit().mode, List::kNoEntryEdit);
      // An edit leaves the count as it was; an add raises it by one.
      EXPECT_EQ(list.EntryCount(), c.edit ? count : count + 1);
      c.close(host);
      OkTakes(host);
    }
    EXPECT_EQ(Saved(), expected);
  }
}

// Waiting entries are found in lists of every depth, by their instruction paths.
TEST_F(OkSaves, WaitingEntriesAreFoundWhereverTheyAre) {
  ConfigStore store(false);
  // A store that has just been made has no list with a waiting entry.
  EXPECT_EQ(ListsWithWaitingEntries(store.RootNode()), std::vector<WString>{});
  const std::string rules = "access.winGroups.1.connectRules.ipRules.";
  // These lines add a second binding and a second IP connect rule to group 1, so each list has an
  // entry 2 to hand back.
  for (const std::string& line :
       {std::string("server.bindings.New.port 2222"), std::string("server.bindings.NewCommit"),
        rules + "New.ipRule.ip 10.0.0.0", rules + "New.ipRule.sigBits 8", rules + "NewCommit"})
    store.Process(Utf8ToWide(line));
  for (const std::string& line :
       {std::string("server.bindings.2.port 22"), rules + "2.ipRule.ip 0.0.0.0", rules + "2.ipRule.sigBits 0"}) {
    // Each line may throw EvaluationErr; the case goes on, so that both entries are handed back.
    try {
      store.Process(Utf8ToWide(line));
    } catch (const EvaluationErr&) {
      // The entry that cannot stay is handed back.
    }
  }
  // Each list with a waiting entry is named by its instruction path, the nested rule list
  // included.
  EXPECT_EQ(ListsWithWaitingEntries(store.RootNode()),
            (std::vector<WString>{u"server.bindings", u"access.winGroups.1.connectRules.ipRules"}));
}

}  // namespace

}  // namespace ok_saves_e2e_test
