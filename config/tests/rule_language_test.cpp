// The rule and profile lists driven through the settings language on a small root that
// holds the proxy profiles beside the lists that name them.
#include <gtest/gtest.h>

#include "config/rules/accept_rule_section.h"
#include "config/rules/connect_rule_section.h"
#include "config/rules/listen_rules.h"
#include "config/rules/proxy_profile_list.h"
#include "config/rules/srv_side_fwding.h"
#include "config/sections/binding.h"
#include "config_test_util.h"

namespace rule_language_test {

using cfgtest::Driver;

namespace {

// A settings root with six lists, including the proxy profiles that the connect rules name. The
// constructor calls SetDefaults so that every list starts out with its default entries.
class RuleRoot : public MemberMapEvaluator {
 public:
  RuleRoot() { SetDefaults(false); }
  void RegisterMembers(MemberMap& map) override {
    AddMember(map, MemberInfo::MakeConstructed(u"proxyProfiles", &proxyProfiles));
    AddMember(map, MemberInfo::MakeConstructed(u"bindings", &bindings).UpdateNestedFlag());
    AddMember(map, MemberInfo::MakeConstructed(u"connectRules", &connectRules));
    AddMember(map, MemberInfo::MakeConstructed(u"listenRules", &listenRules));
    AddMember(map, MemberInfo::MakeConstructed(u"hosts", &hosts));
    AddMember(map, MemberInfo::MakeConstructed(u"srvSideFwding", &srvSideFwding));
  }

  ProxyProfileList proxyProfiles;
  BindingsList bindings;
  GroupConnectRules connectRules;
  GroupListenRules listenRules;
  DefaultAcceptRules hosts;
  SrvSideFwding srvSideFwding;
};

// True when part appears anywhere in text; used to find expected phrases inside longer error
// messages.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// On a fresh root, each list's change listing ("%") is just SetDefaults. The defaults are one
// proxy profile, a listen rule whose accept rule allows connections, and port ranges from 1 to
// 65535.
TEST(RuleLanguage, DefaultListsAnswerSetDefaults) {
  RuleRoot root;
  Driver driver(root);
  for (const char* list : {"proxyProfiles", "bindings", "connectRules.ipRules", "connectRules.dnsNameRules",
                           "listenRules", "hosts.ipRules"}) {
    EXPECT_EQ(driver.Text(std::string(list) + ".%"), "SetDefaults\r\n") << list;
  }
  EXPECT_EQ(driver.Text("proxyProfiles.Count"), "1");
  EXPECT_EQ(driver.Text("listenRules.1.instr.acceptRules.ipRules.1.instr.allowConnect"), "true");
  EXPECT_EQ(driver.Text("connectRules.ipRules.1.portRangeRule.portFrom"), "1");
  EXPECT_EQ(driver.Text("listenRules.1.portRangeRule.portTo"), "65535");
}

TEST(RuleLanguage, ProfileNamesAreUniqueAndReferenced) {
  RuleRoot root;
  Driver driver(root);
  // Committing the New entry untouched collides in sort order with the existing default profile,
  // so the commit is refused.
  EXPECT_TRUE(Contains(driver.RunError("proxyProfiles.NewCommit"),
                       "The new entry would be equal in sort order to another already in the list"));
  driver.Run("proxyProfiles.New.profileName \"Lab\"");
  driver.Run("proxyProfiles.NewCommit");
  driver.Run("proxyProfiles.New.profileName \"Corp\"");
  driver.Run("proxyProfiles.NewCommit");
  // Profiles are kept sorted by name, so Default now sits at index 2, between Corp and Lab.
  EXPECT_EQ(driver.Text("proxyProfiles.All.profileName"), "\"Corp\"\r\n\"Default\"\r\n\"Lab\"\r\n");

  // A connect rule may name only a configured profile.
  EXPECT_NE(driver.RunError("connectRules.ipRules.1.instr.proxyProfile \"Nowhere\""), "(no error)");
  // The refused name leaves the rule with its earlier profile.
  EXPECT_EQ(driver.Text("connectRules.ipRules.1.instr.proxyProfile"), "Default");
  driver.Run("connectRules.ipRules.1.instr.proxyProfile \"Lab\"");
  EXPECT_EQ(driver.Text("connectRules.ipRules.1.instr.proxyProfile"), "Lab");

  // Renaming a profile into another's name fails the re-sort.
  EXPECT_TRUE(Contains(driver.RunError("proxyProfiles.2.profileName \"Corp\""),
                       " conflicts in sort order with another entry after processing this instruction. "));
}

TEST(RuleLanguage, BindingsKeepTheirContentRule) {
  RuleRoot root;
  Driver driver(root);
  driver.Run("bindings.New.port 2222");
  driver.Run("bindings.NewCommit");
  driver.Run("bindings.New.interface 192.168.1.1");
  EXPECT_TRUE(
      Contains(driver.RunError("bindings.NewCommit"), "An unexpected error occured while inserting the new entry"));
  driver.Run("bindings.NewClear");

  // Entry 1 changed to port 2222 beside 0.0.0.0:2222 moves to New.
  EXPECT_TRUE(
      Contains(driver.RunError("bindings.1.port 2222"), " has non-unique content after processing this instruction. "));
  EXPECT_EQ(driver.Text("bindings.Count"), "1");
  EXPECT_EQ(driver.Text("bindings.New.port"), "2222");
  driver.Run("bindings.New.interface 10.0.0.1");
  driver.Run("bindings.New.port 22");
  driver.Run("bindings.NewCommit");
  driver.Run("bindings.New.interface 192.168.1.1");
  driver.Run("bindings.New.port 22");
  driver.Run("bindings.NewCommit");
  ASSERT_EQ(root.bindings.Count(), 3u);
  EXPECT_EQ(root.bindings.GetAt(0).InterfaceText() + ":" + std::to_string(root.bindings.GetAt(0).m_port),
            "0.0.0.0:2222");
  EXPECT_EQ(root.bindings.GetAt(1).InterfaceText(), "10.0.0.1");
  EXPECT_EQ(root.bindings.GetAt(2).InterfaceText(), "192.168.1.1");
  // Ports 0 and 65536 are both refused for a binding.
  EXPECT_NE(driver.RunError("bindings.1.port 0"), "(no error)");
  EXPECT_NE(driver.RunError("bindings.1.port 65536"), "(no error)");
}

TEST(RuleLanguage, RuleMembersAndChecks) {
  RuleRoot root;
  Driver driver(root);
  // A prefix length of 33 is refused, as is port 0 on a connect rule, while a listen rule does
  // accept portFrom 0.
  EXPECT_NE(driver.RunError("hosts.ipRules.1.ipRule.sigBits 33"), "(no error)");
  EXPECT_NE(driver.RunError("connectRules.ipRules.1.portRangeRule.portFrom 0"), "(no error)");
  driver.Run("listenRules.1.portRangeRule.portFrom 0");
  EXPECT_NE(driver.RunError("connectRules.ipRules.1.instr.targetPort 65536"), "(no error)");
  driver.Run("connectRules.dnsNameRules.New.dnsNameRule.dnsName \"*.x.y\"");
  driver.Run("connectRules.dnsNameRules.NewCommit");
  // A leading wildcard label is accepted, but a trailing one is refused.
  EXPECT_NE(driver.RunError("connectRules.dnsNameRules.New.dnsNameRule.dnsName \"x.*\""), "(no error)");
  // A committed DNS rule takes the Default profile.
  EXPECT_EQ(driver.Text("connectRules.dnsNameRules.1.instr.proxyProfile"), "Default");
  driver.Run("listenRules.SetDefaults");
  EXPECT_EQ(driver.Text("listenRules.1.instr.allowListen"), "true");
  // The rule portions are nested member maps.
  const MemberInfo& ipRule = root.connectRules.ipRules.GetAt(0).AccessMemberInfo(u"ipRule");
  // The ipRule portion of a connect rule is a nested member map that counts toward sort order; the
  // acceptRules of a listen rule's instr is not.
  EXPECT_EQ(ipRule.m_nestedIsMemberMap, 1);
  EXPECT_EQ(ipRule.m_inSortOrder, 1);
  EXPECT_EQ(root.listenRules.GetAt(0).instr.AccessMemberInfo(u"acceptRules").m_nestedIsMemberMap, 0);
}

// An address with bits beyond its significant bits would load back masked: no road of
// the language puts such a rule into a list, and a refused line changes nothing.
TEST(RuleLanguage, AnAddressHasNoBitsBeyondItsMask) {
  const std::string beyond = "Member 'ipRule.ip': The address ";
  // The same checks run on every list that holds IP rules, including the accept rules nested in a
  // listen rule and in a pending forwarding entry.
  for (const std::string list :
       {"hosts.ipRules", "connectRules.ipRules", "listenRules", "listenRules.1.instr.acceptRules.ipRules",
        "srvSideFwding.s2c.New.acceptRules.ipRules"}) {
    SCOPED_TRACE(list);
    RuleRoot root;
    Driver driver(root);
    const std::string first = list + ".1.ipRule.";
    // A listed rule, member by member: bits first, then the address.
    EXPECT_TRUE(Contains(driver.RunError(first + "ip 10.1.2.3"),
                         beyond + "10.1.2.3 has bits set beyond its 0 significant bits. Did you mean 0.0.0.0/0?"));
    EXPECT_EQ(driver.Text(first + "ip"), "0.0.0.0");
    driver.Run(first + "sigBits 32");
    driver.Run(first + "ip 10.1.2.3");
    EXPECT_TRUE(Contains(driver.RunError(first + "sigBits 8"),
                         beyond + "10.1.2.3 has bits set beyond its 8 significant bits. Did you mean 10.0.0.0/8?"));
    // Addressed through All or through a filter, the refused line still names the masked address
    // for the new width. Neither form changes the rule, which keeps 32 bits and 10.1.2.3.
    EXPECT_TRUE(Contains(driver.RunError(list + ".All.ipRule.sigBits 16"), "Did you mean 10.1.0.0/16?"));
    EXPECT_TRUE(
        Contains(driver.RunError(list + ".(ipRule.sigBits == 32).ipRule.sigBits 24"), "Did you mean 10.1.2.0/24?"));
    EXPECT_EQ(driver.Text(first + "sigBits"), "32");
    EXPECT_EQ(driver.Text(first + "ip"), "10.1.2.3");

    // The pending rule takes its members in any order; committing judges it whole.
    const std::string count = driver.Text(list + ".Count");
    driver.Run(list + ".New.ipRule.ip 10.1.2.3");
    driver.Run(list + ".New.ipRule.sigBits 24");
    EXPECT_TRUE(Contains(driver.RunError(list + ".NewCommit"),
                         beyond + "10.1.2.3 has bits set beyond its 24 significant bits. Did you mean 10.1.2.0/24?"));
    EXPECT_EQ(driver.Text(list + ".Count"), count);
    // Fixing the address in the pending rule is enough for the commit to pass, and the count grows
    // by one.
    driver.Run(list + ".New.ipRule.ip 10.1.2.0");
    driver.Run(list + ".NewCommit");
    EXPECT_EQ(driver.Text(list + ".Count"), std::to_string(std::stoi(count) + 1));
  }
}

}  // namespace rule_language_test
