#include "config/rules/proxy_profiles.h"

#include <new>

#include "config/rules/rule_codec.h"
#include "evaluators/validators.h"

// ---- ProxyTypeEnumInfo ----

ProxyTypeEnumInfo::ProxyTypeEnumInfo() : EnumInfo(u"ProxyType") {
  AddNamedValue(u"None", kNone);
  AddNamedValue(u"SOCKS4", kSocks4);
  AddNamedValue(u"SOCKS5", kSocks5);
  AddNamedValue(u"HTTP", kHttp);
}

const ProxyTypeEnumInfo& ProxyTypeEnumInfo::Instance() {
  static const ProxyTypeEnumInfo instance;
  return instance;
}

// ---- ProxyProfile ----

ProxyProfile& ProxyProfile::operator=(const ProxyProfile& other) {
  if (this == &other) return *this;
  if (af_ == 0) af_ = other.af_;
  if (af_ == 0) af_ = GuardedAssign(m_profileName, other.m_profileName);
  if (af_ == 0) m_proxyType = other.m_proxyType;
  if (af_ == 0) af_ = GuardedAssign(m_proxyHost, other.m_proxyHost);
  if (af_ == 0) m_proxyPort = other.m_proxyPort;
  if (af_ == 0) m_resolveLocally = other.m_resolveLocally;
  if (af_ == 0) af_ = GuardedAssign(m_proxyUsername, other.m_proxyUsername);
  if (af_ == 0) {
    m_proxyPassword = other.m_proxyPassword;
    af_ = m_proxyPassword.StoredFailure();
  }
  return *this;
}

void ProxyProfile::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"profileName", &m_profileName, "", kCodePageUtf8)
                     .SetCaption(u"Profile name")
                     .SetValidator(NameRule(false))
                     .SetHelp(u"Specifies the name of this proxy profile, to be referred to by other configuration "
                              u"settings.")
                     .SetSortKey());
  AddMember(
      map, MemberInfo::MakeByteEnum(u"proxyType", &m_proxyType, ProxyTypeEnumInfo::kNone, ProxyTypeEnumInfo::Instance())
               .SetCaption(u"Proxy type")
               .SetHelp(u"Specifies the type of proxy to connect through (if any)."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"proxyHost", &m_proxyHost, "", kCodePageUtf8)
                     .SetCaption(u"Proxy host")
                     .SetHelp(u"If a proxy type other than None is specified, the name of the proxy server to "
                              u"connect through."));
  AddMember(map, MemberInfo::MakeWord32(u"proxyPort", &m_proxyPort, 1080)
                     .SetValidator(new RangeValidator(1, 65535))
                     .SetCaption(u"Proxy port")
                     .SetHelp(u"If a proxy type other than None is specified, the port number of the proxy server "
                              u"to connect through (usual ports are 1080 for SOCKS proxies, 80 for HTTP proxies)."));
  AddMember(map, MemberInfo::MakeBoolean(u"resolveLocally", &m_resolveLocally, 0)
                     .SetCaption(u"Resolve locally")
                     .SetHelp(u"If enabled, all DNS names will be attempted to be resolved locally, passing an IP "
                              u"address to the proxy. If disabled, any DNS names specified as the target address "
                              u"will be passed to the proxy untouched."));
  AddMember(map, MemberInfo::MakeCodePageStringNc(u"proxyUsername", &m_proxyUsername, "", kCodePageUtf8)
                     .SetCaption(u"Proxy username")
                     .SetHelp(u"If the proxy server requires authentication, the username to log into the SOCKS "
                              u"proxy (SOCKS5 only)."));
  AddMember(map, MemberInfo::MakeConstructed(u"proxyPassword", &m_proxyPassword)
                     .SetCaption(u"Proxy password")
                     .SetHelp(u"If the proxy server requires authentication, the password to log into the SOCKS "
                              u"proxy (SOCKS5 only)."));
}

uint32_t ProxyProfile::Encode(EncoderSinkBase& ctx) {
  uint32_t total = 0;
  if (!AddPart(total, EncodeString(ctx, m_profileName))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_profileName");
    return 0;
  }
  if (!AddPart(total, EncodeByte(ctx, m_proxyType))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_proxyType");
    return 0;
  }
  if (!AddPart(total, EncodeString(ctx, m_proxyHost))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_proxyHost");
    return 0;
  }
  if (!AddPart(total, EncodeWord32(ctx, m_proxyPort))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_proxyPort");
    return 0;
  }
  if (!AddPart(total, EncodeBoolean(ctx, m_resolveLocally != 0))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_resolveLocally");
    return 0;
  }
  if (!AddPart(total, EncodeString(ctx, m_proxyUsername))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_proxyUsername");
    return 0;
  }
  if (!AddPart(total, EncodeString(ctx, m_proxyPassword.CiphertextData(), m_proxyPassword.CiphertextSize()))) {
    ctx.AddError("called from ProxyProfile::Encode() at m_proxyPassword");
    return 0;
  }
  return total;
}

uint32_t ProxyProfile::Decode(EncodeDecodeContext& ctx, bool) {
  uint32_t total = 0;
  if (!AddPart(total, DecodeString(ctx, m_profileName))) {
    ctx.AddError("called from ProxyProfile::Decode() at m_profileName");
    return 0;
  }
  if (!AddPart(total, DecodeByte(ctx, m_proxyType))) {
    ctx.AddError("called from ProxyProfile::Decode() at m_proxyType");
    return 0;
  }
  if (!AddPart(total, DecodeString(ctx, m_proxyHost))) {
    ctx.AddError("called from ProxyProfile::Decode() at m_proxyHost");
    return 0;
  }
  if (!AddPart(total, DecodeWord32(ctx, m_proxyPort))) {
    ctx.AddError("called from ProxyProfile::Decode() at m_proxyPort");
    return 0;
  }
  bool resolveLocally = false;
  if (!AddPart(total, DecodeBoolean(ctx, resolveLocally))) {
    ctx.AddError("called from ProxyProfile::Decode() at m_resolveLocally");
    return 0;
  }
  m_resolveLocally = resolveLocally ? 1 : 0;
  if (!AddPart(total, DecodeString(ctx, m_proxyUsername))) {
    ctx.AddError("called from ProxyProfile::Decode() at m_proxyUsername");
    return 0;
  }
  datavect<uint8_t> stored;
  if (!AddPart(total, DecodeString(ctx, stored)) ||
      m_proxyPassword.LoadStoredBytes(stored.data(), stored.Size()) != 0) {
    ctx.AddError("called from ProxyProfile::Decode() at m_proxyPassword");
    return 0;
  }
  return total;
}

bool ProxyProfile::IsValid(CodecLog& log) {
  if (m_proxyType > ProxyTypeEnumInfo::kHttp) {
    log.AddError("ProxyProfile::IsValid(): invalid proxy type value");
    return false;
  }
  if (m_proxyType != ProxyTypeEnumInfo::kNone && m_proxyHost.size() == 0) {
    log.AddError("ProxyProfile::IsValid(): empty proxy host value");
    return false;
  }
  if (m_proxyPort == 0 || m_proxyPort > 65535) {
    log.AddError("ProxyProfile::IsValid(): invalid proxy port value");
    return false;
  }
  return true;
}

// ---- ProxyProfileEntry ----

ProxyProfileEntry::ProxyProfileEntry() {
  AccessMemberInfo(u"profileName").SetCodePageStringDefault("Default");
  SetDefaults(true);
}

ProxyProfileEntry::ProxyProfileEntry(const ProxyProfile& source) : ProxyProfileEntry() {
  ProxyProfile::operator=(source);
}

ProxyProfile* ProxyProfileEntry::Create(const ProxyProfile* source) {
  return source != nullptr ? new (std::nothrow) ProxyProfileEntry(*source) : new (std::nothrow) ProxyProfileEntry();
}
