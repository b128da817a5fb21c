// Server-side forwarding: port forwardings that the server requests and manages, kept
// in each group and account entry as the section `srvSideFwding` with the lists `c2s`
// (SrvSideC2SRule: the client listens, the server connects to the target) and `s2c`
// (SrvSideS2CRule: the server listens, the client connects to the target).
//
// Record codecs: Encode returns the bytes written and Decode the bytes read, or 0 after
// a failure reported into the context's log ("called from <Class>::Encode() at
// <field>"). `desc` is in the record only from stream version 4.07 (`hasDescription`).
// IsValid adds at most one message to the log's error list.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "VoRarEzu/containers/nocrt_string.h"
#include "config/rules/accept_rule_section.h"
#include "config/rules/proxy_profile_list.h"
#include "evaluators/member_map.h"
#include "evaluators/rule_list.h"

class SrvSideS2CRule : public MemberMapEvaluator {
 public:
  // 0.0.0.0, listen port 0, target port 999, one default accept rule.
  SrvSideS2CRule();
  SrvSideS2CRule(const SrvSideS2CRule& other);
  // The six fields in order.
  SrvSideS2CRule& operator=(const SrvSideS2CRule& other);
  ~SrvSideS2CRule() override;

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx);
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // Listen port, target port (each 1 to 65535), then the accept rules. An empty target
  // host passes.
  bool IsValid(CodecLog& log);

  uint32_t m_nListenIntf = 0;
  uint32_t m_nListenPort = 0;
  // ASCII.
  NoCrtString m_sTargetHost;
  uint32_t m_nTargetPort = 0;
  DefaultAcceptRules m_acceptRules;
  // UTF-8.
  NoCrtString m_desc;
};

class SrvSideC2SRule : public MemberMapEvaluator {
 public:
  // 0.0.0.0, listen port 999, target port 999, empty texts.
  SrvSideC2SRule();
  SrvSideC2SRule(const SrvSideC2SRule& other);
  // The six fields in order.
  SrvSideC2SRule& operator=(const SrvSideC2SRule& other);
  ~SrvSideC2SRule() override;

  void RegisterMembers(MemberMap& map) override;

  uint32_t Encode(EncoderSinkBase& ctx);
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // Listen port, target host not empty, target port. An empty proxy profile passes.
  bool IsValid(CodecLog& log);

  uint32_t m_nListenIntf = 0;
  uint32_t m_nListenPort = 0;
  // ASCII.
  NoCrtString m_sTargetHost;
  uint32_t m_nTargetPort = 0;
  // UTF-8: the name of a proxy profile.
  NoCrtString m_sProxyProfile;
  // UTF-8.
  NoCrtString m_desc;
};

// The listening interface (unsigned, first octet most significant), then the port:
// -1, 0 or 1.
int CompareSrvSideRuleOrder(uint32_t intfA, uint32_t portA, uint32_t intfB, uint32_t portB);

template <>
struct NoCrtSortOrder<SrvSideC2SRule> {
  static int Compare(const SrvSideC2SRule& a, const SrvSideC2SRule& b) {
    return CompareSrvSideRuleOrder(a.m_nListenIntf, a.m_nListenPort, b.m_nListenIntf, b.m_nListenPort);
  }
};

template <>
struct NoCrtSortOrder<SrvSideS2CRule> {
  static int Compare(const SrvSideS2CRule& a, const SrvSideS2CRule& b) {
    return CompareSrvSideRuleOrder(a.m_nListenIntf, a.m_nListenPort, b.m_nListenIntf, b.m_nListenPort);
  }
};

// True as soon as a rule, in list order, names a profile that FindByName does not find;
// false when every name is found, also for an empty list.
bool HasUnknownProxyProfile(const EntryList<SrvSideC2SRule>& rules, const EntryList<ProxyProfile>& profiles);
// The profile name of the first such rule; null when every name is found.
const NoCrtString* FirstUnknownProxyProfile(const EntryList<SrvSideC2SRule>& rules,
                                            const EntryList<ProxyProfile>& profiles);

class SrvSideFwding : public MemberMapEvaluator {
 public:
  // Both lists empty; no SetDefaults.
  SrvSideFwding();
  SrvSideFwding(const SrvSideFwding& other);
  // `c2s`, then `s2c`.
  SrvSideFwding& operator=(const SrvSideFwding& other);
  ~SrvSideFwding() override;

  void RegisterMembers(MemberMap& map) override;

  RuleList<SrvSideC2SRule> c2s;
  RuleList<SrvSideS2CRule> s2c;
};
