// Connect rules: what the server does with a client's request to open a forwarded
// connection to a target. A rule matches by the target's address and port
// (IpConnectRule) or by its DNS name and port (DnsNameConnectRule); its instructions say
// whether the connection is allowed, where it really goes and through which proxy
// profile. Codec, check and assignment conventions as in address_rules.h; `desc` is in
// the record only when `hasDescription` (streams of version 4.07 and later).
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "config/rules/address_rules.h"

class ConnectInstructions : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  ConnectInstructions() = default;
  ConnectInstructions(const ConnectInstructions& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: the four fields in order while the failure word stays 0.
  ConnectInstructions& operator=(const ConnectInstructions& other);

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // False with "ConnectInstructions::IsValid(): invalid target port value" from 65536.
  bool IsValid(CodecLog& log) const;

  // Gives `proxyProfile` the default "Default", the values query of every profile name
  // and the help text of the list-entry forms.
  void UseProxyProfileDefault();

  BYTE m_allowConnect = 0;
  // UTF-8; when not empty, replaces the target host the client asked for.
  NoCrtString m_targetHost;
  // When not 0, replaces the target port the client asked for.
  uint32_t m_targetPort = 0;
  // UTF-8; the name of a proxy profile.
  NoCrtString m_proxyProfile;
};

class IpConnectRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  IpConnectRule() = default;
  IpConnectRule(const IpConnectRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: ipRule, portRangeRule, desc, instr.
  IpConnectRule& operator=(const IpConnectRule& other);

  void RegisterMembers(MemberMap& map) override;

  // "called from IpConnectRule::Encode()" / "called from IpConnectRule::Decode()" after
  // any failure.
  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // instr, then ipRule, then portRangeRule; the first false ends the test.
  bool IsValid(CodecLog& log) const;

  IpRule ipRule;
  PortRangeRule portRangeRule{1};
  NoCrtString desc;
  ConnectInstructions instr;
};

class DnsNameConnectRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  DnsNameConnectRule() = default;
  DnsNameConnectRule(const DnsNameConnectRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: dnsNameRule, portRangeRule, desc, instr.
  DnsNameConnectRule& operator=(const DnsNameConnectRule& other);

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // instr, then dnsNameRule, then portRangeRule.
  bool IsValid(CodecLog& log) const;

  DnsNameRule dnsNameRule;
  PortRangeRule portRangeRule{1};
  NoCrtString desc;
  ConnectInstructions instr;
};

// List-entry forms. Each changes member defaults and applies them at construction; the
// copy constructors do the same, then assign the source. Create is the list factory: a
// copy of `source` in this form, or a new entry; null when out of memory.

// A group's IP rule: any address, ports 1 to 65535, allowed, proxy profile "Default".
class GroupIpConnectRule : public IpConnectRule {
 public:
  GroupIpConnectRule();
  GroupIpConnectRule(const GroupIpConnectRule& other) : GroupIpConnectRule(static_cast<const IpConnectRule&>(other)) {}
  explicit GroupIpConnectRule(const IpConnectRule& source);
  static IpConnectRule* Create(const IpConnectRule* source);
};

// An account's IP rule: the declared defaults with proxy profile "Default".
class AccountIpConnectRule : public IpConnectRule {
 public:
  AccountIpConnectRule();
  AccountIpConnectRule(const AccountIpConnectRule& other)
      : AccountIpConnectRule(static_cast<const IpConnectRule&>(other)) {}
  explicit AccountIpConnectRule(const IpConnectRule& source);
  static IpConnectRule* Create(const IpConnectRule* source);
};

// A DNS-name rule of a group or account: the declared defaults with proxy profile "Default".
class DnsNameConnectRuleEntry : public DnsNameConnectRule {
 public:
  DnsNameConnectRuleEntry();
  DnsNameConnectRuleEntry(const DnsNameConnectRuleEntry& other)
      : DnsNameConnectRuleEntry(static_cast<const DnsNameConnectRule&>(other)) {}
  explicit DnsNameConnectRuleEntry(const DnsNameConnectRule& source);
  static DnsNameConnectRule* Create(const DnsNameConnectRule* source);
};

// Masked address (larger first), then the port range.
template <>
struct NoCrtSortOrder<IpConnectRule> {
  static int Compare(const IpConnectRule& a, const IpConnectRule& b) {
    const int order = IpRule::CompareSortOrder(a.ipRule, b.ipRule);
    return order != 0 ? order : PortRangeRule::CompareSortOrder(a.portRangeRule, b.portRangeRule);
  }
};

// DNS name order, then the port range.
template <>
struct NoCrtSortOrder<DnsNameConnectRule> {
  static int Compare(const DnsNameConnectRule& a, const DnsNameConnectRule& b) {
    const int order = DnsNameRule::CompareSortOrder(a.dnsNameRule, b.dnsNameRule);
    return order != 0 ? order : PortRangeRule::CompareSortOrder(a.portRangeRule, b.portRangeRule);
  }
};
