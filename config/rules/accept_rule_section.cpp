#include "config/rules/accept_rule_section.h"

#include "config/rules/rule_codec.h"

AcceptRules& AcceptRules::operator=(const AcceptRules& other) {
  if (this != &other) AssignRuleSection(*this, other);
  return *this;
}

void AcceptRules::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"ipRules", &ipRules)
                     .SetCaption(u"IP rules")
                     .SetHelp(u"Enumerates IP address-based rules for accepted connections. These are processed "
                              u"first, and if no match is found according to the IP address, the IP address is "
                              u"resolved into one or more DNS names and these are tested according to the list of "
                              u"DNS name-based rules."));
  AddMember(map, MemberInfo::MakeConstructed(u"dnsNameRules", &dnsNameRules)
                     .SetCaption(u"DNS name rules")
                     .SetHelp(u"Enumerates DNS name-based rules for accepted connections. These are processed if no "
                              u"match is found according to the list of IP address-based rules."));
}

uint32_t AcceptRules::Encode(EncoderSinkBase& ctx) {
  return EncodeRuleSection(*this, ctx, "called from AcceptRules::Encode() for IP accept rules",
                           "called from AcceptRules::Encode() for DNS name accept rules");
}

uint32_t AcceptRules::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  return DecodeRuleSection(*this, ctx, hasDescription, "called from AcceptRules::Decode() for IP accept rules",
                           "called from AcceptRules::Decode() for DNS name accept rules");
}

bool AcceptRules::IsValid(CodecLog& log) { return ipRules.IsValid(log) && dnsNameRules.IsValid(log); }

DefaultAcceptRules::DefaultAcceptRules() {
  ipRules.SetFactory(IpAcceptRuleEntry::Create);
  ipRules.SetHasDefaultEntry(true);
  SetDefaults(true);
}

DefaultAcceptRules::DefaultAcceptRules(const DefaultAcceptRules& other) : DefaultAcceptRules() { *this = other; }

DefaultAcceptRules& DefaultAcceptRules::operator=(const DefaultAcceptRules& other) {
  if (this == &other) return *this;
  af_ = other.af_;
  AcceptRules::operator=(other);
  return *this;
}
