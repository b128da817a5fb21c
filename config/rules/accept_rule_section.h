// AcceptRules: the section of one IP and one DNS-name accept-rule list, used plain in
// every listen rule's instructions. DefaultAcceptRules (the access section's hosts and
// the accept rules of server-to-client forwarding) gives its IP list the
// IpAcceptRuleEntry form and a default entry: any origin, accepted.
#pragma once

#include <cstdint>

#include "config/rules/accept_rules.h"
#include "config/rules/owned_lists.h"
#include "evaluators/rule_list.h"

class AcceptRules : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  // Two empty lists without factories.
  AcceptRules() = default;
  AcceptRules(const AcceptRules& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: ipRules, dnsNameRules, then the further lists of each kind.
  AcceptRules& operator=(const AcceptRules& other);

  void RegisterMembers(MemberMap& map) override;

  // The IP list, then the DNS-name list; a failure adds "called from
  // AcceptRules::Encode() for IP accept rules" or "... for DNS name accept rules" and stops.
  uint32_t Encode(EncoderSinkBase& ctx);
  // Both lists are replaced; messages as Encode with "Decode()". -> the sum, or 0.
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // Every IP rule, then every DNS-name rule.
  bool IsValid(CodecLog& log);

  RuleList<IpAcceptRule> ipRules;
  RuleList<DnsNameAcceptRule> dnsNameRules;
  OwnedLists<RuleList<IpAcceptRule>> extraIpRules;
  OwnedLists<RuleList<DnsNameAcceptRule>> extraDnsNameRules;
};

class DefaultAcceptRules : public AcceptRules {
 public:
  // The IpAcceptRuleEntry factory and the default entry on ipRules, then the defaults.
  DefaultAcceptRules();
  // As the constructor, then the assignment.
  DefaultAcceptRules(const DefaultAcceptRules& other);
  // The source's failure word first, then the AcceptRules assignment.
  DefaultAcceptRules& operator=(const DefaultAcceptRules& other);
};
