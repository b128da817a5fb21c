// Accept rules: whether an incoming connection is accepted, by the origin's address
// (IpAcceptRule) or by the DNS name its address resolves to (DnsNameAcceptRule). Accept
// rules have no port range. Codec, check and assignment conventions as in
// address_rules.h; `desc` is in the record only when `hasDescription`.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "config/rules/address_rules.h"

class AcceptInstructions : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  AcceptInstructions() = default;
  AcceptInstructions(const AcceptInstructions& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Every field, the failure word included.
  AcceptInstructions& operator=(const AcceptInstructions& other);

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // Always true.
  bool IsValid(CodecLog& log) const;

  BYTE allowConnect = 0;
};

class IpAcceptRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  IpAcceptRule() = default;
  IpAcceptRule(const IpAcceptRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: ipRule, desc, instr.
  IpAcceptRule& operator=(const IpAcceptRule& other);

  void RegisterMembers(MemberMap& map) override;

  // "called from IpAcceptRule::Encode()" / "called from IpAcceptRule::Decode()" after any
  // failure.
  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // instr, then ipRule.
  bool IsValid(CodecLog& log) const;

  IpRule ipRule;
  NoCrtString desc;
  AcceptInstructions instr;
};

class DnsNameAcceptRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  DnsNameAcceptRule() = default;
  DnsNameAcceptRule(const DnsNameAcceptRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: dnsNameRule, desc, instr.
  DnsNameAcceptRule& operator=(const DnsNameAcceptRule& other);

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // instr, then dnsNameRule.
  bool IsValid(CodecLog& log) const;

  DnsNameRule dnsNameRule;
  NoCrtString desc;
  AcceptInstructions instr;
};

// The list-entry form of the IP lists that have a default entry: any origin, accepted.
// Its copy constructor applies the same defaults, then assigns the source.
class IpAcceptRuleEntry : public IpAcceptRule {
 public:
  IpAcceptRuleEntry();
  IpAcceptRuleEntry(const IpAcceptRuleEntry& other) : IpAcceptRuleEntry(static_cast<const IpAcceptRule&>(other)) {}
  explicit IpAcceptRuleEntry(const IpAcceptRule& source);
  // The list factory: a copy of `source` in this form, or a new entry; null when out of memory.
  static IpAcceptRule* Create(const IpAcceptRule* source);
};

// Masked address only, larger first.
template <>
struct NoCrtSortOrder<IpAcceptRule> {
  static int Compare(const IpAcceptRule& a, const IpAcceptRule& b) {
    return IpRule::CompareSortOrder(a.ipRule, b.ipRule);
  }
};

// DNS name order only.
template <>
struct NoCrtSortOrder<DnsNameAcceptRule> {
  static int Compare(const DnsNameAcceptRule& a, const DnsNameAcceptRule& b) {
    return DnsNameRule::CompareSortOrder(a.dnsNameRule, b.dnsNameRule);
  }
};
