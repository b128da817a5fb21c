/*
 * Implements the connect-rule section: one IP-rule list and one DNS-name-rule list, registered as
 * nested members. Encode, decode and assignment are handed to the shared rule-section helpers,
 * with messages that name which list failed. The group and account forms differ only in how their
 * constructors set up the lists. That setup covers the entry factory each list uses, whether the
 * IP list keeps a default entry, and then SetDefaults. Their copy constructors run this setup
 * before assigning the source.
 */
#include "config/rules/connect_rule_section.h"

#include "config/rules/rule_codec.h"

ConnectRules& ConnectRules::operator=(const ConnectRules& other) {
  if (this != &other) AssignRuleSection(*this, other);
  return *this;
}

void ConnectRules::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"ipRules", &ipRules)
                     .SetCaption(u"IP rules")
                     .SetHelp(u"Enumerates IP address-based rules for forwarded connections. If the target of a "
                              u"connection attempt is an IP address, these rules are tried first; if no match is "
                              u"found, the address is resolved into one or more DNS names, which are then tested "
                              u"against the DNS name-based rules."));
  AddMember(map, MemberInfo::MakeConstructed(u"dnsNameRules", &dnsNameRules)
                     .SetCaption(u"DNS name rules")
                     .SetHelp(u"Enumerates DNS name-based rules for forwarded connections. If the target of a "
                              u"connection attempt is a DNS name, these rules are tried first; if no match is "
                              u"found, the name is resolved into one or more IP addresses, which are then tested "
                              u"against the IP address-based rules."));
}

uint32_t ConnectRules::Encode(EncoderSinkBase& ctx) {
  return EncodeRuleSection(*this, ctx, "called from ConnectRules::Encode() for IP connect rules",
                           "called from ConnectRules::Encode() for DNS name connect rules");
}

uint32_t ConnectRules::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  return DecodeRuleSection(*this, ctx, hasDescription, "called from ConnectRules::Decode() for IP connect rules",
                           "called from ConnectRules::Decode() for DNS name connect rules");
}

// The && short-circuits, so the DNS-name list is checked only when every IP rule passed.
bool ConnectRules::IsValid(CodecLog& log) { return ipRules.IsValid(log) && dnsNameRules.IsValid(log); }

// ---- GroupConnectRules ----

GroupConnectRules::GroupConnectRules() {
  // Only the group's IP list has a default entry; the DNS-name list uses the same entry form in
  // both the group and account sections.
  ipRules.SetFactory(GroupIpConnectRule::Create);
  ipRules.SetHasDefaultEntry(true);
  dnsNameRules.SetFactory(DnsNameConnectRuleEntry::Create);
  SetDefaults(true);
}

// Delegating to the default constructor gives the copy the group factories and default-entry
// setting before the source is assigned; the ConnectRules copy constructor has no such setup.
GroupConnectRules::GroupConnectRules(const GroupConnectRules& other) : GroupConnectRules() { *this = other; }

GroupConnectRules& GroupConnectRules::operator=(const GroupConnectRules& other) {
  if (this == &other) return *this;
  // af_ lives in the single virtual AllocStatus base, so this is the same word the ConnectRules
  // assignment then works with.
  af_ = other.af_;
  ConnectRules::operator=(other);
  return *this;
}

// ---- AccountConnectRules ----

AccountConnectRules::AccountConnectRules() {
  ipRules.SetFactory(AccountIpConnectRule::Create);
  dnsNameRules.SetFactory(DnsNameConnectRuleEntry::Create);
  SetDefaults(true);
}

AccountConnectRules::AccountConnectRules(const AccountConnectRules& other) : AccountConnectRules() { *this = other; }

AccountConnectRules& AccountConnectRules::operator=(const AccountConnectRules& other) {
  if (this == &other) return *this;
  af_ = other.af_;
  ConnectRules::operator=(other);
  return *this;
}
