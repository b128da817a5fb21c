/*
 * Implements connect rules: the instructions applied to a matching connection attempt, and IP and
 * DNS-name rules that pair an address part with a port range, a description and those
 * instructions. Each rule registers its address part as a sort key, followed by the shared tail of
 * port range, description and instructions. Encode and decode follow the same order, and the
 * rule_codec helpers handle the tail. The list-entry classes change member defaults in their
 * constructors and apply them with SetDefaults. Their Create factories give a rule list entries of
 * that form, either copied from a source or fresh.
 */
#include "config/rules/connect_rules.h"

#include <new>

#include "config/rules/rule_codec.h"
#include "evaluators/validators.h"

namespace {

constexpr const char16_t* kPortRangeHelp =
    u"Port range rule portion: defines what target port a connection attempt must have in order for it to match "
    u"this rule.";
constexpr const char16_t* kInstrHelp =
    u"Instructions: specifies what is to be done when a connection attempt is received whose target address and "
    u"port match this rule.";

// The members after the address part, shared by both rule kinds.
void RegisterRuleTail(MemberMap& map, PortRangeRule& portRangeRule, NoCrtString& desc, ConnectInstructions& instr) {
  // The port range becomes a sort key after the address part; the description and instructions
  // follow through the shared helper.
  MemberMapEvaluator::AddMember(map, MemberInfo::MakeConstructed(u"portRangeRule", &portRangeRule)
                                         .SetCaption(u"Port range rule")
                                         .SetHelp(kPortRangeHelp)
                                         .SetSortKey()
                                         .UpdateNestedFlag());
  RegisterDescAndInstr(map, desc, instr, kInstrHelp);
}

}  // namespace

// ---- ConnectInstructions ----

ConnectInstructions& ConnectInstructions::operator=(const ConnectInstructions& other) {
  if (this == &other) return *this;
  // Each step runs only while af_ is 0, so the first failure stops the copy: if the target host
  // cannot be copied, af_ takes its failure word and the target port and proxy profile keep their
  // old values.
  if (af_ == 0) af_ = other.af_;
  if (af_ == 0) m_allowConnect = other.m_allowConnect;
  if (af_ == 0) af_ = GuardedAssign(m_targetHost, other.m_targetHost);
  if (af_ == 0) m_targetPort = other.m_targetPort;
  if (af_ == 0) af_ = GuardedAssign(m_proxyProfile, other.m_proxyProfile);
  return *this;
}

void ConnectInstructions::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeBoolean(u"allowConnect", &m_allowConnect, 0)
                     .SetCaption(u"Allow connect")
                     .SetHelp(u"Whether or not to allow connection attempts matching this rule. If disabled, a "
                              u"connection attempt matching this rule will be rejected, otherwise it will be "
                              u"interpreted according to settings in this section."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"targetHost", &m_targetHost, "", kCodePageUtf8)
                     .SetCaption(u"Target host")
                     .SetHelp(u"If this field is specified (is non-empty), it will override the target host "
                              u"requested by the user. If left empty, the connection is made to the host that the "
                              u"user asked for."));
  // 0 is in range and means the requested port is kept; IsValid repeats the upper bound for values
  // that come from a decoded record.
  AddMember(map, MemberInfo::MakeWord32(u"targetPort", &m_targetPort, 0)
                     .SetValidator(new RangeValidator(0, 65535))
                     .SetCaption(u"Target port")
                     .SetHelp(u"If this field is specified (is not 0), it will override the target port "
                              u"requested by the user. If left at 0, the port that the user asked for is used."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"proxyProfile", &m_proxyProfile, "", kCodePageUtf8)
                     .SetCaption(u"Proxy profile")
                     .SetHelp(u"The name of the configured proxy profile to use."));
}

// Changes the registered proxyProfile member's default, value list and help; the entry
// constructors call it before SetDefaults(true), so "Default" is in place when the defaults are
// applied.
void ConnectInstructions::UseProxyProfileDefault() {
  AccessMemberInfo(u"proxyProfile")
      .SetCodePageStringDefault("Default")
      .SetValuesQuery(u"$proxyProfiles.All.profileName")
      .SetHelp(
          u"The name of the proxy profile to use; must match the name of one of the profiles enumerated in "
          u"the proxyProfiles portion of the setup.");
}

// AddPart folds each primitive's byte count into total; when it reports false, the field is named
// in the message and the record returns 0. The field order (allowConnect, targetHost, targetPort,
// proxyProfile) must match Decode.
uint32_t ConnectInstructions::Encode(EncoderSinkBase& ctx) const {
  uint32_t total = 0;
  if (!AddPart(total, EncodeBoolean(ctx, m_allowConnect != 0))) {
    ctx.AddError("called from ConnectInstructions::Encode() at m_allowConnect");
    return 0;
  }
  if (!AddPart(total, EncodeString(ctx, m_targetHost))) {
    ctx.AddError("called from ConnectInstructions::Encode() at m_targetHost");
    return 0;
  }
  if (!AddPart(total, EncodeWord32(ctx, m_targetPort))) {
    ctx.AddError("called from ConnectInstructions::Encode() at m_targetPort");
    return 0;
  }
  if (!AddPart(total, EncodeString(ctx, m_proxyProfile))) {
    ctx.AddError("called from ConnectInstructions::Encode() at m_proxyProfile");
    return 0;
  }
  return total;
}

uint32_t ConnectInstructions::Decode(EncodeDecodeContext& ctx, bool) {
  uint32_t total = 0;
  bool allow = false;
  if (!AddPart(total, DecodeBoolean(ctx, allow))) {
    ctx.AddError("called from ConnectInstructions::Decode() at m_allowConnect");
    return 0;
  }
  // The boolean is decoded into a local and stored as 1 or 0, so after a decode m_allowConnect
  // holds no other value.
  m_allowConnect = allow ? 1 : 0;
  if (!AddPart(total, DecodeString(ctx, m_targetHost))) {
    ctx.AddError("called from ConnectInstructions::Decode() at m_targetHost");
    return 0;
  }
  if (!AddPart(total, DecodeWord32(ctx, m_targetPort))) {
    ctx.AddError("called from ConnectInstructions::Decode() at m_targetPort");
    return 0;
  }
  if (!AddPart(total, DecodeString(ctx, m_proxyProfile))) {
    ctx.AddError("called from ConnectInstructions::Decode() at m_proxyProfile");
    return 0;
  }
  return total;
}

// Only the port is checked; the strings and allowConnect are not constrained here.
bool ConnectInstructions::IsValid(CodecLog& log) const {
  if (m_targetPort > 65535) {
    log.AddError("ConnectInstructions::IsValid(): invalid target port value");
    return false;
  }
  return true;
}

// ---- IpConnectRule ----

IpConnectRule& IpConnectRule::operator=(const IpConnectRule& other) {
  if (this == &other) return *this;
  // A rule that has already failed copies nothing; otherwise it takes the source's failure word
  // first, and af_ is then passed to each AssignPart call.
  if (af_ == 0) af_ = other.af_;
  AssignPart(af_, ipRule, other.ipRule);
  AssignPart(af_, portRangeRule, other.portRangeRule);
  AssignDescAndInstr(af_, desc, other.desc, instr, other.instr);
  return *this;
}

void IpConnectRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"ipRule", &ipRule)
                     .SetCaption(u"IP rule")
                     .SetHelp(u"IP rule portion: defines what target IP address a connection attempt must have, or "
                              u"what IP address the target DNS name must resolve to, in order for the connection "
                              u"attempt to match this rule.")
                     .SetSortKey()
                     .UpdateNestedFlag());
  RegisterRuleTail(map, portRangeRule, desc, instr);
}

uint32_t IpConnectRule::Encode(EncoderSinkBase& ctx) const {
  uint32_t total = 0;
  // The address part comes first, then the tail; if either fails, this message adds only the
  // rule's name (the part has already named its field) and 0 is returned.
  if (AddPart(total, ipRule.Encode(ctx)) && EncodeRuleTail(ctx, portRangeRule, desc, instr, total)) return total;
  ctx.AddError("called from IpConnectRule::Encode()");
  return 0;
}

uint32_t IpConnectRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  uint32_t total = 0;
  // hasDescription is passed down to both parts; IpRule::Decode ignores it.
  if (AddPart(total, ipRule.Decode(ctx, hasDescription)) &&
      DecodeRuleTail(ctx, hasDescription, portRangeRule, desc, instr, total))
    return total;
  ctx.AddError("called from IpConnectRule::Decode()");
  return 0;
}

bool IpConnectRule::IsValid(CodecLog& log) const {
  // && stops at the first failing part, and each part adds at most one message, so a rule puts at
  // most one message in the log.
  return instr.IsValid(log) && ipRule.IsValid(log) && portRangeRule.IsValid(log);
}

// ---- DnsNameConnectRule ----

DnsNameConnectRule& DnsNameConnectRule::operator=(const DnsNameConnectRule& other) {
  if (this == &other) return *this;
  if (af_ == 0) af_ = other.af_;
  AssignPart(af_, dnsNameRule, other.dnsNameRule);
  AssignPart(af_, portRangeRule, other.portRangeRule);
  AssignDescAndInstr(af_, desc, other.desc, instr, other.instr);
  return *this;
}

void DnsNameConnectRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"dnsNameRule", &dnsNameRule)
                     .SetCaption(u"DNS name rule")
                     .SetHelp(u"DNS name rule portion: defines what target DNS name a connection attempt must have, "
                              u"or what DNS name the target IP address must resolve to, in order for the connection "
                              u"attempt to match this rule.")
                     .SetSortKey()
                     .UpdateNestedFlag());
  RegisterRuleTail(map, portRangeRule, desc, instr);
}

uint32_t DnsNameConnectRule::Encode(EncoderSinkBase& ctx) const {
  uint32_t total = 0;
  if (AddPart(total, dnsNameRule.Encode(ctx)) && EncodeRuleTail(ctx, portRangeRule, desc, instr, total)) return total;
  ctx.AddError("called from DnsNameConnectRule::Encode()");
  return 0;
}

uint32_t DnsNameConnectRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  uint32_t total = 0;
  if (AddPart(total, dnsNameRule.Decode(ctx, hasDescription)) &&
      DecodeRuleTail(ctx, hasDescription, portRangeRule, desc, instr, total))
    return total;
  ctx.AddError("called from DnsNameConnectRule::Decode()");
  return 0;
}

bool DnsNameConnectRule::IsValid(CodecLog& log) const {
  // The DNS-name part adds no message of its own, so a bad name fails while leaving the log
  // unchanged.
  return instr.IsValid(log) && dnsNameRule.IsValid(log) && portRangeRule.IsValid(log);
}

// ---- list-entry forms ----

GroupIpConnectRule::GroupIpConnectRule() {
  // Any address (0 with 0 significant bits), ports 1 to 65535, connect allowed and the "Default"
  // profile: the group's rule for every target.
  ipRule.AccessMemberInfo(u"ip").SetWord32Default(0);
  ipRule.AccessMemberInfo(u"sigBits").SetByteDefault(0);
  portRangeRule.AccessMemberInfo(u"portFrom").SetWord32Default(1);
  portRangeRule.AccessMemberInfo(u"portTo").SetWord32Default(65535);
  instr.AccessMemberInfo(u"allowConnect").SetBooleanDefault(1);
  instr.UseProxyProfileDefault();
  SetDefaults(true);
}

// Delegating first sets the group defaults; the guarded base assignment then overwrites them with
// the source's parts.
GroupIpConnectRule::GroupIpConnectRule(const IpConnectRule& source) : GroupIpConnectRule() {
  IpConnectRule::operator=(source);
}

IpConnectRule* GroupIpConnectRule::Create(const IpConnectRule* source) {
  // A nothrow new yields null on lack of memory, and the list receives that null as it is; with no
  // source, a fresh entry with the defaults is made.
  return source != nullptr ? new (std::nothrow) GroupIpConnectRule(*source) : new (std::nothrow) GroupIpConnectRule();
}

// Only the proxy-profile default changes; every other member keeps the IpConnectRule default.
AccountIpConnectRule::AccountIpConnectRule() {
  instr.UseProxyProfileDefault();
  SetDefaults(true);
}

AccountIpConnectRule::AccountIpConnectRule(const IpConnectRule& source) : AccountIpConnectRule() {
  IpConnectRule::operator=(source);
}

IpConnectRule* AccountIpConnectRule::Create(const IpConnectRule* source) {
  return source != nullptr ? new (std::nothrow) AccountIpConnectRule(*source)
                           : new (std::nothrow) AccountIpConnectRule();
}

// The DNS-name entry form serves both the group and account sections; only the proxy-profile
// default is changed.
DnsNameConnectRuleEntry::DnsNameConnectRuleEntry() {
  instr.UseProxyProfileDefault();
  SetDefaults(true);
}

DnsNameConnectRuleEntry::DnsNameConnectRuleEntry(const DnsNameConnectRule& source) : DnsNameConnectRuleEntry() {
  DnsNameConnectRule::operator=(source);
}

// Same contract as GroupIpConnectRule::Create: a copy of the source, a fresh entry, or null when
// out of memory.
DnsNameConnectRule* DnsNameConnectRuleEntry::Create(const DnsNameConnectRule* source) {
  return source != nullptr ? new (std::nothrow) DnsNameConnectRuleEntry(*source)
                           : new (std::nothrow) DnsNameConnectRuleEntry();
}
