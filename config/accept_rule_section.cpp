/*
 * AcceptRules holds the IP-address and DNS-name rule lists for accepted connections. It registers
 * both as settings members, encodes and decodes them IP first, and checks that both are valid.
 * DefaultAcceptRules gives its IP list an entry factory and a default entry before applying
 * defaults. Both assignments record the first allocation failure in af_ and stop copying once it
 * is set.
 */
#include "config/accept_rule_section.h"

AcceptRules& AcceptRules::operator=(const AcceptRules& other) {
  if (this == &other) return *this;
  // A failure already recorded here or in other stops the copy. Each later step runs only while
  // af_ is still 0, so the first failure is kept and the members not yet reached keep their old
  // values.
  if (af_ == 0) af_ = other.af_;
  if (af_ == 0) {
    ipRules = other.ipRules;
    af_ = ipRules.AllocFailure();
  }
  if (af_ == 0) {
    dnsNameRules = other.dnsNameRules;
    af_ = dnsNameRules.AllocFailure();
  }
  // The extra lists report allocation failure through GuardedAssign's result instead of
  // AllocFailure.
  if (af_ == 0) af_ = extraIpRules.GuardedAssign(other.extraIpRules);
  if (af_ == 0) af_ = extraDnsNameRules.GuardedAssign(other.extraDnsNameRules);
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

// Both Encode and Decode treat a 0 result from either list as failure: they add an error naming
// the list and return 0. Otherwise they return the sum of the two results, so the DNS list is
// never processed after the IP list fails.
uint32_t AcceptRules::Encode(EncoderSinkBase& ctx) {
  const uint32_t ip = ipRules.Encode(ctx);
  if (ip == 0) {
    ctx.AddError("called from AcceptRules::Encode() for IP accept rules");
    return 0;
  }
  const uint32_t dns = dnsNameRules.Encode(ctx);
  if (dns == 0) {
    ctx.AddError("called from AcceptRules::Encode() for DNS name accept rules");
    return 0;
  }
  return ip + dns;
}

uint32_t AcceptRules::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  const uint32_t ip = ipRules.Decode(ctx, hasDescription);
  if (ip == 0) {
    ctx.AddError("called from AcceptRules::Decode() for IP accept rules");
    return 0;
  }
  const uint32_t dns = dnsNameRules.Decode(ctx, hasDescription);
  if (dns == 0) {
    ctx.AddError("called from AcceptRules::Decode() for DNS name accept rules");
    return 0;
  }
  return ip + dns;
}

// && stops at the first invalid list, so the DNS list is neither checked nor logged when the IP
// list fails.
bool AcceptRules::IsValid(CodecLog& log) { return ipRules.IsValid(log) && dnsNameRules.IsValid(log); }

DefaultAcceptRules::DefaultAcceptRules() {
  ipRules.SetFactory(IpAcceptRuleEntry::Create);
  ipRules.SetHasDefaultEntry(true);
  // SetDefaults runs only after the IP list has its factory and default entry.
  SetDefaults(true);
}

// Delegates to the default constructor so the IP list's factory and default entry are in place,
// then copies through operator=.
DefaultAcceptRules::DefaultAcceptRules(const DefaultAcceptRules& other) : DefaultAcceptRules() { *this = other; }

DefaultAcceptRules& DefaultAcceptRules::operator=(const DefaultAcceptRules& other) {
  if (this == &other) return *this;
  // Unlike the base assignment, a failure already recorded in this object is overwritten by
  // other's af_. The base assignment then copies only when that value is 0.
  af_ = other.af_;
  AcceptRules::operator=(other);
  return *this;
}
