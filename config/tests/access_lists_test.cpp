// The access section and the group, account, share and domain-order lists, driven
// through the settings language from a root that holds them.
#include <gtest/gtest.h>

#include <cryptopp/cryptlib.h>

#include <string>
#include <vector>

#include "access_test_root.h"
#include "config_test_util.h"
#include "winplat/testing.h"

namespace access_lists_test {

using cfgtest::Driver;
using cfgtest::Narrow;
using winplat::testing::FreshMachine;

namespace {

// Message tails that the tests match with Ends, since the full error text carries a prefix before
// them.
const char kEqualOrder[] = "The new entry would be equal in sort order to another already in the list";
const char kUnexpected[] = "An unexpected error occured while inserting the new entry";

// Declaration order matters: the machine is set up before the root, and the driver is bound to the
// already-built root.
class AccessLists : public ::testing::Test {
 protected:
  FreshMachine machine;
  AccessTestRoot root;
  Driver lang{root};

  // Runs the lines; the last one's error text, or "(no error)".
  std::string Lines(const std::vector<std::string>& lines) {
    // An empty line list returns this text, the same text RunError gives for success.
    std::string last = "(no error)";
    // Errors of earlier lines are overwritten; only the last line's result is checked.
    for (const std::string& line : lines) last = lang.RunError(line);
    return last;
  }
  bool Ends(const std::string& text, const std::string& tail) {
    // The size check comes first, so a tail longer than the text never reaches compare with a
    // wrapped offset.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
  std::vector<uint32_t> Priorities() {
    std::vector<uint32_t> out;
    // The list keeps entries in sort order, so this gives the priorities in ascending order.
    for (uint32_t i = 0; i < root.access.winGroups.Count(); ++i) out.push_back(root.access.winGroups.GetAt(i).priority);
    return out;
  }
};

}  // namespace

// A fresh root holds one everyone group with id 1 and priority 100, the "Virtual Users" group, no
// accounts and one host rule.
TEST_F(AccessLists, FreshSection) {
  AccessSettings& access = root.access;
  ASSERT_EQ(access.winGroups.Count(), 1u);
  EXPECT_EQ(access.winGroups.GetIdAt(0), 1u);
  EXPECT_EQ(access.winGroups.GetAt(0).priority, 100u);
  EXPECT_EQ(access.winGroups.GetAt(0).groupType, 0);
  ASSERT_EQ(access.virtGroups.Count(), 1u);
  EXPECT_EQ(Narrow(access.virtGroups.GetAt(0).group), "Virtual Users");
  EXPECT_EQ(access.virtGroups.GetAt(0).logonType, 2);
  EXPECT_EQ(access.winGroups.GetAt(0).logonType, 1);
  EXPECT_EQ(access.winAccounts.Count(), 0u);
  EXPECT_EQ(access.virtAccounts.Count(), 0u);
  ASSERT_EQ(access.hosts.ipRules.Count(), 1u);
  EXPECT_EQ(access.hosts.ipRules.GetAt(0).instr.allowConnect, 1);
  // An untouched list dumps only its SetDefaults line under "%".
  for (const char* list : {"winGroups", "virtGroups", "winAccounts", "virtAccounts"})
    EXPECT_EQ(lang.Text(std::string("access.") + list + ".%"), "SetDefaults\r\n") << list;
  EXPECT_EQ(lang.Text("access.hosts.ipRules.%"), "SetDefaults\r\n");
  EXPECT_EQ(lang.Text("access.%"), "SetDefaults\r\n");
  // A group entry's own parts: one connect rule through "Default", one listen rule.
  const Group& everyone = access.winGroups.GetAt(0);
  ASSERT_EQ(everyone.connectRules.ipRules.Count(), 1u);
  EXPECT_EQ(std::string(everyone.connectRules.ipRules.GetAt(0).instr.m_proxyProfile.c_str()), "Default");
  EXPECT_EQ(everyone.listenRules.Count(), 1u);
  // A standalone account starts with no connect or listen rules, unlike the default group entry.
  Account account;
  EXPECT_EQ(account.connectRules.ipRules.Count(), 0u);
  EXPECT_EQ(account.listenRules.Count(), 0u);
}

// Windows groups clash in sort order by priority alone, while a duplicate group by type, domain
// and name (case-folded) fails the content check. Virtual groups clash by name, folding only A-Z.
TEST_F(AccessLists, WindowsGroupsOrderAndClashes) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string error;  // of the last line; "" for none
  };
  const std::vector<Case> cases = {
      {"local at the default priority",
       {"access.winGroups.New.groupType local", "access.winGroups.New.group \"Admins\"", "access.winGroups.NewCommit"},
       kEqualOrder},
      {"second everyone", {"access.winGroups.New.priority 200", "access.winGroups.NewCommit"}, kUnexpected},
      {"Admins beside ADMINS",
       {"access.winGroups.New.priority 5", "access.winGroups.New.groupType local",
        "access.winGroups.New.group \"Admins\"", "access.winGroups.NewCommit", "access.winGroups.New.priority 6",
        "access.winGroups.New.groupType local", "access.winGroups.New.group \"ADMINS\"", "access.winGroups.NewCommit"},
       kUnexpected},
      {"CORP\\Admins beside LAB\\Admins",
       {"access.winGroups.New.priority 5", "access.winGroups.New.groupType domain",
        "access.winGroups.New.winDomain \"CORP\"", "access.winGroups.New.group \"Admins\"",
        "access.winGroups.NewCommit", "access.winGroups.New.priority 6", "access.winGroups.New.groupType domain",
        "access.winGroups.New.winDomain \"LAB\"", "access.winGroups.New.group \"Admins\"",
        "access.winGroups.NewCommit"},
       ""},
      {"corp\\admins beside CORP\\Admins",
       {"access.winGroups.New.priority 5", "access.winGroups.New.groupType domain",
        "access.winGroups.New.winDomain \"CORP\"", "access.winGroups.New.group \"Admins\"",
        "access.winGroups.NewCommit", "access.winGroups.New.priority 6", "access.winGroups.New.groupType domain",
        "access.winGroups.New.winDomain \"corp\"", "access.winGroups.New.group \"admins\"",
        "access.winGroups.NewCommit"},
       kUnexpected},
      {"local and domain of one name",
       {"access.winGroups.New.priority 5", "access.winGroups.New.groupType local",
        "access.winGroups.New.group \"Admins\"", "access.winGroups.NewCommit", "access.winGroups.New.priority 6",
        "access.winGroups.New.groupType domain", "access.winGroups.New.winDomain \"CORP\"",
        "access.winGroups.New.group \"Admins\"", "access.winGroups.NewCommit"},
       ""},
      {"Sales beside SALES (virtual)",
       {"access.virtGroups.New.group \"Sales\"", "access.virtGroups.NewCommit", "access.virtGroups.New.group \"SALES\"",
        "access.virtGroups.NewCommit"},
       kEqualOrder},
      {"virtual users in lower case",
       {"access.virtGroups.New.group \"virtual users\"", "access.virtGroups.NewCommit"},
       kEqualOrder},
      {"names differing outside A-Z",
       {"access.virtGroups.New.group \"\\x00c4\"", "access.virtGroups.NewCommit",
        "access.virtGroups.New.group \"\\x00e4\"", "access.virtGroups.NewCommit"},
       ""},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults, so only the everyone and "Virtual Users" entries exist
    // before its lines run.
    lang.Run("access.SetDefaults");
    const std::string error = Lines(c.lines);
    if (c.error.empty())
      EXPECT_EQ(error, "(no error)") << c.name;
    else
      EXPECT_TRUE(Ends(error, c.error)) << c.name << ": " << error;
  }
}

TEST_F(AccessLists, PrioritiesListInOrderAndMovesOnConflict) {
  // The extreme priorities 0 and 4294967295 are accepted like any other.
  for (const char* priority : {"200", "0", "4294967295"}) {
    ASSERT_EQ(Lines({std::string("access.winGroups.New.priority ") + priority, "access.winGroups.New.groupType local",
                     std::string("access.winGroups.New.group \"G") + priority + "\"", "access.winGroups.NewCommit"}),
              "(no error)");
  }
  // The default everyone entry at 100 is kept between the added entries in priority order.
  EXPECT_EQ(Priorities(), (std::vector<uint32_t>{0, 100, 200, 4294967295u}));
  // Entry 2 (priority 200) set to another entry's priority leaves the list for New.
  const std::string error = lang.RunError("access.winGroups.2.priority 100");
  EXPECT_NE(error.find("The entry with ID 2 conflicts in sort order with another entry"), std::string::npos) << error;
  EXPECT_EQ(Priorities(), (std::vector<uint32_t>{0, 100, 4294967295u}));
  // The conflicting entry becomes the pending New entry.
  EXPECT_EQ(lang.Text("access.winGroups.New"), "access.winGroups.2");
  // Corrected, it goes back with its id.
  EXPECT_EQ(Lines({"access.winGroups.New.priority 300", "access.winGroups.NewCommit"}), "(no error)");
  // Order after the commit: 0 (id 3), 100 (id 1), 300 (id 2), 4294967295 (id 4), so index 2 holds
  // id 2 again.
  EXPECT_EQ(root.access.winGroups.GetIdAt(2), 2u);
  // A local entry turned into a second everyone fails the content rule.
  const std::string content = lang.RunError("access.winGroups.2.groupType everyone");
  EXPECT_NE(content.find("has non-unique content after processing this instruction"), std::string::npos) << content;
}

TEST_F(AccessLists, GroupEntryRules) {
  Group win;
  win.groupType = 0;
  // Group type 0 shows as everyone; type 2 puts "..." where an empty domain would be; type 1 shows
  // the name alone; unknown types get a fixed text.
  EXPECT_EQ(Narrow(win.DisplayName()), "(Everyone)");
  win.groupType = 2;
  win.group = u"Admins";
  EXPECT_EQ(Narrow(win.DisplayName()), "...\\Admins");
  win.winDomain = u"CORP";
  EXPECT_EQ(Narrow(win.DisplayName()), "CORP\\Admins");
  win.groupType = 1;
  EXPECT_EQ(Narrow(win.DisplayName()), "Admins");
  win.groupType = 7;
  EXPECT_EQ(Narrow(win.DisplayName()), "(Unrecognized group type)");
  VirtGroup virt;
  EXPECT_EQ(Narrow(virt.DisplayName()), "Virtual Users");

  try {
    // Windows and virtual entries cannot be compared with each other, so mixing them throws.
    Group::CompareSortOrder(win, virt);
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_STREQ(e.what(), "Group::CompareSortOrder(): one of the supplied groups is virtual while the other is not");
  }
  Account winAccount;
  VirtAccount virtAccount;
  try {
    Account::CompareSortOrder(winAccount, virtAccount);
    ADD_FAILURE() << "no exception";
  } catch (const CryptoPP::InvalidArgument& e) {
    EXPECT_STREQ(e.what(),
                 "Account::CompareSortOrder(): one of the supplied accounts is virtual while the other is not");
  }

  // Cross-flag assignment throws and changes nothing.
  const Group before(win);
  virt.priority = 5;
  try {
    // Assigning through the base reference reaches the flag check, which throws before any member
    // is copied.
    static_cast<Group&>(win) = virt;
    ADD_FAILURE() << "no exception";
  } catch (const WException& e) {
    EXPECT_EQ(Narrow(e.WideText().Str()), "VirtualFlag: unable to copy from object with different virtual flag");
  }
  EXPECT_EQ(win.priority, before.priority);
  EXPECT_EQ(win.group, before.group);
  EXPECT_THROW(static_cast<Account&>(winAccount) = virtAccount, WException);
  // Copy construction takes the flag.
  const Group copy(virt);
  EXPECT_TRUE(copy.IsVirtual());

  // maxSessions 0 and 10000 are refused whatever limitSessions says.
  for (const char* limit : {"none", "sessionsWithProcesses", "all"}) {
    lang.Run(std::string("access.winGroups.1.limitSessions ") + limit);
    for (const char* value : {"0", "10000"}) {
      const std::string error = lang.RunError(std::string("access.winGroups.1.maxSessions ") + value);
      EXPECT_NE(error.find("The value must be between 1 and 9999."), std::string::npos) << limit << " " << error;
    }
  }
  // The refused values leave the default 2 in place.
  EXPECT_EQ(root.access.winGroups.GetAt(0).maxSessions, 2u);

  // One NoPermGroup at a time: the program's, built on first use.
  const NoPermGroup& noPerm = TheNoPermGroup();
  // The no-permission group takes the highest priority and refuses logins and SFTP.
  EXPECT_EQ(noPerm.priority, 4294967295u);
  EXPECT_EQ(noPerm.loginAllowed, 0);
  EXPECT_EQ(noPerm.logonType, 2);
  EXPECT_EQ(noPerm.publicKeyAuth, 1);
  EXPECT_EQ(noPerm.permitSftp, 0);
  EXPECT_EQ(&TheNoPermGroup(), &noPerm);
  // Building a second instance while the first exists throws.
  EXPECT_THROW(NoPermGroup second, Singleton<NoPermGroup>::AlreadyExists);
}

// Account clashes fold case in domain and name, but an account's virtual group must match an
// existing group name exactly, case included.
TEST_F(AccessLists, AccountsOrderAndVirtualGroupNames) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"domain and name up to case",
       {"access.winAccounts.New.winDomain \"CORP\"", "access.winAccounts.New.winAccount \"bob\"",
        "access.winAccounts.NewCommit", "access.winAccounts.New.winDomain \"corp\"",
        "access.winAccounts.New.winAccount \"BOB\"", "access.winAccounts.NewCommit"},
       kEqualOrder},
      {"one name in two domains",
       {"access.winAccounts.New.winDomain \"CORP\"", "access.winAccounts.New.winAccount \"bob\"",
        "access.winAccounts.NewCommit", "access.winAccounts.New.winAccount \"bob\"", "access.winAccounts.NewCommit"},
       ""},
      {"virtual account names up to case",
       {"access.virtAccounts.New.virtAccount \"ann\"", "access.virtAccounts.NewCommit",
        "access.virtAccounts.New.virtAccount \"ANN\"", "access.virtAccounts.NewCommit"},
       kEqualOrder},
      {"an existing virtual group", {"access.virtAccounts.New.group \"Virtual Users\""}, ""},
      {"a virtual group in another case",
       {"access.virtAccounts.New.group \"virtual users\""},
       "Value to be assigned does not match results of values query '$access.virtGroups.All.group' for member "
       "'group'"},
      {"an unknown virtual group",
       {"access.virtAccounts.New.group \"Nobody\""},
       "Value to be assigned does not match results of values query '$access.virtGroups.All.group' for member "
       "'group'"},
  };
  for (const Case& c : cases) {
    lang.Run("access.SetDefaults");
    // Several cases leave an uncommitted New account; NewClear drops it so the next case starts
    // from a blank entry.
    lang.Run("access.virtAccounts.NewClear");
    const std::string error = Lines(c.lines);
    if (c.error.empty())
      EXPECT_EQ(error, "(no error)") << c.name;
    else
      EXPECT_TRUE(Ends(error, c.error)) << c.name << ": " << error;
  }
  // After "one name in two domains": the empty domain first.
  lang.Run("access.SetDefaults");
  // The second entry sets only the name, so its domain is empty: each commit leaves a fresh New
  // entry.
  Lines({"access.winAccounts.New.winDomain \"CORP\"", "access.winAccounts.New.winAccount \"bob\"",
         "access.winAccounts.NewCommit", "access.winAccounts.New.winAccount \"bob\"", "access.winAccounts.NewCommit"});
  ASSERT_EQ(root.access.winAccounts.Count(), 2u);
  // The empty domain sorts before "CORP"; ids follow commit order, so CORP\bob is id 1 and the
  // second bob is id 2.
  EXPECT_EQ(Narrow(root.access.winAccounts.GetAt(0).winDomain), "");
  EXPECT_EQ(root.access.winAccounts.GetIdAt(0), 2u);
  EXPECT_EQ(lang.Text("access.winAccounts.Count"), "2");
}

// Shares clash when the drive letter and the remote folder match, with case folded in the drive;
// remote folders differing only in case are kept apart.
TEST_F(AccessLists, SharesOrderAndDrives) {
  const std::string base = "access.winGroups.1.shares.";
  auto add = [&](const std::string& drive, const std::string& dir) {
    Lines({base + "New.localDrive \"" + drive + "\"", base + "New.remoteDir \"" + dir + "\""});
    return lang.RunError(base + "NewCommit");
  };
  // The C++ literal is the language text \\\\srv\\share, which the language reads as \\srv\share.
  EXPECT_EQ(add("D:", "\\\\\\\\srv\\\\share"), "(no error)");
  // Raw fields for the forms the values query refuses.
  Share lower;
  lower.localDrive = u"d:";
  lower.remoteDir = u"\\\\srv\\share";
  // "d:" and "D:\" compare equal in sort order to the stored "D:" entry.
  EXPECT_EQ(Share::CompareSortOrder(root.access.winGroups.GetAt(0).shares.GetAt(0), lower), 0);
  lower.localDrive = u"D:\\";
  EXPECT_EQ(Share::CompareSortOrder(root.access.winGroups.GetAt(0).shares.GetAt(0), lower), 0);
  EXPECT_EQ(Share::DriveKey(u"D:"), 0x64);
  EXPECT_TRUE(Ends(add("D:", "\\\\\\\\srv\\\\share"), kEqualOrder));
  // The refused entry stays pending until NewClear drops it.
  lang.Run(base + "NewClear");
  EXPECT_EQ(add("D:", "\\\\\\\\srv\\\\Share"), "(no error)");
  // An empty drive is accepted and sorts before any letter.
  EXPECT_EQ(add("", "\\\\\\\\zzz"), "(no error)");
  const ShareList& shares = root.access.winGroups.GetAt(0).shares;
  ASSERT_EQ(shares.Count(), 3u);
  EXPECT_EQ(Narrow(shares.GetAt(0).localDrive), "");
  // "Share" sorts before "share", so the case-only difference gives two entries.
  EXPECT_EQ(Narrow(shares.GetAt(1).remoteDir), "\\\\srv\\Share");
  EXPECT_EQ(Narrow(shares.GetAt(2).remoteDir), "\\\\srv\\share");
  EXPECT_EQ(lang.Text(base + "Count"), "3");

  // The values query: "", "C:".."Z:" only, compared exactly.
  for (const char* drive : {"c:", "A:", "C", "C:\\\\"})
    EXPECT_NE(lang.RunError(base + "1.localDrive \"" + drive + "\"").find("does not match results of values query"),
              std::string::npos)
        << drive;
  EXPECT_EQ(lang.RunError(base + "New.localDrive \"C:\""), "(no error)");
  EXPECT_EQ(lang.RunError(base + "New.localDrive \"Z:\""), "(no error)");
  EXPECT_EQ(lang.RunError(base + "New.localDrive \"\""), "(no error)");
  ExpressionResult values;
  RootEvaluator evaluator(root);
  // Evaluating the query directly shows its full answer: one quoted value per CRLF-ended line, the
  // empty value first and then the 24 drives C: to Z:.
  evaluator.Evaluate(Share::DriveValuesQuery(), values, RootEvaluator::kValueContext);
  WString expected = u"\"\"\r\n";
  for (WCHAR letter = u'C'; letter <= u'Z'; ++letter) expected += WString(u"\"") + letter + u":\"\r\n";
  EXPECT_EQ(values.m_text, expected);
}

// Domain-order entries sort by priority; ids follow commit order, so "a" at 100 is id 2 and "corp"
// at 200 is id 3.
TEST_F(AccessLists, DomainOrder) {
  auto add = [&](const std::string& priority, const std::string& domain) {
    Lines({"domainOrder.New.priority " + priority, "domainOrder.New.domain \"" + domain + "\""});
    return lang.RunError("domainOrder.NewCommit");
  };
  EXPECT_EQ(add("300", "c"), "(no error)");
  EXPECT_EQ(add("100", "a"), "(no error)");
  EXPECT_EQ(add("200", "corp"), "(no error)");
  ASSERT_EQ(root.domainOrder.Count(), 3u);
  EXPECT_EQ(root.domainOrder.GetAt(0).priority, 100u);
  EXPECT_EQ(root.domainOrder.GetAt(1).priority, 200u);
  EXPECT_EQ(root.domainOrder.GetAt(2).priority, 300u);
  EXPECT_EQ(root.domainOrder.GetIdAt(0), 2u);
  // "CORP" duplicates "corp" once case is folded, so the content check refuses it despite its new
  // priority.
  EXPECT_TRUE(Ends(add("400", "CORP"), kUnexpected));
  lang.Run("domainOrder.NewClear");
  // Priority 200 is already taken by "corp", so the entry clashes in sort order.
  EXPECT_TRUE(Ends(add("200", "lab"), kEqualOrder));
  lang.Run("domainOrder.NewClear");
  // An entry's own domain in another case is accepted.
  EXPECT_EQ(lang.RunError("domainOrder.3.domain \"CORP\""), "(no error)");
  // Two default entries: both domains empty, refused by the content test.
  lang.Run("domainOrder.Clear");
  EXPECT_EQ(lang.RunError("domainOrder.NewCommit"), "(no error)");
  EXPECT_TRUE(Ends(lang.RunError("domainOrder.NewCommit"), kUnexpected));
}

TEST_F(AccessLists, DumpReplaysIntoAFreshSection) {
  ASSERT_EQ(Lines({"access.winGroups.New.priority 7", "access.winGroups.New.groupType domain",
                   "access.winGroups.New.winDomain \"CORP\"", "access.winGroups.New.group \"Admins\"",
                   "access.winGroups.New.shares.New.localDrive \"H:\"",
                   "access.winGroups.New.shares.New.remoteDir \"\\\\\\\\srv\\\\home\"",
                   "access.winGroups.New.shares.NewCommit", "access.winGroups.NewCommit",
                   "access.virtAccounts.New.virtAccount \"ann\"", "access.virtAccounts.New.group \"Virtual Users\"",
                   "access.virtAccounts.New.permitSftp no", "access.virtAccounts.NewCommit",
                   "domainOrder.New.domain \"CORP\"", "domainOrder.NewCommit"}),
            "(no error)");
  // "%" only: "*" also lists the empty name of the untouched "Virtual Users" entry, which
  // its non-empty rule refuses on replay.
  for (const char* query : {"%"}) {
    // Every nonblank dump line is replayed inside a "With access" block, with its leading
    // indentation stripped.
    const std::string dump = lang.Text(std::string("access.") + query);
    AccessTestRoot other;
    Driver replay(other);
    replay.Run("With access {");
    size_t at = 0;
    while (at < dump.size()) {
      const size_t end = dump.find("\r\n", at);
      const std::string line = dump.substr(at, end - at);
      const size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) {
        ASSERT_EQ(replay.RunError(line.substr(first)), "(no error)") << line;
      }
      // Skips the CRLF that ends the line.
      at = end + 2;
    }
    replay.Run("}");
    // The replayed section must dump the same text, line for line.
    EXPECT_EQ(replay.Text(std::string("access.") + query), dump) << query;
    // The default everyone group plus the replayed CORP\Admins group.
    EXPECT_EQ(other.access.winGroups.Count(), 2u);
    // The permitSftp setting of the virtual account survives the replay as the stored value 2.
    EXPECT_EQ(other.access.virtAccounts.GetAt(0).permitSftp, 2);
  }
}

TEST_F(AccessLists, DrivesOfOneLetterClashInTheList) {
  // Works on the list directly, with no language and no values query, so the raw drive forms can
  // be committed.
  ShareList shares;
  for (const char16_t* drive : {u"D:", u"d:", u"D:\\"}) {
    Share* share = shares.GetNew();
    ASSERT_NE(share, nullptr);
    share->localDrive = drive;
    share->remoteDir = u"\\\\srv\\share";
    const int status = shares.NewCommit();
    // Only the first form goes in; "d:" and "D:\" return status 1, an equal sort order.
    EXPECT_EQ(status, drive == WString(u"D:") ? 0 : 1) << Narrow(drive);
    // Clearing after every attempt keeps a refused entry from staying pending for the next one.
    shares.NewClear();
  }
  EXPECT_EQ(shares.Count(), 1u);
}

// Whether a name is required depends on other fields: the group type, useDefaultWinAccount or
// specifyGroup.
TEST_F(AccessLists, RequiredNamesOnlyWhileTheyApply) {
  struct Case {
    std::vector<std::string> lines;
    bool refused;  // the last line fails with the non-empty text
  };
  // Cases are not reset between each other, so each one sets the deciding field before the name.
  const std::vector<Case> cases = {
      {{"access.winGroups.1.groupType local", "access.winGroups.1.winDomain \"\""}, false},
      {{"access.winGroups.1.groupType local", "access.winGroups.1.group \"\""}, true},
      {{"access.winGroups.1.groupType everyone", "access.winGroups.1.group \"\""}, false},
      {{"access.winGroups.1.groupType domain", "access.winGroups.1.winDomain \"\""}, true},
      // The default group borrows no account until one is given: no rule wants one.
      {{"access.virtGroups.1.winAccount \"\""}, false},
      {{"access.virtGroups.1.group \"\""}, true},
      {{"access.virtAccounts.New.useDefaultWinAccount true", "access.virtAccounts.New.winAccount \"\""}, false},
      {{"access.virtAccounts.New.useDefaultWinAccount false", "access.virtAccounts.New.winAccount \"\""}, true},
      {{"access.winAccounts.New.winAccount \"\""}, true},
      {{"access.winAccounts.New.specifyGroup true", "access.winAccounts.New.groupType local",
        "access.winAccounts.New.group \"\""},
       true},
      {{"access.winAccounts.New.specifyGroup false", "access.winAccounts.New.groupType local",
        "access.winAccounts.New.group \"\""},
       false},
  };
  // Only the last line's error is checked, matched on the tail of its text.
  for (const Case& c : cases) {
    const std::string error = Lines(c.lines);
    if (c.refused)
      EXPECT_TRUE(Ends(error, "This field cannot be left empty")) << c.lines.back() << ": " << error;
    else
      EXPECT_EQ(error, "(no error)") << c.lines.back();
  }
}

// A blank at either end of a name is refused, one inside it is not.
TEST_F(AccessLists, NamesTakeNoBlankAtEitherEnd) {
  const struct {
    std::vector<std::string> lines;
    bool refused;
  } cases[] = {
      {{"access.virtGroups.1.group \"Virtual Users \""}, true},
      {{"access.virtGroups.1.group \"Remote Users\""}, false},
      {{"access.virtGroups.1.winAccount \" ops\""}, true},
      {{"access.virtGroups.1.winDomain \"CORP\t\""}, true},
      {{"access.virtGroups.1.shares.New.remoteDir \"//srv/data \""}, true},
      {{"access.winGroups.1.groupType local", "access.winGroups.1.group \" Staff\""}, true},
      {{"access.winGroups.1.groupType domain", "access.winGroups.1.winDomain \"corp \""}, true},
      {{"access.winAccounts.New.winDomain \"CORP \""}, true},
      {{"access.winAccounts.New.winAccount \"bob \""}, true},
      {{"access.winAccounts.New.winAccount \"bob smith\""}, false},
      {{"access.virtAccounts.New.virtAccount \"\\nbob\""}, true},
      {{"access.virtAccounts.New.useDefaultWinAccount false", "access.virtAccounts.New.winAccount \"ops \""}, true},
  };
  // Each case is matched on the tail of the last line's error text.
  for (const auto& c : cases) {
    const std::string error = Lines(c.lines);
    if (c.refused)
      EXPECT_TRUE(Ends(error, "A name cannot begin or end with a blank")) << c.lines.back() << ": " << error;
    else
      EXPECT_EQ(error, "(no error)") << c.lines.back();
  }
}

// A renamed virtual group takes its accounts along, a case-only rename too; a rename
// the list refuses takes none.
TEST_F(AccessLists, RenamedVirtualGroupTakesItsAccounts) {
  ASSERT_EQ(Lines({"access.virtGroups.New.group \"Other\"", "access.virtGroups.NewCommit",
                   "access.virtAccounts.New.virtAccount \"bob\"", "access.virtAccounts.New.group \"Virtual Users\"",
                   "access.virtAccounts.NewCommit", "access.virtAccounts.New.virtAccount \"eve\"",
                   "access.virtAccounts.New.group \"Other\"", "access.virtAccounts.NewCommit"}),
            "(no error)");
  const auto groups = [&] {
    std::string names;
    for (uint32_t i = 0; i < root.access.virtAccounts.Count(); ++i)
      names += Narrow(root.access.virtAccounts.GetAt(i).group) + ";";
    return names;
  };
  // The selector "(group eq ...)" picks the entry by its current name, so each rename is addressed
  // by the name the previous step set.
  EXPECT_EQ(Lines({"access.virtGroups.(group eq \"Virtual Users\").group \"VIRTUAL USERS\""}), "(no error)");
  EXPECT_EQ(groups(), "VIRTUAL USERS;Other;");
  EXPECT_EQ(Lines({"access.virtGroups.(group eq \"VIRTUAL USERS\").group \"Staff\""}), "(no error)");
  EXPECT_EQ(groups(), "Staff;Other;");
  // "other" clashes with "Other" once case is folded, so the rename fails.
  EXPECT_NE(Lines({"access.virtGroups.(group eq \"Staff\").group \"other\""}), "(no error)");
  // The failed rename leaves every account's group as it was.
  EXPECT_EQ(groups(), "Staff;Other;");
}

TEST_F(AccessLists, HelpAnswers) {
  for (const char* path :
       {"access.?", "access.winGroups.1.?", "access.virtGroups.1.?", "access.winGroups.1.shares.New.?",
        "access.virtAccounts.New.?", "access.winAccounts.New.?", "domainOrder.New.?",
        "access.winGroups.1.srvSideFwding.?", "access.winGroups.1.srvSideFwding.c2s.New.?",
        "access.winGroups.1.srvSideFwding.s2c.New.?", "access.winGroups.1.keys.?"}) {
    // Every "?" path must answer without error, for section members and New entries alike.
    const std::string help = lang.AskError(path);
    EXPECT_EQ(help, "(no error)") << path;
  }
  // The help text lists member names, such as localDrive for a share and priority for a group.
  const std::string shareHelp = lang.Text("access.winGroups.1.shares.New.?");
  EXPECT_NE(shareHelp.find("localDrive"), std::string::npos);
  const std::string groupHelp = lang.Text("access.winGroups.1.?");
  EXPECT_NE(groupHelp.find("priority"), std::string::npos);
}

}  // namespace access_lists_test
