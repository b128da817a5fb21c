// The root's list of proxy profiles, and the lookups by profile name that the settings
// validation uses. Names compare as bytes: same length, same bytes, case counts.
#pragma once

#include "config/rules/connect_rules.h"
#include "config/rules/proxy_profiles.h"
#include "evaluators/rule_list.h"

class ProxyProfileListBase : public RuleList<ProxyProfile> {};

// Makes every profile as a ProxyProfileEntry and holds one default profile "Default".
class ProxyProfileList : public ProxyProfileListBase {
 public:
  ProxyProfileList();
  // As the constructor, then the assignment.
  ProxyProfileList(const ProxyProfileList& other);
  ProxyProfileList& operator=(const ProxyProfileList& other) = default;

  // The first profile in list order with exactly the bytes of `name`, else null.
  ProxyProfile* FindByName(const NoCrtString& name) const;

  // The name and validity checks that saving runs on every profile.
  bool CheckEntryForSaving(Evaluator& entry, WString& error) override;
};

// The first profile in list order with exactly the bytes of `name`, else null.
ProxyProfile* FindByName(const EntryList<ProxyProfile>& profiles, const NoCrtString& name);
// Destroys the first profile of that name and closes the gap; nothing when there is none.
void EraseByName(EntryList<ProxyProfile>& profiles, const NoCrtString& name);

// True as soon as a rule, in list order, names a profile that FindByName does not find;
// false when every name is found, also for an empty list.
bool HasUnknownProxyProfile(const EntryList<IpConnectRule>& rules, const EntryList<ProxyProfile>& profiles);
bool HasUnknownProxyProfile(const EntryList<DnsNameConnectRule>& rules, const EntryList<ProxyProfile>& profiles);
// The profile name of the first rule, in list order, that FindByName does not find;
// null when every name is found.
const NoCrtString* FirstUnknownProxyProfile(const EntryList<IpConnectRule>& rules,
                                            const EntryList<ProxyProfile>& profiles);
const NoCrtString* FirstUnknownProxyProfile(const EntryList<DnsNameConnectRule>& rules,
                                            const EntryList<ProxyProfile>& profiles);
