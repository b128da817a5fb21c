// Server-side forwarding rules: records, checks, order and the lists in a group entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_test_root.h"
#include "config/rules/srv_side_fwding.h"
#include "config_test_util.h"
#include "rule_test_support.h"
#include "winplat/testing.h"

namespace srv_side_fwding_test {

using cfgtest::Driver;
using ruletest::DecodeHex;
using ruletest::EncodeHex;
using ruletest::HexString;
using winplat::testing::FreshMachine;

namespace {

// This gives the value as four big-endian bytes in hex, eight digits. For example, 8080 becomes
// the bytes 00 00 1F 90.
std::string Word(uint32_t value) {
  return ruletest::Hex(std::vector<uint8_t>{static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

// Every field is filled, so the encoded record has a known layout. The target port is fixed at 22.
SrvSideC2SRule C2S(uint32_t intf, uint32_t port, const char* host = "h") {
  SrvSideC2SRule rule;
  rule.m_nListenIntf = intf;
  rule.m_nListenPort = port;
  rule.m_sTargetHost.Assign(host);
  rule.m_nTargetPort = 22;
  rule.m_sProxyProfile.Assign("Default");
  rule.m_desc.Assign("d");
  return rule;
}

// This returns just the error lines that IsValid logged.
std::vector<std::string> Validity(SrvSideC2SRule& rule) {
  CodecLog log;
  rule.IsValid(log);
  return ruletest::Errors(log);
}

}  // namespace

TEST(SrvSideRules, RecordsAreTheFieldsInOrder) {
  FreshMachine machine;
  SrvSideC2SRule c2s = C2S(0x0A000001, 8080);
  // A C2S record is its six fields in order: interface, port, host, target port, proxy profile and
  // description.
  const std::string c2sHex =
      Word(0x0A000001) + Word(8080) + HexString("h") + Word(22) + HexString("Default") + HexString("d");
  EXPECT_EQ(EncodeHex(c2s), c2sHex);

  SrvSideS2CRule s2c;
  s2c.m_nListenIntf = 0x7F000001;
  s2c.m_nListenPort = 2222;
  s2c.m_sTargetHost.Assign("target");
  s2c.m_nTargetPort = 80;
  s2c.m_desc.Assign("x");
  // An S2C record has no proxy profile. Its accept-rule list sits between the target port and the
  // description.
  const std::string accept = EncodeHex(s2c.m_acceptRules);
  // One IP accept rule (any origin, allowed), no DNS-name rule.
  EXPECT_EQ(accept.substr(0, 8), Word(1));
  EXPECT_EQ(accept.substr(accept.size() - 8), Word(0));
  const std::string s2cHex = Word(0x7F000001) + Word(2222) + HexString("target") + Word(80) + accept + HexString("x");
  EXPECT_EQ(EncodeHex(s2c), s2cHex);

  // Both decode back; a 4.06 record has no description.
  SrvSideC2SRule back;
  // read counts bytes, and each byte is two hex digits, hence size() / 2.
  EXPECT_EQ(DecodeHex(back, c2sHex).read, c2sHex.size() / 2);
  EXPECT_EQ(EncodeHex(back), c2sHex);
  SrvSideC2SRule old;
  old.m_desc.Assign("stale");
  // The trailing description string is cut off to form a record without one.
  const std::string oldHex = c2sHex.substr(0, c2sHex.size() - HexString("d").size());
  EXPECT_EQ(DecodeHex(old, oldHex, false).read, oldHex.size() / 2);
  // With false passed, the decode resets the description to empty rather than keeping "stale".
  EXPECT_EQ(std::string(old.m_desc.c_str()), "");
  SrvSideS2CRule s2cBack;
  EXPECT_EQ(DecodeHex(s2cBack, s2cHex).read, s2cHex.size() / 2);
  EXPECT_EQ(EncodeHex(s2cBack), s2cHex);

  // A broken accept-rule list inside an S2C record.
  const std::string broken = Word(0) + Word(1) + HexString("t") + Word(2) + Word(1) + "00";
  SrvSideS2CRule bad;
  const auto outcome = DecodeHex(bad, broken);
  // A failed decode reports 0 bytes read. The last error line names the field where decoding
  // stopped.
  EXPECT_EQ(outcome.read, 0u);
  ASSERT_FALSE(outcome.errors.empty());
  EXPECT_EQ(outcome.errors.back(), "called from SrvSideS2CRule::Decode() at m_acceptRules");
  // A short C2S record names the field.
  SrvSideC2SRule shortRule;
  // Two bytes cannot hold the host string, so the error names m_sTargetHost.
  EXPECT_EQ(DecodeHex(shortRule, Word(0) + Word(1) + "0000").errors.back(),
            "called from SrvSideC2SRule::Decode() at m_sTargetHost");
}

TEST(SrvSideRules, ValidityChecks) {
  FreshMachine machine;
  SrvSideC2SRule c2s;
  // The default listen port is 999 and passes. The only default error is the empty host.
  EXPECT_EQ(c2s.m_nListenPort, 999u);
  EXPECT_EQ(Validity(c2s), std::vector<std::string>{"SrvSideC2SRule::IsValid(): empty target host value"});
  struct Case {
    uint32_t listen;
    const char* host;
    uint32_t target;
    const char* error;
  };
  for (const Case& c :
       {Case{0, "h", 22, "SrvSideC2SRule::IsValid(): invalid listen port value"},
        Case{65536, "h", 22, "SrvSideC2SRule::IsValid(): invalid listen port value"},
        Case{22, "h", 0, "SrvSideC2SRule::IsValid(): invalid target port value"}, Case{22, "h", 65535, ""}}) {
    SrvSideC2SRule rule = C2S(0, c.listen, c.host);
    rule.m_nTargetPort = c.target;
    rule.m_sProxyProfile.Assign("");
    const std::vector<std::string> errors = Validity(rule);
    // An empty expected text means no errors at all.
    if (*c.error == 0)
      EXPECT_TRUE(errors.empty());
    else
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }

  SrvSideS2CRule s2c;
  EXPECT_EQ(s2c.m_nListenPort, 0u);
  // The S2C defaults fail only on listen port 0. Once it is 22, the rule is valid until the target
  // port exceeds 65535.
  EXPECT_EQ(s2c.m_nTargetPort, 999u);
  CodecLog log;
  EXPECT_FALSE(s2c.IsValid(log));
  EXPECT_EQ(ruletest::Errors(log), std::vector<std::string>{"SrvSideS2CRule::IsValid(): invalid listen port value"});
  s2c.m_nListenPort = 22;
  CodecLog ok;
  EXPECT_TRUE(s2c.IsValid(ok));
  s2c.m_nTargetPort = 70000;
  CodecLog target;
  EXPECT_FALSE(s2c.IsValid(target));
  EXPECT_EQ(ruletest::Errors(target), std::vector<std::string>{"SrvSideS2CRule::IsValid(): invalid target port value"});
}

TEST(SrvSideRules, DecodedDuplicatesAreDroppedAndUseUpTheirIds) {
  FreshMachine machine;
  SrvSideC2SRule first = C2S(0, 22, "a");
  SrvSideC2SRule second = C2S(0, 22, "b");
  SrvSideC2SRule third = C2S(0, 23, "c");
  // The leading word is the record count. The first two records share interface and port, and
  // differ only in host.
  const std::string hex = Word(3) + EncodeHex(first) + EncodeHex(second) + EncodeHex(third);
  RuleList<SrvSideC2SRule> list;
  const auto outcome = DecodeHex(list, hex);
  EXPECT_EQ(outcome.read, hex.size() / 2);
  EXPECT_EQ(outcome.warnings,
            std::vector<std::string>{
                "RuleList::Decode() - dropping decoded record - is equal in order to a previously decoded record"});
  // Records are compared by sort order, so the second record is dropped with one warning. Its id 2
  // is still used up, which leaves ids 1 and 3.
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.GetIdAt(0), 1u);
  EXPECT_EQ(list.GetIdAt(1), 3u);
  // The earlier of the two equal records is the one kept.
  EXPECT_EQ(std::string(list.GetAt(0).m_sTargetHost.c_str()), "a");
}

TEST(SrvSideRules, ListsInAGroup) {
  FreshMachine machine;
  AccessTestRoot root;
  Driver lang(root);
  const std::string c2s = "access.winGroups.1.srvSideFwding.c2s.";
  const std::string s2c = "access.winGroups.1.srvSideFwding.s2c.";
  for (const char* pair : {"10.0.0.1 80", "0.0.0.0 8080", "10.0.0.1 22"}) {
    const std::string text(pair);
    const std::string intf = text.substr(0, text.find(' '));
    const std::string port = text.substr(text.find(' ') + 1);
    lang.Run(c2s + "New.listenIntf " + intf);
    lang.Run(c2s + "New.listenPort " + port);
    lang.Run(c2s + "New.targetHost \"h\"");
    lang.Run(c2s + "New.proxyProfile \"Default\"");
    ASSERT_EQ(lang.RunError(c2s + "NewCommit"), "(no error)") << pair;
  }
  const RuleList<SrvSideC2SRule>& list = root.access.winGroups.GetAt(0).srvSideFwding.c2s;
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.GetAt(0).m_nListenPort, 8080u);
  EXPECT_EQ(list.GetAt(1).m_nListenPort, 22u);
  EXPECT_EQ(list.GetAt(2).m_nListenPort, 80u);
  // The filter picks the entry by listenPort. Its target port was never set, so it keeps the
  // default 999.
  EXPECT_EQ(lang.Text(c2s + "(listenPort == 22).targetPort"), "999");

  // The same pair once more in c2s fails; once in s2c it is accepted.
  lang.Run(c2s + "New.listenIntf 10.0.0.1");
  lang.Run(c2s + "New.listenPort 22");
  // Pairs equal in sort order are refused within one list, but c2s and s2c are separate lists.
  EXPECT_NE(lang.RunError(c2s + "NewCommit").find("equal in sort order"), std::string::npos);
  lang.Run(s2c + "New.listenIntf 10.0.0.1");
  lang.Run(s2c + "New.listenPort 22");
  EXPECT_EQ(lang.RunError(s2c + "NewCommit"), "(no error)");

  // A profile name that no profile has is refused by the values query.
  EXPECT_NE(lang.RunError(c2s + "1.proxyProfile \"Other\"").find("values query"), std::string::npos);
  EXPECT_FALSE(HasUnknownProxyProfile(list, root.proxyProfiles));
  RuleList<SrvSideC2SRule> decoded;
  SrvSideC2SRule unknown = C2S(0, 1);
  unknown.m_sProxyProfile.Assign("Other");
  // Decoding skips that check, so a decoded list can hold an unknown profile. An empty list has
  // none.
  DecodeHex(decoded, Word(1) + EncodeHex(unknown));
  EXPECT_TRUE(HasUnknownProxyProfile(decoded, root.proxyProfiles));
  EXPECT_FALSE(HasUnknownProxyProfile(RuleList<SrvSideC2SRule>(), root.proxyProfiles));

  // Copies of the group carry the lists.
  const Group copy(root.access.winGroups.GetAt(0));
  EXPECT_EQ(copy.srvSideFwding.c2s.Count(), 3u);
  EXPECT_EQ(copy.srvSideFwding.s2c.Count(), 1u);
  // The "%" answer of the list begins with a Clear line ending in CRLF.
  EXPECT_EQ(lang.Text(c2s + "%").substr(0, 7), "Clear\r\n");
}

}  // namespace srv_side_fwding_test
