// The rule and profile lists: orders, duplicates, default entries, entry forms, list
// assignment with its status rules, name lookups and the ProxyType enumeration.
#include <gtest/gtest.h>

#include "config/rules/accept_rule_section.h"
#include "config/rules/connect_rule_section.h"
#include "config/rules/listen_rules.h"
#include "config/rules/proxy_profile_list.h"
#include "rule_test_support.h"

namespace rule_lists_test {

using namespace ruletest;
using Strings = std::vector<std::string>;

namespace {

// Builds a heap rule from an address, significant-bit count and port range; the tests pass it
// straight to Insert, which frees it if the list refuses it.
IpConnectRule* IpConnect(uint32_t ip, BYTE bits, uint32_t from, uint32_t to) {
  auto* rule = new IpConnectRule();
  rule->ipRule.m_ip = ip;
  rule->ipRule.m_sigBits = bits;
  rule->portRangeRule.m_portFrom = from;
  rule->portRangeRule.m_portTo = to;
  return rule;
}

// Inserts under a fresh id; the insert status (the list owns the rule only on 0).
template <class T>
int Insert(EntryList<T>& list, T* entry) {
  // Starts at -1 so that a call which never writes the status still counts as a refusal and the
  // entry is freed.
  int status = -1;
  list.InsertNew(status, entry);
  // Status 1 (equal in order to an existing entry) lands here, so refused rules are released by
  // the test rather than leaked.
  if (status != 0) delete entry;
  return status;
}

// Maps each entry through key in list order, so comparing the result with an expected vector
// checks content and order at once.
template <class T, class Key>
std::vector<std::string> Keys(const EntryList<T>& list, Key key) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < list.Count(); ++i) out.push_back(key(list.GetAt(i)));
  return out;
}

// Prints only the top octet of the address. For example, 0xC0A80100 with 24 bits and ports 1-65535
// gives "192/24:1-65535", so addresses that differ below the top octet print alike.
std::string IpPorts(const IpConnectRule& r) {
  return std::to_string(r.ipRule.m_ip >> 24) + "/" + std::to_string(r.ipRule.m_sigBits) + ":" +
         std::to_string(r.portRangeRule.m_portFrom) + "-" + std::to_string(r.portRangeRule.m_portTo);
}

// Collects ids in stored (sorted) order, which differs from the order in which the ids were handed
// out.
std::vector<uint32_t> Ids(const EntryList<ProxyProfile>& list) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < list.Count(); ++i) ids.push_back(list.GetIdAt(i));
  return ids;
}

// Heap profile with only the name set; every other field keeps the constructor's value.
ProxyProfile* Profile(const char* name) {
  auto* profile = new ProxyProfile();
  profile->m_profileName.Assign(name);
  return profile;
}

// The fields that follow the name in a profile record; HexString(name) + kProfileTail forms one
// whole profile record.
const std::string kProfileTail = "00 00000000 00000438 00 00000000 00000000";

}  // namespace

// Six distinct rules go in, three that equal existing ones are refused, and the final order is
// checked.
TEST(RuleListOrder, IpConnectRules) {
  RuleList<IpConnectRule> list;
  // The list starts empty here, so each of these six inserts gets status 0.
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0, 0, 1, 65535)), 0);
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0x0A000000, 8, 1000, 2000)), 0);
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0xC0A80100, 24, 1, 65535)), 0);
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0x0A000000, 8, 1000, 1500)), 0);
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0x0A000000, 8, 22, 22)), 0);
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0, 0, 22, 22)), 0);
  // Equal in order: same masked address and ports, whatever the bit counts.
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0x0A010203, 8, 22, 22)), 1);
  // 16 bits instead of 8 still equals the stored 10/8:1000-1500 rule, so the insert is refused.
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0x0A000000, 16, 1000, 1500)), 1);
  EXPECT_EQ(Insert<IpConnectRule>(list, IpConnect(0x01020304, 0, 1, 65535)), 1);
  // More significant bits sort first (24, 8, 0), then the lower port start, then the lower port
  // end; for example 10/8:22-22 comes before 10/8:1000-1500, which comes before 10/8:1000-2000.
  EXPECT_EQ(Keys(list, IpPorts),
            (Strings{"192/24:1-65535", "10/8:22-22", "10/8:1000-1500", "10/8:1000-2000", "0/0:1-65535", "0/0:22-22"}));
}

// Checks DNS-name ordering for accept and connect rules, and byte-wise name ordering for profiles.
TEST(RuleListOrder, DnsNameRulesAndProfiles) {
  RuleList<DnsNameAcceptRule> accept;
  RuleList<DnsNameConnectRule> connect;
  // The six names differ byte for byte, including the wildcard, the case variant and the empty
  // name, so every insert succeeds in both lists.
  for (const char* name : {"*", "x.y", "w.x.y", "*.x.y", "X.y", ""}) {
    auto* a = new DnsNameAcceptRule();
    a->dnsNameRule.m_dnsName.Assign(name);
    EXPECT_EQ(Insert(accept, a), 0) << name;
    auto* c = new DnsNameConnectRule();
    c->dnsNameRule.m_dnsName.Assign(name);
    EXPECT_EQ(Insert(connect, c), 0) << name;
  }
  auto* again = new DnsNameAcceptRule();
  again->dnsNameRule.m_dnsName.Assign("x.y");
  // An accept rule is keyed on its name alone, so a second "x.y" is refused.
  EXPECT_EQ(Insert(accept, again), 1);
  auto* narrow = new DnsNameConnectRule();
  narrow->dnsNameRule.m_dnsName.Assign("x.y");
  narrow->portRangeRule.m_portFrom = narrow->portRangeRule.m_portTo = 22;
  // Connect rules also order on the port range, so "x.y" from port 22 is distinct from the stored
  // "x.y" from port 1.
  EXPECT_EQ(Insert(connect, narrow), 0);
  // Names with more labels sort first, "*." before the plain name, and "X.y" is distinct from
  // "x.y", so the comparison is case-sensitive.
  const Strings names = {"w.x.y", "*.x.y", "x.y", "X.y", "*", ""};
  EXPECT_EQ(Keys(accept, [](const DnsNameAcceptRule& r) { return std::string(r.dnsNameRule.m_dnsName.c_str()); }),
            names);
  EXPECT_EQ(Keys(connect,
                 [](const DnsNameConnectRule& r) {
                   // Appending the port start tells the two "x.y" rules apart; a rule whose port
                   // is left unset shows 1 here.
                   return std::string(r.dnsNameRule.m_dnsName.c_str()) + ":" +
                          std::to_string(r.portRangeRule.m_portFrom);
                 }),
            (Strings{"w.x.y:1", "*.x.y:1", "x.y:1", "x.y:22", "X.y:1", "*:1", ":1"}));

  // The list already holds its own "Default" entry, so inserting "Default" below is refused while
  // "default" and "Proxy" are accepted.
  RuleList<ProxyProfile> profiles;
  for (const char* name : {"Proxy2", "default", "proxy", "Default", "Proxy", ""})
    EXPECT_EQ(Insert(profiles, Profile(name)), 0);
  EXPECT_EQ(Insert(profiles, Profile("Default")), 1);
  // Sorted by bytes as in ASCII: the empty name first, then the upper-case names, then the
  // lower-case ones.
  EXPECT_EQ(Keys(profiles, [](const ProxyProfile& p) { return std::string(p.m_profileName.c_str()); }),
            (Strings{"", "Default", "Proxy", "Proxy2", "default", "proxy"}));
}

TEST(RuleListDecode, DuplicatesAreDroppedAndUseUpTheirIds) {
  ProxyProfileList profiles;
  // Count word 3, then three profile records, the second a byte copy of the first.
  const std::string record = "00000003" + HexString("Default") + kProfileTail + HexString("Default") + kProfileTail +
                             HexString("Lab") + kProfileTail;
  const DecodeOutcome out = DecodeHex(profiles, record);
  // Every byte is consumed even though one record is dropped, so a duplicate is a warning, not a
  // read failure.
  EXPECT_EQ(out.read, UnhexBytes(record).size());
  EXPECT_EQ(out.warnings, Strings{"RuleList::Decode() - dropping decoded record - is equal in order to a previously "
                                  "decoded record"});
  EXPECT_TRUE(out.errors.empty());
  // Ids 1 and 3: the dropped duplicate still took id 2.
  EXPECT_EQ(Ids(profiles), (std::vector<uint32_t>{1, 3}));

  // Hosts 10.1.0.0/16 and 10.0.0.0/8 stay in that order; 10.0.0.0/16 equals the second.
  DefaultAcceptRules hosts;
  const DecodeOutcome hostsOut =
      DecodeHex(hosts, "00000003 0a010000 10 00000000 01 0a000000 08 00000000 01 0a000000 10 00000000 00 00000000");
  EXPECT_EQ(hostsOut.warnings.size(), 1u);
  // The third record equals the second in order and is dropped, leaving two entries.
  ASSERT_EQ(hosts.ipRules.Count(), 2u);
  EXPECT_EQ(hosts.ipRules.GetAt(0).ipRule.m_ip, 0x0A010000u);
  // The second kept entry is id 2; the id given to the dropped third record is gone.
  EXPECT_EQ(hosts.ipRules.GetIdAt(1), 2u);

  // Decoded in the order any-address then 10.0.0.0/8, stored the other way round.
  AccountConnectRules connect;
  DecodeHex(connect,
            "00000002 00000000 00 00000001 0000ffff 00000000 00 00000000 00000000 00000000"
            "0a000000 08 00000016 00000016 00000000 00 00000000 00000000 00000000 00000000");
  // Stored by sort order, so the narrower 10/8 rule precedes the any-address rule although it was
  // decoded second.
  EXPECT_EQ(Keys(connect.ipRules, IpPorts), (Strings{"10/8:22-22", "0/0:1-65535"}));

  // An empty record empties the list and its pending entry.
  profiles.GetNew();
  // Only the 4-byte count word is read when the count is 0.
  EXPECT_EQ(DecodeHex(profiles, "00000000").read, 4u);
  EXPECT_EQ(profiles.Count(), 0u);
  // Id 1 is handed out again, so the empty decode also reset the id counter.
  EXPECT_EQ(profiles.GetNewId(), 1u);
}

// Checks the default entries each list starts with and the entry type used for new, decoded and
// copied entries.
TEST(RuleListDefaults, DefaultEntriesAndForms) {
  GroupConnectRules group;
  AccountConnectRules account;
  DefaultAcceptRules hosts;
  GroupListenRules groupListen;
  AccountListenRules accountListen;
  ProxyProfileList profiles;

  // A group connect list starts with one rule, id 1, allowing any address on ports 1-65535 through
  // "Default".
  ASSERT_EQ(group.ipRules.Count(), 1u);
  EXPECT_EQ(group.ipRules.GetIdAt(0), 1u);
  EXPECT_EQ(IpPorts(group.ipRules.GetAt(0)), "0/0:1-65535");
  EXPECT_EQ(group.ipRules.GetAt(0).instr.m_allowConnect, 1);
  EXPECT_STREQ(group.ipRules.GetAt(0).instr.m_proxyProfile.c_str(), "Default");
  EXPECT_TRUE(group.ipRules.IsDefault());
  EXPECT_EQ(group.dnsNameRules.Count(), 0u);
  // Account lists start with no entries at all.
  EXPECT_EQ(account.ipRules.Count() + account.dnsNameRules.Count() + accountListen.Count(), 0u);
  ASSERT_EQ(hosts.ipRules.Count(), 1u);
  EXPECT_EQ(hosts.ipRules.GetAt(0).instr.allowConnect, 1);
  ASSERT_EQ(groupListen.Count(), 1u);
  const ListenRule& listen = groupListen.GetAt(0);
  // The default listen rule starts at port 0, whereas connect rules start at 1.
  EXPECT_EQ(listen.portRangeRule.m_portFrom, 0u);
  EXPECT_EQ(listen.instr.allowListen, 1);
  // The accept rules nested inside a listen rule carry their own default entry with its own id 1.
  ASSERT_EQ(listen.instr.acceptRules.ipRules.Count(), 1u);
  EXPECT_EQ(listen.instr.acceptRules.ipRules.GetIdAt(0), 1u);
  ASSERT_EQ(profiles.Count(), 1u);
  EXPECT_STREQ(profiles.GetAt(0).m_profileName.c_str(), "Default");
  EXPECT_TRUE(profiles.GetAt(0).IsDefault());
  // A bare profile has an empty name; only a list's default entry is named "Default".
  EXPECT_STREQ(ProxyProfile().m_profileName.c_str(), "");

  // New entries: allowed in a group's IP list only; "Default" in every connect list.
  EXPECT_EQ(group.ipRules.GetNew()->instr.m_allowConnect, 1);
  // A new account rule does not allow connecting, but still names "Default".
  EXPECT_EQ(account.ipRules.GetNew()->instr.m_allowConnect, 0);
  EXPECT_STREQ(account.ipRules.GetNew()->instr.m_proxyProfile.c_str(), "Default");
  EXPECT_STREQ(group.dnsNameRules.GetNew()->instr.m_proxyProfile.c_str(), "Default");
  EXPECT_EQ(accountListen.GetNew()->instr.allowListen, 0);
  EXPECT_EQ(accountListen.GetNew()->portRangeRule.m_portFrom, 0u);
  // The unchanged new rule equals the default rule in order.
  EXPECT_EQ(group.ipRules.NewCommit(), 1);

  // SetDefaults after ids up to 7: one entry, id 1.
  for (uint32_t port = 2; port <= 7; ++port) {
    // Each distinct port start makes a rule that is not equal to any stored one, so these commits
    // take ids 2 to 7.
    group.ipRules.GetNew()->portRangeRule.m_portFrom = port;
    group.ipRules.NewCommit();
  }
  EXPECT_EQ(group.ipRules.HighestId(), 7u);
  // Drops every entry and puts back the single default entry, restarting its id at 1 despite ids
  // up to 7 having been used.
  group.ipRules.SetDefaults(false);
  ASSERT_EQ(group.ipRules.Count(), 1u);
  EXPECT_EQ(group.ipRules.GetIdAt(0), 1u);

  // Decoded entries and clones take the destination's form.
  AccountListenRules plain;
  // A plain ListenRule, not the entry type, so the assignment below shows that the destination
  // converts it.
  Insert<ListenRule>(plain, new ListenRule());
  // Assigning through the account base still builds the group list's entry type for every copied
  // rule.
  static_cast<AccountListenRules&>(groupListen) = plain;
  ASSERT_EQ(groupListen.Count(), 1u);
  EXPECT_NE(dynamic_cast<const ListenRuleEntry*>(&groupListen.GetAt(0)), nullptr);
  // The nested accept list also uses the entry factory, so the conversion reaches nested lists.
  EXPECT_EQ(groupListen.GetAt(0).instr.acceptRules.ipRules.GetFactory(), &IpAcceptRuleEntry::Create);
  EXPECT_EQ(groupListen.GetAt(0).instr.allowListen, 0);  // the source's value, not the form's default
  // Commits the account's deny rule, encodes the account list and decodes it into the group list;
  // the decoded rule takes the group type but keeps allowConnect 0 from the record.
  account.ipRules.NewCommit();
  VectorSink sink;
  account.Encode(sink);
  // Decoding replaces the group's default entry, leaving one entry, not two.
  DecodeHex(group, Hex(sink.m_bytes));
  ASSERT_EQ(group.ipRules.Count(), 1u);
  EXPECT_NE(dynamic_cast<const GroupIpConnectRule*>(&group.ipRules.GetAt(0)), nullptr);
  EXPECT_EQ(group.ipRules.GetAt(0).instr.m_allowConnect, 0);
}

// Checks ids, order and status handling when whole lists are copied.
TEST(RuleListAssignment, IdsOrderAndStatus) {
  ProxyProfileList source;
  // "Default" already has id 1, so Lab, Corp and Zeta get 2, 3 and 4. Sorted they read Corp 3,
  // Default 1, Lab 2, Zeta 4, and index 3 is Zeta.
  for (const char* name : {"Lab", "Corp", "Zeta"}) Insert(source, Profile(name));
  source.EraseAt(3);  // "Zeta", id 4
  ASSERT_EQ(Ids(source), (std::vector<uint32_t>{3, 1, 2}));
  ASSERT_EQ(source.HighestId(), 4u);
  ProxyProfileList target;
  // The copy takes ids and order as they stand; its highest id is 3, but new ids continue after
  // the source's counter.
  target = source;
  EXPECT_EQ(Ids(target), Ids(source));
  EXPECT_EQ(target.HighestId(), 3u);
  EXPECT_EQ(target.GetNewId(), 4u);  // the source had given out 4 already
  EXPECT_NE(dynamic_cast<const ProxyProfileEntry*>(&target.GetAt(0)), nullptr);

  // Self-assignment leaves the entries and ids as they were.
  target = target;
  EXPECT_EQ(Ids(target), (std::vector<uint32_t>{3, 1, 2}));

  // A copy of an empty group list is empty; a copy of a full one has its ids.
  GroupListenRules emptyGroup;
  // Once cleared, the copy constructor gives an empty list instead of adding the default entry
  // again.
  emptyGroup.Clear();
  GroupListenRules copyOfEmpty(emptyGroup);
  EXPECT_EQ(copyOfEmpty.Count(), 0u);
  GroupConnectRules noIpRule;
  noIpRule.ipRules.Clear();
  GroupConnectRules copied(noIpRule);
  EXPECT_EQ(copied.ipRules.Count(), 0u);

  // The further lists are deep-copied.
  AccountListenRules withExtra;
  // A separate list appended as a further list; the copy below must hold its own list with the
  // same entries.
  auto* extra = new RuleList<ListenRule>();
  Insert<ListenRule>(*extra, new ListenRule());
  ASSERT_TRUE(withExtra.m_extraLists.Append(extra));
  AccountListenRules extraCopy(withExtra);
  ASSERT_EQ(extraCopy.m_extraLists.Count(), 1u);
  EXPECT_NE(&extraCopy.m_extraLists.At(0), extra);
  EXPECT_EQ(extraCopy.m_extraLists.At(0).Count(), 1u);

  // A section whose status is set stays as it was; the group form clears it first.
  AcceptRules failed;
  // A nonzero af_ marks the section as failed, so the assignment below copies nothing.
  failed.af_ = 77;
  DefaultAcceptRules hosts;
  failed = hosts;
  EXPECT_EQ(failed.af_, 77u);
  EXPECT_EQ(failed.ipRules.Count(), 0u);
  GroupConnectRules groupFailed;
  groupFailed.ipRules.Clear();
  // The group form clears this status and then copies, so the default rule arrives.
  groupFailed.af_ = 5;
  GroupConnectRules groupSource;
  groupFailed = groupSource;
  EXPECT_EQ(groupFailed.af_, 0u);
  EXPECT_EQ(groupFailed.ipRules.Count(), 1u);
}

namespace {

// An account list whose status a test can set, as a failed allocation would.
class FailableListenRules : public AccountListenRules {
 public:
  // Records size as the list's failure status; AllocFailure later reports that same size.
  void Fail(uint32_t size) { RecordAllocFailure(size); }
};

}  // namespace

TEST(RuleListAssignment, ListStatusRules) {
  GroupListenRules source;
  // A target whose status is set keeps its entries.
  FailableListenRules failed;
  // The entry is inserted before the failure is recorded, so the target has something to keep.
  Insert<ListenRule>(failed, new ListenRule());
  failed.Fail(24);
  static_cast<AccountListenRules&>(failed) = source;
  EXPECT_EQ(failed.AllocFailure(), 24u);
  // Still a plain ListenRule, so none of the source's entries replaced it.
  EXPECT_EQ(dynamic_cast<const ListenRuleEntry*>(&failed.GetAt(0)), nullptr);
  // A failed source passes its status on and nothing is copied.
  FailableListenRules failedSource;
  // Only the source has a status; the target's existing entry stays and its count remains 1.
  failedSource.Fail(8);
  AccountListenRules target;
  Insert<ListenRule>(target, new ListenRule());
  target = failedSource;
  EXPECT_EQ(target.AllocFailure(), 8u);
  EXPECT_EQ(target.Count(), 1u);
  // A failed further-list vector is passed on the same way.
  AccountListenRules extraFailed;
  // A status set on the further-lists vector alone also makes the whole source count as failed.
  extraFailed.m_extraLists.af_ = 12;
  AccountListenRules fresh;
  fresh = extraFailed;
  EXPECT_EQ(fresh.m_extraLists.af_, 12u);
  EXPECT_EQ(fresh.AllocFailure(), 12u);
}

TEST(RuleListAssignment, GuardedElements) {
  ProxyProfile source;
  source.m_profileName.Assign("Corp");
  ProxyProfile failed;
  failed.af_ = 3;
  // The target's own status blocks the copy, so the name stays empty.
  failed = source;
  EXPECT_STREQ(failed.m_profileName.c_str(), "");

  // A failed description: the address and ports are copied, the instructions are not.
  IpConnectRule from;
  from.ipRule.m_ip = 0x0A000000;
  from.ipRule.m_sigBits = 8;
  from.portRangeRule.m_portFrom = 22;
  from.instr.m_targetPort = 2222;
  // Only the description carries a status. The copy takes it as the rule's status, copies address
  // and ports, and leaves target port 0.
  from.desc.af_ = 16;
  IpConnectRule to;
  to = from;
  EXPECT_EQ(to.af_, 16u);
  EXPECT_EQ(to.ipRule.m_ip, 0x0A000000u);
  EXPECT_EQ(to.portRangeRule.m_portFrom, 22u);
  EXPECT_EQ(to.instr.m_targetPort, 0u);
  from.desc.Resize(0);
  to.desc.Resize(0);

  // A list element that failed passes its status to the copy.
  IpRule part;
  // A status on one part of a rule is carried to the rule and then to its copy.
  part.af_ = 9;
  IpAcceptRule rule;
  rule.ipRule = part;
  IpAcceptRule copy(rule);
  EXPECT_EQ(copy.af_, 9u);
}

TEST(ProxyProfileLookups, ByteExactNamesAndUnknownReferences) {
  ProxyProfileList profiles;
  NoCrtString upper("Default");
  NoCrtString lower("default");
  // The default list finds "Default" by exact bytes; "default" differs in case and "Defaul" is
  // only a prefix, so neither is found.
  EXPECT_EQ(profiles.FindByName(upper), &profiles.GetAt(0));
  EXPECT_EQ(profiles.FindByName(lower), nullptr);
  EXPECT_EQ(FindByName(profiles, NoCrtString("Defaul")), nullptr);

  GroupConnectRules group;
  AccountConnectRules account;
  // Both lists' rules name "Default" or are empty, so every reference resolves.
  EXPECT_FALSE(HasUnknownProxyProfile(group.ipRules, profiles));
  EXPECT_FALSE(HasUnknownProxyProfile(account.dnsNameRules, profiles));
  // Renaming the only profile leaves the group's default rule pointing at a name no profile has.
  profiles.GetAt(0).m_profileName.Assign("Renamed");
  EXPECT_TRUE(HasUnknownProxyProfile(group.ipRules, profiles));

  // An empty name is found only when a profile has the empty name.
  group.ipRules.GetAt(0).instr.m_proxyProfile.Resize(0);
  // An empty reference is not matched while no profile has the empty name.
  EXPECT_TRUE(HasUnknownProxyProfile(group.ipRules, profiles));
  Insert(profiles, Profile(""));
  EXPECT_FALSE(HasUnknownProxyProfile(group.ipRules, profiles));

  // Removes the renamed profile; a name that no profile has removes nothing.
  EraseByName(profiles, NoCrtString("Renamed"));
  EraseByName(profiles, NoCrtString("missing"));
  ASSERT_EQ(profiles.Count(), 1u);
  EXPECT_STREQ(profiles.GetAt(0).m_profileName.c_str(), "");
}

TEST(ProxyTypeEnum, OneInstanceAndItsDescription) {
  const ProxyTypeEnumInfo& info = ProxyTypeEnumInfo::Instance();
  EXPECT_EQ(&info, &ProxyTypeEnumInfo::Instance());
  // Instance already made the one object, so building another throws AlreadyExists.
  EXPECT_THROW(ProxyTypeEnumInfo second, Singleton<ProxyTypeEnumInfo>::AlreadyExists);
  // Each name is followed by its value in parentheses, and lines end in CRLF.
  EXPECT_EQ(info.Describe(),
            WString(u"ProxyType enumeration type:\r\n  None (0), SOCKS4 (1), SOCKS5 (2), HTTP (3)\r\n"));
  uint32_t value = 0;
  // Lookup by name writes the member's value, 2 for SOCKS5, into value.
  EXPECT_TRUE(info.FindByName(u"SOCKS5", value));
  EXPECT_EQ(value, 2u);
  WString caption;
  EXPECT_TRUE(info.GetCaption(u"HTTP", caption));
  EXPECT_EQ(caption, WString(u"HTTP"));
}

}  // namespace rule_lists_test
