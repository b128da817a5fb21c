#include "config/rules/accept_rules.h"

#include <new>

#include "config/rules/rule_codec.h"

namespace {

constexpr const char16_t* kInstrHelp =
    u"Instructions: specifies what is to be done when a connection attempt is received whose origin address "
    u"matches this rule.";

}  // namespace

// ---- AcceptInstructions ----

AcceptInstructions& AcceptInstructions::operator=(const AcceptInstructions& other) {
  if (this == &other) return *this;
  af_ = other.af_;
  allowConnect = other.allowConnect;
  return *this;
}

void AcceptInstructions::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeBoolean(u"allowConnect", &allowConnect, 0)
                     .SetCaption(u"Allow connect")
                     .SetHelp(u"Whether or not to allow connection attempts matching this rule. If disabled, a "
                              u"connection attempt matching this rule will be rejected, otherwise it will be "
                              u"accepted."));
}

uint32_t AcceptInstructions::Encode(EncoderSinkBase& ctx) const {
  const uint32_t written = EncodeBoolean(ctx, allowConnect != 0);
  if (written == 0) ctx.AddError("called from AcceptInstructions::Encode()");
  return written;
}

uint32_t AcceptInstructions::Decode(EncodeDecodeContext& ctx, bool) {
  bool allow = false;
  const uint32_t read = DecodeBoolean(ctx, allow);
  if (read == 0) {
    ctx.AddError("called from AcceptInstructions::Decode()");
    return 0;
  }
  allowConnect = allow ? 1 : 0;
  return read;
}

bool AcceptInstructions::IsValid(CodecLog&) const { return true; }

// ---- IpAcceptRule ----

IpAcceptRule& IpAcceptRule::operator=(const IpAcceptRule& other) {
  if (this == &other) return *this;
  if (af_ == 0) af_ = other.af_;
  AssignPart(af_, ipRule, other.ipRule);
  AssignDescAndInstr(af_, desc, other.desc, instr, other.instr);
  return *this;
}

void IpAcceptRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"ipRule", &ipRule)
                     .SetCaption(u"IP rule")
                     .SetHelp(u"IP rule portion: defines what origin IP address a connection attempt must have in "
                              u"order for the connection attempt to match this rule.")
                     .SetSortKey()
                     .UpdateNestedFlag());
  RegisterDescAndInstr(map, desc, instr, kInstrHelp);
}

uint32_t IpAcceptRule::Encode(EncoderSinkBase& ctx) const {
  uint32_t total = 0;
  if (AddPart(total, ipRule.Encode(ctx)) && EncodeDescAndInstr(ctx, desc, instr, total)) return total;
  ctx.AddError("called from IpAcceptRule::Encode()");
  return 0;
}

uint32_t IpAcceptRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  uint32_t total = 0;
  if (AddPart(total, ipRule.Decode(ctx, hasDescription)) && DecodeDescAndInstr(ctx, hasDescription, desc, instr, total))
    return total;
  ctx.AddError("called from IpAcceptRule::Decode()");
  return 0;
}

bool IpAcceptRule::IsValid(CodecLog& log) const { return instr.IsValid(log) && ipRule.IsValid(log); }

// ---- DnsNameAcceptRule ----

DnsNameAcceptRule& DnsNameAcceptRule::operator=(const DnsNameAcceptRule& other) {
  if (this == &other) return *this;
  if (af_ == 0) af_ = other.af_;
  AssignPart(af_, dnsNameRule, other.dnsNameRule);
  AssignDescAndInstr(af_, desc, other.desc, instr, other.instr);
  return *this;
}

void DnsNameAcceptRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"dnsNameRule", &dnsNameRule)
                     .SetCaption(u"DNS name rule")
                     .SetHelp(u"DNS name rule portion: defines what DNS name the origin IP address of a connection "
                              u"attempt must resolve to in order for the connection attempt to match this rule.")
                     .SetSortKey()
                     .UpdateNestedFlag());
  RegisterDescAndInstr(map, desc, instr, kInstrHelp);
}

uint32_t DnsNameAcceptRule::Encode(EncoderSinkBase& ctx) const {
  uint32_t total = 0;
  if (AddPart(total, dnsNameRule.Encode(ctx)) && EncodeDescAndInstr(ctx, desc, instr, total)) return total;
  ctx.AddError("called from DnsNameAcceptRule::Encode()");
  return 0;
}

uint32_t DnsNameAcceptRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  uint32_t total = 0;
  if (AddPart(total, dnsNameRule.Decode(ctx, hasDescription)) &&
      DecodeDescAndInstr(ctx, hasDescription, desc, instr, total))
    return total;
  ctx.AddError("called from DnsNameAcceptRule::Decode()");
  return 0;
}

bool DnsNameAcceptRule::IsValid(CodecLog& log) const { return instr.IsValid(log) && dnsNameRule.IsValid(log); }

// ---- IpAcceptRuleEntry ----

IpAcceptRuleEntry::IpAcceptRuleEntry() {
  ipRule.AccessMemberInfo(u"ip").SetWord32Default(0);
  ipRule.AccessMemberInfo(u"sigBits").SetByteDefault(0);
  instr.AccessMemberInfo(u"allowConnect").SetBooleanDefault(1);
  SetDefaults(true);
}

IpAcceptRuleEntry::IpAcceptRuleEntry(const IpAcceptRule& source) : IpAcceptRuleEntry() {
  IpAcceptRule::operator=(source);
}

IpAcceptRule* IpAcceptRuleEntry::Create(const IpAcceptRule* source) {
  return source != nullptr ? new (std::nothrow) IpAcceptRuleEntry(*source) : new (std::nothrow) IpAcceptRuleEntry();
}
