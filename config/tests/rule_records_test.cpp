// Records of the rule sections and proxy profiles: the default records byte for byte,
// decoding them back, old streams without descriptions, failure chains and checks.
#include <gtest/gtest.h>

#include <functional>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "config/rules/accept_rule_section.h"
#include "config/rules/connect_rule_section.h"
#include "config/rules/listen_rules.h"
#include "config/rules/proxy_profile_list.h"
#include "rule_test_support.h"

namespace rule_records_test {

using namespace ruletest;
using Strings = std::vector<std::string>;

namespace {

// Records of one rule each, with descriptions (version 4.07 and later).
const std::string kAnyAcceptRule = "00000000 00 00000000 01";
// IP rule count 1, one rule, then a zero DNS rule count; accept sections hold the IP list first
// and the DNS list second.
const std::string kDefaultAcceptRules = "00000001" + kAnyAcceptRule + "00000000";
// A length-prefixed string: the word 7, then seven bytes.
const std::string kDefaultProfileName = "00000007 44656661756c74";
// IP count 1, one connect rule ending in the profile name, then a zero DNS count.
const std::string kGroupConnectRules =
    "00000001 00000000 00 00000001 0000ffff 00000000 01 00000000 00000000" + kDefaultProfileName + "00000000";
// Count 1, one listen rule, then its nested accept rules, which use the same form as a whole
// accept section.
const std::string kGroupListenRules = "00000001 00000000 00 00000000 0000ffff 00000000 01" + kDefaultAcceptRules;
const std::string kDefaultProfile = kDefaultProfileName + "00 00000000 00000438 00 00000000 00000000";

// Round-trips through bytes to drop the spaces, so expected strings match EncodeHex output
// exactly.
std::string Compact(const std::string& hex) { return Hex(UnhexBytes(hex)); }

// Decodes the record into a fresh object and encodes that again.
template <class Record>
std::string RoundTrip(const std::string& hex, bool hasDescription = true) {
  Record fresh;
  const DecodeOutcome out = DecodeHex(fresh, hex, hasDescription);
  // A read of 0 means failure; the marker string makes a failed decode show up as a clear
  // mismatch.
  if (out.read == 0) return "decode failed";
  return EncodeHex(fresh);
}

}  // namespace

TEST(RuleRecords, DefaultsByteForByteAndBack) {
  DefaultAcceptRules hosts;
  EXPECT_EQ(EncodeHex(hosts), Compact(kDefaultAcceptRules));
  EXPECT_EQ(RoundTrip<DefaultAcceptRules>(kDefaultAcceptRules), Compact(kDefaultAcceptRules));

  GroupConnectRules connect;
  EXPECT_EQ(EncodeHex(connect), Compact(kGroupConnectRules));
  // An account list decoding a group record writes it back unchanged, because the values come from
  // the record, not from the type.
  EXPECT_EQ(RoundTrip<AccountConnectRules>(kGroupConnectRules), Compact(kGroupConnectRules));

  GroupListenRules listen;
  EXPECT_EQ(EncodeHex(listen), Compact(kGroupListenRules));
  EXPECT_EQ(RoundTrip<AccountListenRules>(kGroupListenRules), Compact(kGroupListenRules));

  ProxyProfileEntry profile;
  EXPECT_EQ(EncodeHex(profile), Compact(kDefaultProfile));
  EXPECT_EQ(RoundTrip<ProxyProfile>(kDefaultProfile), Compact(kDefaultProfile));

  AccountConnectRules account;
  // Two zero counts: the empty IP list and the empty DNS list.
  EXPECT_EQ(EncodeHex(account), "0000000000000000");
  AccountListenRules accountListen;
  EXPECT_EQ(EncodeHex(accountListen), "00000000");
  ProxyProfile plain;
  // Same as the default profile record except the name is empty, so its length word is 0.
  EXPECT_EQ(EncodeHex(plain), Compact("00000000 00 00000000 00000438 00 00000000 00000000"));
}

TEST(RuleRecords, OldStreamsHaveNoDescriptionAtAnyDepth) {
  // The same records without the description fields; re-encoding writes them, empty.
  const std::string oldListen = "00000001 00000000 00 00000000 0000ffff 01 00000001 00000000 00 01 00000000";
  EXPECT_EQ(RoundTrip<GroupListenRules>(oldListen, false), Compact(kGroupListenRules));
  const std::string oldConnect =
      "00000001 00000000 00 00000001 0000ffff 01 00000000 00000000" + kDefaultProfileName + "00000000";
  EXPECT_EQ(RoundTrip<GroupConnectRules>(oldConnect, false), Compact(kGroupConnectRules));
  const std::string oldDnsAccept = "00000000 00000001" + HexString("x.y") + "00 01";
  EXPECT_EQ(RoundTrip<AcceptRules>(oldDnsAccept, false),
            Compact("00000000 00000001" + HexString("x.y") + "00 00000000 01"));

  // A rule read with its description keeps it; one read from an old stream has none.
  IpConnectRule rule;
  rule.desc.Assign("old");
  const DecodeOutcome out = DecodeHex(rule, "0a000000 08 00000016 00000016 01 00000000 00000000 00000000", false);
  // 26 = 4 address + 1 bits + 4 + 4 ports + 1 + three 4-byte words; no description word is read.
  EXPECT_EQ(out.read, 26u);
  // The description set before decoding is cleared, not kept.
  EXPECT_STREQ(rule.desc.c_str(), "");
}

TEST(RuleRecords, FailureChainsInnermostFirst) {
  struct Case {
    const char* what;
    std::string hex;
    Strings errors;
  };
  // Errors run innermost first: the primitive decoder's message, then one "called from" line for
  // each enclosing decoder.
  const Case cases[] = {
      {"listen rule cut in its description",
       "00000001 00000000 00 00000000 0000ffff 000000",
       {"DecodeWord32(): premature end of input data", "DecodeString(): failed at DecodeWord32()",
        "called from ListenRule::Decode()", "called from RuleList::Decode()"}},
      {"accept rule nested in a listen rule",
       "00000001 00000000 00 00000000 0000ffff 00000000 01 00000001 00000000",
       {"DecodeByte(): premature end of input data", "called from IpRule::Decode() at m_sigBits",
        "called from IpAcceptRule::Decode()", "called from RuleList::Decode()",
        "called from AcceptRules::Decode() for IP accept rules", "called from ListenInstructions::Decode()",
        "called from ListenRule::Decode()", "called from RuleList::Decode()"}},
  };
  for (const Case& c : cases) {
    AccountListenRules list;
    const DecodeOutcome out = DecodeHex(list, c.hex);
    // Any failure inside the record gives a read of 0 for the whole list.
    EXPECT_EQ(out.read, 0u) << c.what;
    EXPECT_EQ(out.errors, c.errors) << c.what;
  }

  // The DNS list fails after the IP list has been replaced.
  GroupConnectRules connect;
  // The IP count is 0, so the IP list is replaced with an empty one before the DNS rule fails, and
  // the default IP rule does not come back.
  DecodeOutcome out = DecodeHex(connect, "00000000 00000001" + HexString("x.y") + "00 00000001");
  EXPECT_EQ(out.read, 0u);
  EXPECT_EQ(out.errors,
            (Strings{"DecodeWord32(): premature end of input data", "called from PortRangeRule::Decode() at m_portTo",
                     "called from DnsNameConnectRule::Decode()", "called from RuleList::Decode()",
                     "called from ConnectRules::Decode() for DNS name connect rules"}));
  EXPECT_EQ(connect.ipRules.Count(), 0u);

  // A count of 3 with two complete records keeps the two.
  const std::string profile = HexString("a") + "00 00000000 00000438 00 00000000 00000000";
  const std::string second = HexString("b") + "00 00000000 00000438 00 00000000 00000000";
  ProxyProfileList profiles;
  // The count says three but the third record is missing entirely; the two complete ones are kept.
  out = DecodeHex(profiles, "00000003" + profile + second);
  EXPECT_EQ(out.errors,
            (Strings{"DecodeWord32(): premature end of input data", "DecodeString(): failed at DecodeWord32()",
                     "called from ProxyProfile::Decode() at m_profileName", "called from RuleList::Decode()"}));
  ASSERT_EQ(profiles.Count(), 2u);
  EXPECT_STREQ(profiles.GetAt(1).m_profileName.c_str(), "b");

  // Encoding into a full sink stops at the first failing part.
  VectorSink small(12);
  AcceptRules accept;
  DefaultAcceptRules hosts;
  EXPECT_EQ(hosts.Encode(small), 0u);
  EXPECT_EQ(Errors(small.m_log),
            (Strings{"EncodeString(): out of space", "called from IpAcceptRule::Encode()",
                     "called from RuleList::Encode()", "called from AcceptRules::Encode() for IP accept rules"}));
  // The default profile needs 29 bytes; 25 hold every field up to the last 4-byte word, which is
  // the password.
  VectorSink tiny(25);
  ProxyProfileEntry entry;
  EXPECT_EQ(entry.Encode(tiny), 0u);
  EXPECT_EQ(Errors(tiny.m_log).back(), "called from ProxyProfile::Encode() at m_proxyPassword");
}

TEST(RuleRecords, ProxyPasswordBytesTravelAsStored) {
  // Any stored bytes are read and written back unopened.
  const std::string stored = "00000004 deadbeef";
  // A record with every field filled; the password part is a length word of 4 followed by four
  // stored bytes.
  const std::string record = HexString("p") + "02" + HexString("h") + "00000438 01" + HexString("u") + stored;
  EXPECT_EQ(RoundTrip<ProxyProfile>(record), Compact(record));
  ProxyProfile profile;
  DecodeHex(profile, record);
  // The four bytes are kept as read, with nothing added or removed.
  EXPECT_EQ(profile.m_proxyPassword.CiphertextSize(), 4u);
  // Building the entry type from a plain profile records no status and encodes the same bytes.
  ProxyProfileEntry copy(profile);
  EXPECT_EQ(copy.af_, 0u);
  EXPECT_EQ(EncodeHex(copy), Compact(record));
}

TEST(RuleChecks, TextsOrderAndFirstFailure) {
  IpConnectRule connect;
  // 65536 is above the largest port, and 40 is above the 32 bits an IPv4 address has.
  connect.instr.m_targetPort = 65536;
  connect.ipRule.m_sigBits = 40;
  connect.portRangeRule.m_portFrom = 0;
  DnsNameConnectRule dnsConnect;
  dnsConnect.dnsNameRule.m_dnsName.Assign("bad name");
  dnsConnect.portRangeRule.m_portFrom = 0;
  IpAcceptRule accept;
  accept.ipRule.m_sigBits = 33;
  ListenRule listen;
  listen.portRangeRule.m_portFrom = 0;
  ListenRule nested;
  IpAcceptRule bad;
  bad.ipRule.m_sigBits = 40;
  int status = 0;
  // The status is not checked; the nested list starts empty, so the insert is taken.
  nested.instr.acceptRules.ipRules.InsertNew(status, new IpAcceptRule(bad));
  // Each profile has a different fault, except the last, which is valid.
  ProxyProfile profiles[5];
  profiles[0].m_proxyType = 4;
  profiles[0].m_proxyPort = 0;
  profiles[1].m_proxyType = ProxyTypeEnumInfo::kSocks5;
  profiles[2].m_proxyPort = 0;
  profiles[3].m_proxyType = ProxyTypeEnumInfo::kSocks5;
  profiles[3].m_proxyHost.Assign("proxy");
  profiles[3].m_proxyPort = 65536;
  profiles[4].m_proxyType = ProxyTypeEnumInfo::kHttp;
  profiles[4].m_proxyHost.Assign("proxy");
  profiles[4].m_proxyPort = 65535;

  struct Case {
    const char* what;
    std::function<bool(CodecLog&)> check;
    bool valid;
    Strings errors;
  };
  // Each check logs only its first failure; the connect rule has both a bad port and bad bits, but
  // only the instructions message appears.
  const Case cases[] = {
      {"connect",
       [&](CodecLog& l) { return connect.IsValid(l); },
       false,
       {"ConnectInstructions::IsValid(): invalid target port value"}},
      {"dns connect", [&](CodecLog& l) { return dnsConnect.IsValid(l); }, false, {}},
      {"accept",
       [&](CodecLog& l) { return accept.IsValid(l); },
       false,
       {"IpRule::IsValid(): invalid significant bits value"}},
      {"listen from port 0", [&](CodecLog& l) { return listen.IsValid(l); }, true, {}},
      {"nested accept rule",
       [&](CodecLog& l) { return nested.IsValid(l); },
       false,
       {"IpRule::IsValid(): invalid significant bits value"}},
      {"type 4",
       [&](CodecLog& l) { return profiles[0].IsValid(l); },
       false,
       {"ProxyProfile::IsValid(): invalid proxy type value"}},
      {"no host",
       [&](CodecLog& l) { return profiles[1].IsValid(l); },
       false,
       {"ProxyProfile::IsValid(): empty proxy host value"}},
      {"None, port 0",
       [&](CodecLog& l) { return profiles[2].IsValid(l); },
       false,
       {"ProxyProfile::IsValid(): invalid proxy port value"}},
      {"port 65536",
       [&](CodecLog& l) { return profiles[3].IsValid(l); },
       false,
       {"ProxyProfile::IsValid(): invalid proxy port value"}},
      {"HTTP, port 65535", [&](CodecLog& l) { return profiles[4].IsValid(l); }, true, {}},
  };
  for (const Case& c : cases) {
    CodecLog log;
    EXPECT_EQ(c.check(log), c.valid) << c.what;
    EXPECT_EQ(Errors(log), c.errors) << c.what;
  }
  // One log serves both checks; the valid entry adds nothing, so only the connect rule's message
  // is in it.
  CodecLog log;
  ProxyProfileEntry fresh;
  EXPECT_TRUE(fresh.IsValid(log));
  connect.instr.m_targetPort = 65535;
  // With the port valid, the bit-count error that the first failure hid is now reported.
  EXPECT_FALSE(connect.IsValid(log));
  EXPECT_EQ(Errors(log), Strings{"IpRule::IsValid(): invalid significant bits value"});
}

TEST(RuleRecords, AllocationFailuresAreRecorded) {
  // Building "*." + name fails: the decoder reports it and stops.
  DnsNameRule rule;
  const std::vector<uint8_t> bytes = UnhexBytes(HexString("alpha.zone") + "01");
  MemoryDecodeContext ctx(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Allocation failure is switched on just around the decode and reset with 0 right after, so only
  // the decode is affected.
  NoCrtFailAllocations(1, 1);
  const uint32_t read = rule.Decode(ctx, true);
  NoCrtFailAllocations(0);
  EXPECT_EQ(read, 0u);
  // A single message with no "called from" chain.
  EXPECT_EQ(Errors(ctx.m_log), Strings{"Allocation failure in DnsNameRule::Decode()"});

  // A guarded copy stops at the text that fails: the fields after it keep their values.
  ProxyProfile source;
  source.m_profileName.Assign("Corp");
  source.m_proxyHost.Assign("proxy.corp");
  source.m_proxyPort = 3128;
  source.m_proxyUsername.Assign("user");
  ProxyProfile target;
  NoCrtFailAllocations(1, 1);
  // The name copies first; the host fails, and the port and username after it keep their own
  // values (1080 and empty).
  target = source;
  NoCrtFailAllocations(0);
  EXPECT_NE(target.af_, 0u);
  // The profile's status is the one recorded by the host text.
  EXPECT_EQ(target.af_, target.m_proxyHost.af_);
  EXPECT_STREQ(target.m_profileName.c_str(), "Corp");
  EXPECT_EQ(target.m_proxyPort, 1080u);
  EXPECT_STREQ(target.m_proxyUsername.c_str(), "");
  // Once set, the word keeps later assignments out.
  ProxyProfile fresh;
  // The status is still set, so this assignment changes nothing.
  target = fresh;
  EXPECT_STREQ(target.m_profileName.c_str(), "Corp");
}

}  // namespace rule_records_test
