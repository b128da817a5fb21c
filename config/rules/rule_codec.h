// Small helpers shared by the rule records and rule sections: codec steps and guarded copies.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/encode_decode_context.h"
#include "VoRarEzu/containers/nocrt_string.h"
#include "VoRarEzu/text/text.h"
#include "config/rules/alloc_status.h"
#include "evaluators/member_map.h"

// A rule's last two members: the description, then the instructions with their help text.
template <class Instructions>
void RegisterDescAndInstr(MemberMap& map, NoCrtString& desc, Instructions& instr, const char16_t* instrHelp) {
  MemberMapEvaluator::AddMember(map, MemberInfo::MakeCodePageStringNc(u"desc", &desc, "", kCodePageUtf8)
                                         .SetCaption(u"Description")
                                         .SetHelp(u"Arbitrary information describing this rule."));
  MemberMapEvaluator::AddMember(
      map,
      MemberInfo::MakeConstructed(u"instr", &instr).SetCaption(u"Instructions").SetHelp(instrHelp).UpdateNestedFlag());
}

// Adds one part's byte count to the total; false when the part failed (0 bytes).
inline bool AddPart(uint32_t& total, uint32_t bytes) {
  total += bytes;
  return bytes != 0;
}

// The description field: read into `desc` when the stream carries it, else `desc` is
// emptied. False when reading it failed.
inline bool DecodeDescription(EncodeDecodeContext& ctx, bool hasDescription, NoCrtString& desc, uint32_t& total) {
  if (!hasDescription) {
    desc.Resize(0);
    return true;
  }
  return AddPart(total, DecodeString(ctx, desc));
}

// A rule's last two fields, the description then the instructions; false after a failure.
template <class Instructions>
bool EncodeDescAndInstr(EncoderSinkBase& ctx, const NoCrtString& desc, Instructions& instr, uint32_t& total) {
  return AddPart(total, EncodeString(ctx, desc)) && AddPart(total, instr.Encode(ctx));
}

template <class Instructions>
bool DecodeDescAndInstr(EncodeDecodeContext& ctx, bool hasDescription, NoCrtString& desc, Instructions& instr,
                        uint32_t& total) {
  return DecodeDescription(ctx, hasDescription, desc, total) && AddPart(total, instr.Decode(ctx, hasDescription));
}

// A rule's fields after its address part: the port range, the description, then the
// instructions; false after a failure.
template <class Ports, class Instructions>
bool EncodeRuleTail(EncoderSinkBase& ctx, Ports& ports, const NoCrtString& desc, Instructions& instr, uint32_t& total) {
  return AddPart(total, ports.Encode(ctx)) && EncodeDescAndInstr(ctx, desc, instr, total);
}

template <class Ports, class Instructions>
bool DecodeRuleTail(EncodeDecodeContext& ctx, bool hasDescription, Ports& ports, NoCrtString& desc, Instructions& instr,
                    uint32_t& total) {
  return AddPart(total, ports.Decode(ctx, hasDescription)) &&
         DecodeDescAndInstr(ctx, hasDescription, desc, instr, total);
}

// The guarded copy of one embedded record: nothing once `af` is set, else the copy, whose
// failure word becomes `af`.
template <class Record>
void AssignPart(uint32_t& af, Record& target, const Record& source) {
  if (af != 0) return;
  target = source;
  af = target.af_;
}

// A rule's description and instructions, guarded as AssignPart.
template <class Instructions>
void AssignDescAndInstr(uint32_t& af, NoCrtString& desc, const NoCrtString& sourceDesc, Instructions& instr,
                        const Instructions& sourceInstr) {
  if (af == 0) af = GuardedAssign(desc, sourceDesc);
  AssignPart(af, instr, sourceInstr);
}

// A rule section's guarded copy (not to itself): the source's failure word, the IP list,
// the DNS-name list, then the further lists of each kind.
template <class Section>
void AssignRuleSection(Section& target, const Section& source) {
  uint32_t& af = target.af_;
  if (af == 0) af = source.af_;
  if (af == 0) {
    target.ipRules = source.ipRules;
    af = target.ipRules.AllocFailure();
  }
  if (af == 0) {
    target.dnsNameRules = source.dnsNameRules;
    af = target.dnsNameRules.AllocFailure();
  }
  if (af == 0) af = target.extraIpRules.GuardedAssign(source.extraIpRules);
  if (af == 0) af = target.extraDnsNameRules.GuardedAssign(source.extraDnsNameRules);
}

// A rule section's stream: the IP list, then the DNS-name list. A failure adds `ipError`
// or `dnsError` and stops. -> the sum, or 0.
template <class Section>
uint32_t EncodeRuleSection(Section& section, EncoderSinkBase& ctx, const char* ipError, const char* dnsError) {
  const uint32_t ip = section.ipRules.Encode(ctx);
  if (ip == 0) {
    ctx.AddError(ipError);
    return 0;
  }
  const uint32_t dns = section.dnsNameRules.Encode(ctx);
  if (dns == 0) {
    ctx.AddError(dnsError);
    return 0;
  }
  return ip + dns;
}

// Both lists are replaced; failures as EncodeRuleSection.
template <class Section>
uint32_t DecodeRuleSection(Section& section, EncodeDecodeContext& ctx, bool hasDescription, const char* ipError,
                           const char* dnsError) {
  const uint32_t ip = section.ipRules.Decode(ctx, hasDescription);
  if (ip == 0) {
    ctx.AddError(ipError);
    return 0;
  }
  const uint32_t dns = section.dnsNameRules.Decode(ctx, hasDescription);
  if (dns == 0) {
    ctx.AddError(dnsError);
    return 0;
  }
  return ip + dns;
}
