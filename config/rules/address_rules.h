// The matching parts of every access rule: IpRule (an IPv4 address with a count of
// significant bits), DnsNameRule (a DNS name pattern) and PortRangeRule (an inclusive
// range of TCP ports). Each is a member map with its own record codec, validity check
// and guarded assignment.
//
// Record codecs: Encode returns the bytes written and Decode the bytes read, or 0 after
// a failure, which the primitive and then the record ("called from <Type>::<Op>() at
// <field>") have reported into the context's CodecLog. A codec stops at the first
// failing field. IsValid adds at most one message to the log's error list.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "VoRarEzu/containers/nocrt_string.h"
#include "config/rules/alloc_status.h"
#include "evaluators/member_map.h"

// The mask of the first `sigBits` bits of an address: 0 for none, all ones for 32 or more.
inline uint32_t SigBitsMask(uint32_t sigBits) {
  if (sigBits == 0) return 0;
  if (sigBits >= 32) return 0xFFFFFFFFu;
  return 0xFFFFFFFFu << (32 - sigBits);
}

// The three-way comparison of two unsigned numbers.
inline int CompareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

class IpRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  // Address 0, no significant bits.
  IpRule() = default;
  IpRule(const IpRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Every field, the failure word included.
  IpRule& operator=(const IpRule& other);

  void RegisterMembers(MemberMap& map) override;
  // The address has no bits set beyond its significant bits, as the decoder would clear
  // them: else the message shows the masked rule and the member is `ip`.
  bool CheckMembers(WString& message, const MemberInfo*& member) override;

  uint32_t Encode(EncoderSinkBase& ctx) const;
  // The address is stored masked by its significant bits.
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // False with "IpRule::IsValid(): invalid significant bits value" above 32 bits.
  bool IsValid(CodecLog& log) const;

  uint32_t MaskedAddress() const { return m_ip & SigBitsMask(m_sigBits); }
  // By masked address, the larger first; the bit count takes no further part.
  static int CompareSortOrder(const IpRule& a, const IpRule& b) {
    return CompareUnsigned(b.MaskedAddress(), a.MaskedAddress());
  }

  // First dotted byte most significant.
  uint32_t m_ip = 0;
  BYTE m_sigBits = 0;
};

class DnsNameRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  // The empty name.
  DnsNameRule() = default;
  DnsNameRule(const DnsNameRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: the source's failure word when this one's is 0, then the name.
  DnsNameRule& operator=(const DnsNameRule& other);

  void RegisterMembers(MemberMap& map) override;

  // The name, then a domain flag always written as 0.
  uint32_t Encode(EncoderSinkBase& ctx) const;
  // An empty name becomes "*"; with the domain flag set a name not beginning with '*'
  // becomes "*." + name. Lack of memory there: "Allocation failure in
  // DnsNameRule::Decode()".
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // The DNS-name syntax with a leading "*" label allowed; no message of its own.
  bool IsValid(CodecLog& log) const;

  // From the last byte backwards: the larger byte (signed 8-bit) first; of a name and
  // its tail, the longer first.
  static int CompareSortOrder(const DnsNameRule& a, const DnsNameRule& b);

  // UTF-8: a host name, "*." and a domain, or "*" alone.
  NoCrtString m_dnsName;
};

class PortRangeRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  // From the minimum port to 65535. The minimum is the owner's (1 for connect rules, 0
  // for listen rules) and is never encoded.
  explicit PortRangeRule(uint32_t minPort) : m_minPort(minPort), m_portFrom(minPort) {}
  PortRangeRule(const PortRangeRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Every field, the minimum port and the failure word included.
  PortRangeRule& operator=(const PortRangeRule& other);

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx) const;
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // First failing test wins: the low limit, the high limit (each from the minimum to
  // 65535), then the high limit below the low one.
  bool IsValid(CodecLog& log) const;

  // By the first port, then the last, both ascending.
  static int CompareSortOrder(const PortRangeRule& a, const PortRangeRule& b) {
    const int order = CompareUnsigned(a.m_portFrom, b.m_portFrom);
    return order != 0 ? order : CompareUnsigned(a.m_portTo, b.m_portTo);
  }

  uint32_t MinPort() const { return m_minPort; }

  uint32_t m_minPort = 0;
  uint32_t m_portFrom = 0;
  uint32_t m_portTo = 65535;
};
