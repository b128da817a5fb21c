#include "config/rules/srv_side_fwding.h"

#include <string>

#include "VoRarEzu/text/text.h"
#include "config/rules/rule_codec.h"
#include "evaluators/validators.h"

namespace {

constexpr const char16_t* kDescHelp = u"Arbitrary information describing this rule.";

// "called from <cls>::<op>() at <field>" into the log; 0.
uint32_t Fail(CodecLog& log, const char* cls, const char* op, const char* field) {
  const std::string text = std::string("called from ") + cls + "::" + op + "() at " + field;
  log.AddError(text.c_str());
  return 0;
}

bool PortInRange(uint32_t port) { return port >= 1 && port <= 65535; }

MemberInfo PortMember(const char16_t* name, uint32_t* field, uint32_t defaultValue) {
  return MemberInfo::MakeWord32(name, field, defaultValue).SetValidator(new RangeValidator(1, 65535));
}

// The leading fields of both rule kinds: listening interface and port, target host and
// port. False after reporting the failed field from `cls`.
template <class Rule>
bool EncodeEndpoint(EncoderSinkBase& ctx, const char* cls, Rule& rule, uint32_t& total) {
  const char* field = nullptr;
  if (!AddPart(total, EncodeWord32(ctx, rule.m_nListenIntf)))
    field = "m_nListenIntf";
  else if (!AddPart(total, EncodeWord32(ctx, rule.m_nListenPort)))
    field = "m_nListenPort";
  else if (!AddPart(total, EncodeString(ctx, rule.m_sTargetHost)))
    field = "m_sTargetHost";
  else if (!AddPart(total, EncodeWord32(ctx, rule.m_nTargetPort)))
    field = "m_nTargetPort";
  if (field == nullptr) return true;
  Fail(ctx.m_log, cls, "Encode", field);
  return false;
}

template <class Rule>
bool DecodeEndpoint(EncodeDecodeContext& ctx, const char* cls, Rule& rule, uint32_t& total) {
  const char* field = nullptr;
  if (!AddPart(total, DecodeWord32(ctx, rule.m_nListenIntf)))
    field = "m_nListenIntf";
  else if (!AddPart(total, DecodeWord32(ctx, rule.m_nListenPort)))
    field = "m_nListenPort";
  else if (!AddPart(total, DecodeString(ctx, rule.m_sTargetHost)))
    field = "m_sTargetHost";
  else if (!AddPart(total, DecodeWord32(ctx, rule.m_nTargetPort)))
    field = "m_nTargetPort";
  if (field == nullptr) return true;
  Fail(ctx.m_log, cls, "Decode", field);
  return false;
}

}  // namespace

int CompareSrvSideRuleOrder(uint32_t intfA, uint32_t portA, uint32_t intfB, uint32_t portB) {
  if (intfA != intfB) return intfA < intfB ? -1 : 1;
  if (portA != portB) return portA < portB ? -1 : 1;
  return 0;
}

bool HasUnknownProxyProfile(const EntryList<SrvSideC2SRule>& rules, const EntryList<ProxyProfile>& profiles) {
  return FirstUnknownProxyProfile(rules, profiles) != nullptr;
}

const NoCrtString* FirstUnknownProxyProfile(const EntryList<SrvSideC2SRule>& rules,
                                            const EntryList<ProxyProfile>& profiles) {
  for (uint32_t i = 0; i < rules.Count(); ++i)
    if (FindByName(profiles, rules.GetAt(i).m_sProxyProfile) == nullptr) return &rules.GetAt(i).m_sProxyProfile;
  return nullptr;
}

// ---- SrvSideS2CRule ----

SrvSideS2CRule::SrvSideS2CRule() { SetDefaults(false); }

SrvSideS2CRule::SrvSideS2CRule(const SrvSideS2CRule& other) = default;

SrvSideS2CRule& SrvSideS2CRule::operator=(const SrvSideS2CRule& other) {
  if (this == &other) return *this;
  MemberMapEvaluator::operator=(other);
  m_nListenIntf = other.m_nListenIntf;
  m_nListenPort = other.m_nListenPort;
  m_sTargetHost.Assign(other.m_sTargetHost);
  m_nTargetPort = other.m_nTargetPort;
  m_acceptRules = other.m_acceptRules;
  m_desc.Assign(other.m_desc);
  return *this;
}

SrvSideS2CRule::~SrvSideS2CRule() = default;

void SrvSideS2CRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeIpAddress(u"listenIntf", &m_nListenIntf, 0)
                     .SetCaption(u"Listening interface")
                     .SetSortKey()
                     .SetHelp(u"The local interface at which Halvern should listen for connections to forward "
                              u"under this rule. 127.0.0.1 accepts only connections from the server machine, "
                              u"0.0.0.0 accepts connections from anywhere on the server's network, and a specific "
                              u"address accepts connections only through that interface."));
  AddMember(map, PortMember(u"listenPort", &m_nListenPort, 0)
                     .SetCaption(u"Listening port")
                     .SetSortKey()
                     .SetHelp(u"The local port at which Halvern should listen."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"targetHost", &m_sTargetHost, "", kCodePageAscii)
                     .SetValidator(new NonEmptyValidator())
                     .SetCaption(u"Target host")
                     .SetHelp(u"The destination server, a DNS name or an IP address, to which Halvern asks the "
                              u"client to forward connections accepted at the listening interface and port."));
  AddMember(map, PortMember(u"targetPort", &m_nTargetPort, 999)
                     .SetCaption(u"Target port")
                     .SetHelp(u"The destination port to which Halvern asks the client to forward connections "
                              u"accepted at the listening interface and port."));
  AddMember(map, MemberInfo::MakeConstructed(u"acceptRules", &m_acceptRules)
                     .SetCaption(u"Accept rules")
                     .SetHelp(u"Additional rules mandating from which servers forwarded connections should be "
                              u"accepted."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"desc", &m_desc, "", kCodePageUtf8)
                     .SetCaption(u"Description")
                     .SetHelp(kDescHelp));
}

uint32_t SrvSideS2CRule::Encode(EncoderSinkBase& ctx) {
  constexpr const char* kCls = "SrvSideS2CRule";
  uint32_t total = 0;
  if (!EncodeEndpoint(ctx, kCls, *this, total)) return 0;
  if (!AddPart(total, m_acceptRules.Encode(ctx))) return Fail(ctx.m_log, kCls, "Encode", "m_acceptRules");
  if (!AddPart(total, EncodeString(ctx, m_desc))) return Fail(ctx.m_log, kCls, "Encode", "m_desc");
  return total;
}

uint32_t SrvSideS2CRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  constexpr const char* kCls = "SrvSideS2CRule";
  uint32_t total = 0;
  if (!DecodeEndpoint(ctx, kCls, *this, total)) return 0;
  if (!AddPart(total, m_acceptRules.Decode(ctx, hasDescription)))
    return Fail(ctx.m_log, kCls, "Decode", "m_acceptRules");
  if (!DecodeDescription(ctx, hasDescription, m_desc, total)) return Fail(ctx.m_log, kCls, "Decode", "m_desc");
  return total;
}

bool SrvSideS2CRule::IsValid(CodecLog& log) {
  if (!PortInRange(m_nListenPort)) {
    log.AddError("SrvSideS2CRule::IsValid(): invalid listen port value");
    return false;
  }
  if (!PortInRange(m_nTargetPort)) {
    log.AddError("SrvSideS2CRule::IsValid(): invalid target port value");
    return false;
  }
  if (!m_acceptRules.IsValid(log)) {
    log.AddError("called from SrvSideS2CRule::IsValid() at m_acceptRules");
    return false;
  }
  return true;
}

// ---- SrvSideC2SRule ----

SrvSideC2SRule::SrvSideC2SRule() { SetDefaults(false); }

SrvSideC2SRule::SrvSideC2SRule(const SrvSideC2SRule& other) = default;

SrvSideC2SRule& SrvSideC2SRule::operator=(const SrvSideC2SRule& other) {
  if (this == &other) return *this;
  MemberMapEvaluator::operator=(other);
  m_nListenIntf = other.m_nListenIntf;
  m_nListenPort = other.m_nListenPort;
  m_sTargetHost.Assign(other.m_sTargetHost);
  m_nTargetPort = other.m_nTargetPort;
  m_sProxyProfile.Assign(other.m_sProxyProfile);
  m_desc.Assign(other.m_desc);
  return *this;
}

SrvSideC2SRule::~SrvSideC2SRule() = default;

void SrvSideC2SRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeIpAddress(u"listenIntf", &m_nListenIntf, 0)
                     .SetCaption(u"Listening interface")
                     .SetSortKey()
                     .SetHelp(u"The local interface at which the client should listen for connections to forward "
                              u"under this rule. 127.0.0.1 accepts only connections from the client machine, "
                              u"0.0.0.0 accepts connections from anywhere on the client's network, and a specific "
                              u"address accepts connections only through that interface."));
  AddMember(map, PortMember(u"listenPort", &m_nListenPort, 999)
                     .SetCaption(u"Listening port")
                     .SetSortKey()
                     .SetHelp(u"The port at which the client should listen."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"targetHost", &m_sTargetHost, "", kCodePageAscii)
                     .SetValidator(new NonEmptyValidator())
                     .SetCaption(u"Target host")
                     .SetHelp(u"The destination server, a DNS name or an IP address, to which Halvern forwards "
                              u"connections accepted by the client."));
  AddMember(map, PortMember(u"targetPort", &m_nTargetPort, 999)
                     .SetCaption(u"Target port")
                     .SetHelp(u"The destination port to which Halvern forwards connections accepted by the "
                              u"client."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"proxyProfile", &m_sProxyProfile, "", kCodePageUtf8)
                     .SetValidator(new NonEmptyValidator())
                     .SetValuesQuery(u"$proxyProfiles.All.profileName")
                     .SetCaption(u"Proxy profile")
                     .SetHelp(u"The name of the configured proxy profile that Halvern should use when forwarding "
                              u"the connection."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"desc", &m_desc, "", kCodePageUtf8)
                     .SetCaption(u"Description")
                     .SetHelp(kDescHelp));
}

uint32_t SrvSideC2SRule::Encode(EncoderSinkBase& ctx) {
  constexpr const char* kCls = "SrvSideC2SRule";
  uint32_t total = 0;
  if (!EncodeEndpoint(ctx, kCls, *this, total)) return 0;
  if (!AddPart(total, EncodeString(ctx, m_sProxyProfile))) return Fail(ctx.m_log, kCls, "Encode", "m_sProxyProfile");
  if (!AddPart(total, EncodeString(ctx, m_desc))) return Fail(ctx.m_log, kCls, "Encode", "m_desc");
  return total;
}

uint32_t SrvSideC2SRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  constexpr const char* kCls = "SrvSideC2SRule";
  uint32_t total = 0;
  if (!DecodeEndpoint(ctx, kCls, *this, total)) return 0;
  if (!AddPart(total, DecodeString(ctx, m_sProxyProfile))) return Fail(ctx.m_log, kCls, "Decode", "m_sProxyProfile");
  if (!DecodeDescription(ctx, hasDescription, m_desc, total)) return Fail(ctx.m_log, kCls, "Decode", "m_desc");
  return total;
}

bool SrvSideC2SRule::IsValid(CodecLog& log) {
  const char* error = nullptr;
  if (!PortInRange(m_nListenPort))
    error = "SrvSideC2SRule::IsValid(): invalid listen port value";
  else if (m_sTargetHost.size() == 0)
    error = "SrvSideC2SRule::IsValid(): empty target host value";
  else if (!PortInRange(m_nTargetPort))
    error = "SrvSideC2SRule::IsValid(): invalid target port value";
  if (error == nullptr) return true;
  log.AddError(error);
  return false;
}

// ---- SrvSideFwding ----

SrvSideFwding::SrvSideFwding() = default;

SrvSideFwding::SrvSideFwding(const SrvSideFwding& other) = default;

SrvSideFwding& SrvSideFwding::operator=(const SrvSideFwding& other) {
  if (this == &other) return *this;
  MemberMapEvaluator::operator=(other);
  c2s = other.c2s;
  s2c = other.s2c;
  return *this;
}

SrvSideFwding::~SrvSideFwding() = default;

void SrvSideFwding::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"c2s", &c2s)
                     .SetCaption(u"Client-2-server")
                     .SetHelp(u"Defines port forwarding rules for connections established in the direction from the "
                              u"SSH client to the server."));
  AddMember(map, MemberInfo::MakeConstructed(u"s2c", &s2c)
                     .SetCaption(u"Server-2-client")
                     .SetHelp(u"Defines port forwarding rules for connections established in the direction from the "
                              u"SSH server to the client."));
}
