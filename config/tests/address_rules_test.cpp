// The address, DNS-name and port-range parts: decoding (masking, name rewriting),
// records, failure chains, checks and orders.
#include <gtest/gtest.h>

#include "config/rules/address_rules.h"
#include "rule_test_support.h"

namespace address_rules_test {

using namespace ruletest;
using Strings = std::vector<std::string>;

// SigBitsMask sets the top n bits of a 32-bit word. Zero gives an empty mask, and any count of 32
// or more gives all ones rather than a shift by 32 or more. For example, 24 keeps the three high
// bytes: 0xFFFFFF00.
TEST(SigBitsMask, EdgesNeedNoShiftOutOfRange) {
  EXPECT_EQ(SigBitsMask(0), 0u);
  EXPECT_EQ(SigBitsMask(1), 0x80000000u);
  EXPECT_EQ(SigBitsMask(24), 0xFFFFFF00u);
  EXPECT_EQ(SigBitsMask(32), 0xFFFFFFFFu);
  EXPECT_EQ(SigBitsMask(40), 0xFFFFFFFFu);
  EXPECT_EQ(SigBitsMask(255), 0xFFFFFFFFu);
}

// Each record is a four-byte address followed by a one-byte bit count. The space is only for
// readability, since five bytes are read either way. Decoding ANDs the address with SigBitsMask of
// the count, so 16 bits clears the low two bytes and 0 bits clears everything. The count itself is
// kept unchanged, even 40.
TEST(IpRule, DecodeMasksTheAddress) {
  struct Case {
    const char* record;
    uint32_t ip;
    uint32_t bits;
  } cases[] = {
      {"c0a80507 10", 0xC0A80000, 16},  // 192.168.5.7/16 -> 192.168.0.0
      {"c0a80507 00", 0, 0},
      {"c0a80507 20", 0xC0A80507, 32},
      {"c0a80507 28", 0xC0A80507, 40},  // stored as read
  };
  for (const Case& c : cases) {
    IpRule rule;
    const DecodeOutcome out = DecodeHex(rule, c.record);
    EXPECT_EQ(out.read, 5u) << c.record;
    EXPECT_EQ(rule.m_ip, c.ip) << c.record;
    EXPECT_EQ(rule.m_sigBits, c.bits) << c.record;
  }
}

// Encoding writes the address and the count exactly as they stand. IsValid rejects any count above
// 32 and logs one error naming the method.
TEST(IpRule, RecordAndCheck) {
  IpRule rule;
  rule.m_ip = 0x0A000000;
  rule.m_sigBits = 8;
  EXPECT_EQ(EncodeHex(rule), "0a00000008");
  CodecLog log;
  EXPECT_TRUE(rule.IsValid(log));
  rule.m_sigBits = 33;
  EXPECT_FALSE(rule.IsValid(log));
  EXPECT_EQ(Errors(log), Strings{"IpRule::IsValid(): invalid significant bits value"});
}

// The bytes read are the name's length plus five. A nonzero flag puts "*." in front unless the
// name already starts with "*". An empty name becomes "*" whatever the flag says.
TEST(DnsNameRule, DecodeRewritesTheName) {
  struct Case {
    std::string name;
    const char* flag;
    std::string stored;
  } cases[] = {
      {"alpha.zone", "01", "*.alpha.zone"},
      {"*.alpha.zone", "01", "*.alpha.zone"},
      {"alpha.zone", "00", "alpha.zone"},
      {"", "00", "*"},
      {"", "01", "*"},
      {"*", "07", "*"},
  };
  for (const Case& c : cases) {
    DnsNameRule rule;
    const DecodeOutcome out = DecodeHex(rule, HexString(c.name) + c.flag);
    EXPECT_EQ(out.read, 5u + c.name.size()) << c.name;
    EXPECT_STREQ(rule.m_dnsName.c_str(), c.stored.c_str()) << c.name;
    // The flag is always written as 0, so a second round trip keeps the name.
    EXPECT_EQ(EncodeHex(rule), HexString(c.stored) + "00");
  }
}

// A star is allowed only as the whole name or as the first label. A later star, a space or an
// empty name fails, and unlike IpRule a failure leaves the log empty.
TEST(DnsNameRule, CheckAllowsOnlyALeadingStar) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"*", true}, {"*.x.y", true}, {"w.x.y", true}, {"x.*", false}, {"a b", false}, {"", false}};
  for (const Case& c : cases) {
    DnsNameRule rule;
    rule.m_dnsName.Assign(c.name);
    CodecLog log;
    EXPECT_EQ(rule.IsValid(log), c.valid) << c.name;
    EXPECT_TRUE(log.Empty()) << c.name;
  }
}

// The checks run in order: low limit against the minimum and 65535, then high limit against 65535,
// then high against low. Only the first failure is logged, so 70000-0 reports the low limit and
// never reaches the order check.
TEST(PortRangeRule, CheckFirstFailureWins) {
  struct Case {
    uint32_t min, from, to;
    const char* message;
  } cases[] = {
      {1, 0, 65535, "PortRangeRule::IsValid(): invalid low limit value"},
      {0, 0, 65535, nullptr},
      {1, 1, 65536, "PortRangeRule::IsValid(): invalid high limit value"},
      {1, 70000, 0, "PortRangeRule::IsValid(): invalid low limit value"},
      {1, 100, 99, "PortRangeRule::IsValid(): high limit is less than low limit"},
      {1, 100, 100, nullptr},
  };
  for (const Case& c : cases) {
    PortRangeRule rule(c.min);
    rule.m_portFrom = c.from;
    rule.m_portTo = c.to;
    CodecLog log;
    EXPECT_EQ(rule.IsValid(log), c.message == nullptr) << c.from << "-" << c.to;
    EXPECT_EQ(Errors(log), c.message ? Strings{c.message} : Strings{}) << c.from << "-" << c.to;
  }
}

// The minimum is given at construction and is the default low limit, and only the two limits go
// into the record. SetDefaults(true) puts the low limit back to the minimum, and assignment
// carries the minimum over as well.
TEST(PortRangeRule, MinimumIsTheDefaultAndIsNotEncoded) {
  PortRangeRule connect(1);
  PortRangeRule listen(0);
  EXPECT_EQ(EncodeHex(connect), "000000010000ffff");
  EXPECT_EQ(EncodeHex(listen), "000000000000ffff");
  connect.m_portFrom = 5;
  connect.SetDefaults(true);
  EXPECT_EQ(connect.m_portFrom, 1u);
  listen = connect;
  EXPECT_EQ(listen.MinPort(), 1u);
}

// Any failure makes Decode report zero bytes read. The error chain starts with the primitive that
// ran short, followed by a "called from" line naming the method and field. Three bytes are too few
// for the address; four bytes leave nothing for the count.
TEST(AddressRuleCodecs, FailuresNameTheField) {
  struct Case {
    const char* what;
    const char* record;
    Strings errors;
  };
  const Case cases[] = {
      {"ip cut", "c0a805", {"DecodeWord32(): premature end of input data", "called from IpRule::Decode() at m_ip"}},
      {"bits cut",
       "c0a80507",
       {"DecodeByte(): premature end of input data", "called from IpRule::Decode() at m_sigBits"}},
  };
  for (const Case& c : cases) {
    IpRule rule;
    const DecodeOutcome out = DecodeHex(rule, c.record);
    EXPECT_EQ(out.read, 0u) << c.what;
    EXPECT_EQ(out.errors, c.errors) << c.what;
  }
  // A name with no flag byte after it fails at the flag field.
  DnsNameRule dns;
  DecodeOutcome out = DecodeHex(dns, HexString("x.y"));
  EXPECT_EQ(out.errors.back(), "called from DnsNameRule::Decode() at matchDomain");
  PortRangeRule ports(1);
  // One full word followed by half a word: the low limit decodes and the high limit runs out of
  // data.
  out = DecodeHex(ports, "00000016 0000");
  EXPECT_EQ(out.errors, (Strings{"DecodeWord32(): premature end of input data",
                                 "called from PortRangeRule::Decode() at m_portTo"}));

  // The first four-byte word fits in six bytes but the second does not, and Encode then returns 0
  // instead of a partial count.
  VectorSink full(6);
  EXPECT_EQ(ports.Encode(full), 0u);
  EXPECT_EQ(Errors(full.m_log),
            (Strings{"EncodeWord32(): out of space", "called from PortRangeRule::Encode() at m_portTo"}));
  VectorSink none(0);
  IpRule ip;
  EXPECT_EQ(ip.Encode(none), 0u);
  EXPECT_EQ(Errors(none.m_log).back(), "called from IpRule::Encode() at m_ip");
}

// Rules compare by masked address, with the larger one first, and the bit count never breaks a
// tie. So 0x0A010203 with 8 bits masks to 0x0A000000 and equals it, while 0 bits masks everything
// to 0, which sorts last.
TEST(AddressRuleOrder, IpByMaskedAddressLargerFirst) {
  // The helper stores the address unmasked, so CompareSortOrder has to apply the mask itself.
  auto rule = [](uint32_t ip, BYTE bits) {
    IpRule r;
    r.m_ip = ip;
    r.m_sigBits = bits;
    return r;
  };
  EXPECT_EQ(IpRule::CompareSortOrder(rule(0x0A000000, 8), rule(0x0A000000, 16)), 0);
  EXPECT_EQ(IpRule::CompareSortOrder(rule(0x0A010203, 8), rule(0x0A000000, 8)), 0);
  EXPECT_LT(IpRule::CompareSortOrder(rule(0x0A010000, 16), rule(0x0A000000, 8)), 0);
  EXPECT_LT(IpRule::CompareSortOrder(rule(0xC0A80100, 24), rule(0x0A000000, 8)), 0);
  EXPECT_GT(IpRule::CompareSortOrder(rule(0xFFFFFFFF, 0), rule(0x0A000000, 8)), 0);
  // Bit counts above 32 compare as 32 without undefined shifts.
  EXPECT_EQ(IpRule::CompareSortOrder(rule(0x0A000001, 40), rule(0x0A000001, 32)), 0);
}

// As these cases show, names compare from their last byte towards their first. A higher byte sorts
// first, case matters, and a name sorts before its own suffix. The non-ASCII final byte ranks
// below "*", and the empty name comes last.
TEST(AddressRuleOrder, DnsNamesFromTheLastByte) {
  // Each name sorts before the next.
  const std::vector<std::string> ordered = {"w.x.y",  "*.x.y", "x.y",         "X.y", "alpha.zone",
                                            "*.zone", "*",     "caf\xC3\xA9", ""};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    DnsNameRule a, b;
    a.m_dnsName.Assign(ordered[i].c_str());
    b.m_dnsName.Assign(ordered[i + 1].c_str());
    EXPECT_LT(DnsNameRule::CompareSortOrder(a, b), 0) << ordered[i] << " / " << ordered[i + 1];
    EXPECT_GT(DnsNameRule::CompareSortOrder(b, a), 0) << ordered[i] << " / " << ordered[i + 1];
  }
  DnsNameRule a, b;
  a.m_dnsName.Assign("x.y");
  b.m_dnsName.Assign("x.y");
  EXPECT_EQ(DnsNameRule::CompareSortOrder(a, b), 0);
}

// Assignment leaves the target's af_ at 9 and its name empty rather than copied. Copy construction
// starts af_ at 0 and does copy the name.
TEST(AddressRuleAssignment, TextFailureIsKept) {
  DnsNameRule source;
  source.m_dnsName.Assign("x.y");
  DnsNameRule target;
  target.af_ = 9;
  target = source;
  EXPECT_EQ(target.af_, 9u);
  EXPECT_STREQ(target.m_dnsName.c_str(), "");
  DnsNameRule copy(source);
  EXPECT_EQ(copy.af_, 0u);
  EXPECT_STREQ(copy.m_dnsName.c_str(), "x.y");
}

}  // namespace address_rules_test
