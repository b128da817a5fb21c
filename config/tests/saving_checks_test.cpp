// The checks saving runs, for one list entry (what an entry dialog's OK refuses) and for
// the whole tree (what the settings window's OK refuses): the same checks and texts as
// saving itself; the language still takes such entries and only saving refuses them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "VoRarEzu/text/text_convert.h"
#include "config/store/config_store.h"
#include "testing/judges.h"
#include "testing/source_tree.h"
#include "testing/temp_dir.h"
#include "winplat/testing.h"

namespace saving_checks_test {

namespace {

// Converts wide text to UTF-8 through WideToUtf8, so that error and status texts can be compared
// with the narrow literals of the cases.
std::string Narrow(const WString& text) {
  Utf8Text out;
  WideToUtf8(text, out);
  return out.Str();
}

// Wraps a C literal as a NoCrtString, the type that the entries' string members such as profile
// names, hosts and DNS names are assigned from.
NoCrtString Nc(const char* text) { return NoCrtString(text); }

using List = SortedListEvaluatorBase;

// Each test gets its own FreshMachine, and the files it saves under C: appear below
// m_machine.Root() in drive_c. The existence checks on checked.bin and refused.bin rely on that
// directory starting empty.
class SavingChecks : public ::testing::Test {
 protected:
  // The list as the editor shows it: in the tree of `cfg`.
  static List& InTree(HalvernCfg& cfg, List& list) {
    // Gives the list an editor context naming `cfg`, so that its entry checks can look at the rest
    // of the tree. The group case that names an erased "Default" profile needs this. A group list
    // with no such context passes a pending group even with 0 sessions, as the end of
    // EntriesThatSavingTakesPass shows.
    list.SetEditorContext(nullptr, &cfg, CodePageText("list", kTextAll, GetACP()));
    return list;
  }
  // What saving the tree says: "(saved)" or the status text.
  std::string SaveText(ConfigStore& store) {
    // Saves to C:\checked.bin, which lands at drive_c/checked.bin under the machine root. On
    // failure it returns the store's status text, which is the same text that CheckForSaving on
    // the tree gives.
    return store.SaveToFile(CodePageText("C:\\checked.bin", kTextAll, GetACP())) ? "(saved)" : Narrow(store.Status());
  }

  // Holds the machine for the whole test, including the loaded store and the cfgshell runs.
  winplat::testing::FreshMachine m_machine;
};

// A group entry that the Windows groups take beside the default "everyone" entry.
void NamedGroup(Group& g) {
  // The name "staff" and priority 200 keep this entry apart in sort order from the default
  // "(Everyone)" entry, so that Added's NewCommit gives 0. The "two groups" case copies the other
  // entry's priority onto it to make the two collide.
  g.priority = 200;
  g.groupType = 1;
  g.group = u"staff";
}

// For each case, this builds a fresh store and spoils the list's pending entry. It then expects
// the entry check to refuse it with entryText, commits the entry anyway and expects saving and the
// tree check to refuse with savePrefix + entryText.
TEST_F(SavingChecks, AnEntryFailsWithTheTextSavingGives) {
  struct Case {
    const char* what;
    // Picks the list out of the case's own fresh tree, so that no change carries over to the next
    // case.
    std::function<List&(SettingsRoot&)> list;
    // Spoils the pending entry; it is then committed to show what saving says.
    std::function<void(Evaluator&, SettingsRoot&)> spoil;
    // The text that CheckEntryForSaving writes for the spoiled pending entry.
    const char* entryText;
    // Saving's text: the entry's, with the prefix of the section that holds the list.
    const char* savePrefix;
  };
  // An empty savePrefix means saving reports the entry's text unchanged. A section prefix makes,
  // for example, "invalid host accept rule data: [Error] IpRule::IsValid(): invalid significant
  // bits value".
  const std::vector<Case> cases = {
      {"binding port 0", [](SettingsRoot& r) -> List& { return r.server.bindings; },
       [](Evaluator& e, SettingsRoot&) { dynamic_cast<Binding&>(e).m_port = 0; }, "invalid server binding port", ""},
      {"hostless SOCKS5 profile", [](SettingsRoot& r) -> List& { return r.proxyProfiles; },
       [](Evaluator& e, SettingsRoot&) {
         // Names the profile and makes it SOCKS5 with an empty host, which ProxyProfile::IsValid
         // refuses.
         auto& p = dynamic_cast<ProxyProfile&>(e);
         p.m_profileName = Nc("nohost");
         p.m_proxyType = ProxyTypeEnumInfo::kSocks5;
         p.m_proxyHost = Nc("");
       },
       "invalid proxy profile: [Error] ProxyProfile::IsValid(): empty proxy host value", ""},
      {"profile without a name", [](SettingsRoot& r) -> List& { return r.proxyProfiles; },
       [](Evaluator& e, SettingsRoot&) { dynamic_cast<ProxyProfile&>(e).m_profileName = Nc(""); },
       "empty proxy profile name", ""},
      {"group DNS rule 2000..1000",
       [](SettingsRoot& r) -> List& { return r.access.winGroups.GetAt(0).connectRules.dnsNameRules; },
       [](Evaluator& e, SettingsRoot&) {
         // Sets portFrom 2000 above portTo 1000, which PortRangeRule::IsValid refuses once the
         // rule sits in a group's connect rules.
         auto& rule = dynamic_cast<DnsNameConnectRule&>(e);
         rule.dnsNameRule.m_dnsName = Nc("*.rev");
         rule.portRangeRule.m_portFrom = 2000;
         rule.portRangeRule.m_portTo = 1000;
       },
       "[Error] PortRangeRule::IsValid(): high limit is less than low limit", "invalid group connect rule data: "},
      {"host rule of 33 bits", [](SettingsRoot& r) -> List& { return r.access.hosts.ipRules; },
       [](Evaluator& e, SettingsRoot&) {
         auto& rule = dynamic_cast<IpAcceptRule&>(e);
         rule.ipRule.m_ip = 0x0A000000;
         rule.ipRule.m_sigBits = 33;
       },
       "[Error] IpRule::IsValid(): invalid significant bits value", "invalid host accept rule data: "},
      {"group of 0 sessions", [](SettingsRoot& r) -> List& { return r.access.winGroups; },
       [](Evaluator& e, SettingsRoot&) {
         // The group is first named and given a distinct priority, so that 0 sessions is the only
         // fault the check can report.
         NamedGroup(dynamic_cast<Group&>(e));
         dynamic_cast<Group&>(e).maxSessions = 0;
       },
       "invalid group max sessions data", ""},
      {"group naming a profile the tree no longer has", [](SettingsRoot& r) -> List& { return r.access.winGroups; },
       [](Evaluator& e, SettingsRoot& r) {
         // The new group is valid on its own, but the tree's "Default" profile is erased. The
         // default group's connect rules are cleared so that the only reference to "Default" left
         // is the new group's own IP rule. That is why the text names "staff" alone.
         NamedGroup(dynamic_cast<Group&>(e));
         EraseByName(r.proxyProfiles, Nc("Default"));
         r.access.winGroups.GetAt(0).connectRules.ipRules.Clear();
         r.access.winGroups.GetAt(0).connectRules.dnsNameRules.Clear();
       },
       "undefined proxy profiles referenced in group ip connect rule data: profile \"Default\" in Windows group "
       "\"staff\", Connect rules, IP rules",
       ""},
      {"virtual group without a name", [](SettingsRoot& r) -> List& { return r.access.virtGroups; },
       [](Evaluator& e, SettingsRoot&) { dynamic_cast<Group&>(e).group = u""; }, "empty virtual group name", ""},
      {"account without a Windows account", [](SettingsRoot& r) -> List& { return r.access.winAccounts; },
       [](Evaluator&, SettingsRoot&) {}, "empty windows account name", ""},
      {"virtual account without a group", [](SettingsRoot& r) -> List& { return r.access.virtAccounts; },
       [](Evaluator& e, SettingsRoot&) {
         // The account has a name but an empty group, so the fault reported is the empty group
         // name.
         auto& a = dynamic_cast<Account&>(e);
         a.virtAccount = u"v";
         a.group = u"";
       },
       "empty virtual account group name", ""},
  };
  // Every case starts over with its own store, so that a committed faulty entry never leaks into
  // the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigStore store(false);
    // The context is set before GetNewEvaluator, so that the pending entry is checked against this
    // store's tree.
    List& list = InTree(store, c.list(store.Root()));
    Evaluator* entry = list.GetNewEvaluator();
    ASSERT_NE(entry, nullptr);
    c.spoil(*entry, store.Root());
    WString error;
    // The refusal must come with the exact text that the entry dialog would show.
    EXPECT_FALSE(list.CheckEntryForSaving(*entry, error));
    EXPECT_EQ(Narrow(error), c.entryText);

    // The list still takes the spoiled entry (NewCommit gives 0); only saving and the tree check
    // refuse it.
    ASSERT_EQ(list.NewCommit(), 0);
    const std::string saved = std::string(c.savePrefix) + c.entryText;
    EXPECT_EQ(SaveText(store), saved);
    WString treeError;
    // The tree check must agree word for word with the text from SaveToFile.
    EXPECT_FALSE(store.Root().CheckForSaving(treeError));
    EXPECT_EQ(Narrow(treeError), saved);
  }
}

// Every entry of the default tree passes its list's check without writing `error`, the whole tree
// passes, and the file is saved.
TEST_F(SavingChecks, EntriesThatSavingTakesPass) {
  ConfigStore store(false);
  SettingsRoot& r = store.Root();
  const std::vector<std::pair<const char*, List*>> lists = {
      {"bindings", &r.server.bindings},
      {"proxy profiles", &r.proxyProfiles},
      {"Windows groups", &r.access.winGroups},
      {"virtual groups", &r.access.virtGroups},
      {"host IP rules", &r.access.hosts.ipRules},
      {"group IP rules", &r.access.winGroups.GetAt(0).connectRules.ipRules}};
  for (const auto& [what, list] : lists) {
    SCOPED_TRACE(what);
    InTree(store, *list);
    // Primed with "untouched", so that a passing check that still wrote a text would be caught.
    WString error = u"untouched";
    for (uint32_t i = 0; i < list->EntryCount(); ++i) EXPECT_TRUE(list->CheckEntryForSaving(list->EntryAt(i), error));
    EXPECT_EQ(Narrow(error), "untouched");
  }
  WString error;
  // The whole default tree must pass, and saving must then write C:\checked.bin.
  EXPECT_TRUE(r.CheckForSaving(error));
  EXPECT_EQ(SaveText(store), "(saved)");

  // A group list outside a settings tree has no profiles to check against.
  WinGroupsList alone;
  // This list has no editor context, so its pending group is checked without a tree.
  Group* pending = alone.GetNew();
  ASSERT_NE(pending, nullptr);
  pending->maxSessions = 0;
  // With no tree around it, 0 sessions passes here, although the same value is refused in the
  // first test.
  EXPECT_TRUE(alone.CheckEntryForSaving(*pending, error));
}

// An entry put into a list as it is, without the language.
template <class Entry>
Entry& Added(SortedListEvaluator<Entry>& list, const std::function<void(Entry&)>& fill) {
  // Puts the entry in directly and expects NewCommit to give 0. This is how the cases build trees
  // that only saving refuses.
  Entry* entry = list.GetNew();
  fill(*entry);
  EXPECT_EQ(list.NewCommit(), 0);
  return *entry;
}

void AllKexOff(SettingsRoot& r) {
  KexAlgorithms& k = r.algs.kex;
  // Turns off all five switches, then runs the after-change hook so that the derived state follows
  // the switches, as an instruction would.
  k.dhG1Sha1 = k.dhG14Sha1 = k.dhGexSha1 = k.gssG1Sha1Krb5 = k.gssGexSha1Krb5 = 0;
  k.OnMembersChanged();
}

void VirtualAccountOf(SettingsRoot& r, const char16_t* group) {
  // Adds the virtual account "bob" in `group`. Adding it does not check that the group exists.
  Added<VirtAccount>(r.access.virtAccounts, [&](VirtAccount& a) {
    a.virtAccount = u"bob";
    a.group = group;
  });
}

// Saving refuses what the codec alone would refuse, what would not load again as it was
// saved, and what only saving checks; the same text for the whole tree as for the file.
TEST_F(SavingChecks, TheWholeTreeHasRulesOfItsLists) {
  // A null text means saving takes the tree, writes the file and that file loads again.
  const struct {
    const char* what;
    std::function<void(SettingsRoot&)> change;
    const char* text;
  } cases[] = {
      {"no binding", [](SettingsRoot& r) { r.server.bindings.Clear(); },
       "no bindings configured for the server to accept connections"},
      {"no host rule",
       [](SettingsRoot& r) {
         r.access.hosts.ipRules.Clear();
         r.access.hosts.dnsNameRules.Clear();
       },
       "at least one rule should be present in the access control host list"},
      {"no Windows group", [](SettingsRoot& r) { r.access.winGroups.Clear(); },
       "Error encoding groups: there must be at least one Windows group entry"},
      {"no key exchange method", AllKexOff, "at least one key exchange method must be enabled"},
      {"only a Kerberos key exchange method",
       [](SettingsRoot& r) {
         // Only gssGexSha1Krb5 stays on; saving takes it, so one Kerberos method is enough.
         AllKexOff(r);
         r.algs.kex.gssGexSha1Krb5 = 1;
         r.algs.kex.OnMembersChanged();
       },
       nullptr},
      // The switches as a writer left them that ran no after-change hook: the tree as it
      // is saved has no method.
      {"encryption switches off, the name list not rebuilt",
       [](SettingsRoot& r) {
         // The eight switches are zeroed without OnMembersChanged, and saving still refuses the
         // tree with no encryption method.
         EncryptionAlgorithms& e = r.algs.encr;
         e.aes256Cbc = e.twofish256Cbc = e.aes128Cbc = e.twofish128Cbc = e.blowfishCbc = e.tripleDesCbc = e.arcfour =
             e.cast128Cbc = 0;
       },
       "at least one encryption method must be enabled"},
      {"a virtual account of a group that is gone", [](SettingsRoot& r) { VirtualAccountOf(r, u"Staff"); },
       "undefined virtual group referenced in virtual account data: group \"Staff\" in virtual account \"bob\""},
      {"a virtual account of its group in other letter case",
       [](SettingsRoot& r) { VirtualAccountOf(r, u"VIRTUAL users"); }, nullptr},
      {"a share without a remote directory",
       [](SettingsRoot& r) {
         // The share has a local drive "X:" but no remote directory. The text names the holding
         // group, "(Everyone)".
         Added<Share>(r.access.winGroups.GetAt(0).shares, [](Share& s) { s.localDrive = u"X:"; });
       },
       "empty share remote directory in Windows group \"(Everyone)\""},
      {"two groups the stream cannot hold apart",
       [](SettingsRoot& r) {
         // After the add, entry 1 gets entry 0's priority, so the two compare equal in sort order.
         // The text gives the list's member path, access.winGroups.
         Added<Group>(r.access.winGroups, NamedGroup);
         r.access.winGroups.GetAt(1).priority = r.access.winGroups.GetAt(0).priority;
       },
       "access.winGroups: The new entry would be equal in sort order to another already in the list"},
      {"over the stream's limit",
       [](SettingsRoot& r) { r.server.ext.sftpPlugins = WString(HalvernCfg::kSettingsBufferSize / 2, u'p'); },
       "Encoded settings length exceeds buffer size"},
      // Written by a road that ran no rule between the members: it would load back masked.
      {"a host rule with address bits beyond its mask",
       [](SettingsRoot& r) {
         IpRule& rule = r.access.hosts.ipRules.GetAt(0).ipRule;
         rule.m_ip = 0x0A010203;
         rule.m_sigBits = 8;
       },
       "Member 'access.hosts.ipRules.1.ipRule.ip': The address 10.1.2.3 has bits set beyond its 8 significant bits. "
       "Did you mean 10.0.0.0/8?"},
      {"an accept rule of a listen rule with address bits beyond its mask",
       [](SettingsRoot& r) {
         r.access.winGroups.GetAt(0).listenRules.GetAt(0).instr.acceptRules.ipRules.GetAt(0).ipRule.m_ip = 1;
       },
       "Member 'access.winGroups.1.listenRules.1.instr.acceptRules.ipRules.1.ipRule.ip': The address 0.0.0.1 has bits "
       "set beyond its 0 significant bits. Did you mean 0.0.0.0/0?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigStore store(false);
    c.change(store.Root());
    WString error;
    // CheckForSaving returns true exactly when the case has no text, and on success it leaves
    // `error` empty.
    EXPECT_EQ(store.Root().CheckForSaving(error), c.text == nullptr);
    EXPECT_EQ(Narrow(error), c.text ? c.text : "");
    EXPECT_EQ(SaveText(store), c.text ? c.text : "(saved)");
    // Only an accepted tree leaves a file on the C: drive; a refused save writes nothing.
    EXPECT_EQ(access((m_machine.Root() + "/drive_c/checked.bin").c_str(), F_OK) == 0, c.text == nullptr);
    if (c.text == nullptr) {
      ConfigStore loaded(false);
      EXPECT_TRUE(loaded.LoadFromFile(CodePageText("C:\\checked.bin", kTextAll, GetACP()))) << Narrow(loaded.Status());
      // The file is removed after the reload, so that the next case's existence check starts
      // without it.
      unlink((m_machine.Root() + "/drive_c/checked.bin").c_str());
    }
  }
}

// Older settings without a key exchange method, with a virtual account of a group that
// is gone or a share without a remote directory still load; only saving refuses them.
TEST_F(SavingChecks, LoadingKeepsTakingWhatSavingRefuses) {
  // Builds one tree with three faults that saving refuses, encodes it to a stream, decodes that
  // stream into a second store and checks what survives.
  ConfigStore store(false);
  SettingsRoot& r = store.Root();
  AllKexOff(r);
  VirtualAccountOf(r, u"Staff");
  Added<Share>(r.access.winGroups.GetAt(0).shares, [](Share& s) { s.localDrive = u"X:"; });
  std::string stream;
  {
    // The sink lives in its own scope, so it is finished before the stream is read.
    CryptoPP::StringSink sink(stream);
    ASSERT_TRUE(store.Encode(sink)) << Narrow(store.Status());
  }
  ConfigStore loaded(false);
  CryptoPP::ByteQueue queue;
  queue.Put(reinterpret_cast<const CryptoPP::byte*>(stream.data()), stream.size());
  ASSERT_TRUE(loaded.Decode(queue)) << Narrow(loaded.Status());
  // The virtual account of the missing group "Staff" survives decoding.
  EXPECT_EQ(loaded.Root().access.virtAccounts.Count(), 1u);
  // Only the key exchange text is reported, so the key exchange check comes before the virtual
  // account and share checks.
  EXPECT_EQ(SaveText(loaded), "at least one key exchange method must be enabled");
}

// cfgshell takes each of these as before; only `save` refuses them, writing nothing.
TEST_F(SavingChecks, TheLanguageTakesWhatSavingRefuses) {
  // The connect DNS rules of the first Windows group; paths in the language count from 1.
  const std::string groupDns = "access.winGroups.1.connectRules.dnsNameRules.";
  const struct {
    const char* what;
    std::string script;
    const char* refusal;
  } cases[] = {
      {"hostless SOCKS5 profile",
       "proxyProfiles.New.profileName \"nohost\"\nproxyProfiles.New.proxyType SOCKS5\nproxyProfiles.NewCommit\n",
       "invalid proxy profile: [Error] ProxyProfile::IsValid(): empty proxy host value"},
      {"DNS rule 2000..1000 in a group",
       groupDns + "New.dnsNameRule.dnsName \"*.rev\"\n" + groupDns + "New.portRangeRule.portFrom 2000\n" + groupDns +
           "New.portRangeRule.portTo 1000\n" + groupDns + "NewCommit\n",
       "invalid group connect rule data: [Error] PortRangeRule::IsValid(): high limit is less than low limit"},
      {"the only binding erased", "server.bindings.Erase 1\n",
       "no bindings configured for the server to accept connections"},
      {"the only Windows group erased", "access.winGroups.Erase 1\n",
       "Error encoding groups: there must be at least one Windows group entry"},
      {"every encryption method off",
       "algs.encr.aes256-cbc false\nalgs.encr.twofish256-cbc false\nalgs.encr.aes128-cbc false\n"
       "algs.encr.twofish128-cbc false\nalgs.encr.blowfish-cbc false\nalgs.encr.3des-cbc false\n"
       "algs.encr.arcfour false\nalgs.encr.cast128-cbc false\n",
       "at least one encryption method must be enabled"},
      {"every key exchange method off",
       "algs.kex.dhG1Sha1 false\nalgs.kex.dhG14Sha1 false\nalgs.kex.dhGexSha1 false\nalgs.kex.gssG1Sha1Krb5 false\n"
       "algs.kex.gssGexSha1Krb5 false\n",
       "at least one key exchange method must be enabled"},
      {"the virtual group of a virtual account erased",
       "access.virtAccounts.New.virtAccount \"bob\"\naccess.virtAccounts.New.group \"Virtual Users\"\n"
       "access.virtAccounts.NewCommit\naccess.virtGroups.Erase 1\n",
       "undefined virtual group referenced in virtual account data: group \"Virtual Users\" in virtual account "
       "\"bob\""},
      {"the proxy profile of a rule renamed", "proxyProfiles.1.profileName \"Corp\"\n",
       "undefined proxy profiles referenced in group ip connect rule data: profile \"Default\" in Windows group "
       "\"(Everyone)\", Connect rules, IP rules"},
      {"a share without a remote directory",
       "access.winGroups.1.shares.New.localDrive \"X:\"\naccess.winGroups.1.shares.NewCommit\n",
       "empty share remote directory in Windows group \"(Everyone)\""},
  };
  // Each case runs the built cfgshell with the script fed on standard input.
  const std::string shell = qtest::BuildFile("config/cfgshell");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = m_machine.Root() + "/script.txt";
    // The temporary stream is closed at the end of this statement, before cfgshell reads the file.
    // The trailing save line is the only step that may refuse.
    std::ofstream(input) << c.script << "save C:\\refused.bin\n";
    // The whole output must be the refusal and a newline: every earlier instruction of the script
    // is taken silently.
    EXPECT_EQ(winplat::testing::RunCommand(qtest::Quote(shell) + " < " + qtest::Quote(input)),
              std::string(c.refusal) + "\n");
    // After a refused save, no refused.bin may appear on the C: drive.
    EXPECT_NE(access((m_machine.Root() + "/drive_c/refused.bin").c_str(), F_OK), 0);
  }
}

// Saving through the host drive replaces only a file: a pipe or a device node in the
// file's place stays, with nothing left beside it.
TEST_F(SavingChecks, SavingReplacesOnlyAFile) {
  qtest::TempDir dir{"save"};
  // A named pipe sits where a file would be saved.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
  // Held open at both ends, so that no open of the pipe waits.
  const int peer = open(dir.File("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(peer, 0);
  std::vector<std::string> names = {"fifo", "file"};
  // Making a character device needs privilege, so "device" is checked only when mknod succeeds.
  if (mknod(dir.File("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("device");
  dir.Write("file", "old");
  ConfigStore store(false);
  for (const std::string& name : names) {
    struct stat before, after;
    ASSERT_EQ(lstat(dir.File(name).c_str(), &before), 0);
    // Saving succeeds only where a regular file stood; for the pipe and the device it fails, and
    // the status is printed.
    EXPECT_EQ(store.SaveToFile(CodePageText(dir.AnsiFile(name).c_str(), kTextAll, GetACP())), S_ISREG(before.st_mode))
        << name << ": " << Narrow(store.Status());
    ASSERT_EQ(lstat(dir.File(name).c_str(), &after), 0);
    // The file type of each name stays the same, so a pipe or a device is never replaced by a
    // file.
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << name;
  }
  // The peer descriptor is closed only after every save, so none of the saves waits on the pipe.
  close(peer);
  std::vector<std::string> left;
  // The directory must hold exactly the original names, so no temporary file is left beside them
  // after a save that failed or succeeded.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(left, names);
}

}  // namespace

}  // namespace saving_checks_test
