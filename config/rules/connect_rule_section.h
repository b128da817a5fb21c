// ConnectRules: the section of one IP and one DNS-name connect-rule list of a group or
// account. GroupConnectRules makes its entries in the group forms and has a default IP
// rule (any target, ports 1 to 65535, allowed, proxy profile "Default");
// AccountConnectRules makes them in the account forms and starts empty.
#pragma once

#include <cstdint>

#include "config/rules/connect_rules.h"
#include "config/rules/owned_lists.h"
#include "evaluators/rule_list.h"

class ConnectRules : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  // Two empty lists without factories.
  ConnectRules() = default;
  ConnectRules(const ConnectRules& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: ipRules, dnsNameRules, then the further lists of each kind.
  ConnectRules& operator=(const ConnectRules& other);

  void RegisterMembers(MemberMap& map) override;

  // The IP list, then the DNS-name list; a failure adds "called from
  // ConnectRules::Encode() for IP connect rules" or "... for DNS name connect rules".
  uint32_t Encode(EncoderSinkBase& ctx);
  // Both lists are replaced; messages as Encode with "Decode()". -> the sum, or 0.
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // Every IP rule, then every DNS-name rule.
  bool IsValid(CodecLog& log);

  RuleList<IpConnectRule> ipRules;
  RuleList<DnsNameConnectRule> dnsNameRules;
  OwnedLists<RuleList<IpConnectRule>> extraIpRules;
  OwnedLists<RuleList<DnsNameConnectRule>> extraDnsNameRules;
};

class GroupConnectRules : public ConnectRules {
 public:
  // GroupIpConnectRule entries with a default entry, DnsNameConnectRuleEntry entries,
  // then the defaults.
  GroupConnectRules();
  // As the constructor, then the assignment.
  GroupConnectRules(const GroupConnectRules& other);
  // The source's failure word first, then the ConnectRules assignment.
  GroupConnectRules& operator=(const GroupConnectRules& other);
};

class AccountConnectRules : public ConnectRules {
 public:
  // AccountIpConnectRule and DnsNameConnectRuleEntry entries, no default entry.
  AccountConnectRules();
  AccountConnectRules(const AccountConnectRules& other);
  AccountConnectRules& operator=(const AccountConnectRules& other);
};
