#include "config/rules/proxy_profile_list.h"

#include <cstring>

namespace {

// The index of the first profile of that name, or -1.
int32_t IndexOfName(const EntryList<ProxyProfile>& profiles, const NoCrtString& name) {
  for (uint32_t i = 0; i < profiles.Count(); ++i) {
    const NoCrtString& candidate = profiles.GetAt(i).m_profileName;
    if (candidate.size() == name.size() && std::memcmp(candidate.c_str(), name.c_str(), name.size()) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

template <class Rule>
const NoCrtString* FirstUnknown(const EntryList<Rule>& rules, const EntryList<ProxyProfile>& profiles) {
  for (uint32_t i = 0; i < rules.Count(); ++i) {
    const NoCrtString& name = rules.GetAt(i).instr.m_proxyProfile;
    if (IndexOfName(profiles, name) < 0) return &name;
  }
  return nullptr;
}

}  // namespace

ProxyProfileList::ProxyProfileList() { EnableDefaultEntry(ProxyProfileEntry::Create); }

ProxyProfileList::ProxyProfileList(const ProxyProfileList& other) : ProxyProfileList() { *this = other; }

ProxyProfile* ProxyProfileList::FindByName(const NoCrtString& name) const { return ::FindByName(*this, name); }

ProxyProfile* FindByName(const EntryList<ProxyProfile>& profiles, const NoCrtString& name) {
  const int32_t index = IndexOfName(profiles, name);
  return index >= 0 ? &profiles.GetAt(static_cast<uint32_t>(index)) : nullptr;
}

void EraseByName(EntryList<ProxyProfile>& profiles, const NoCrtString& name) {
  const int32_t index = IndexOfName(profiles, name);
  if (index >= 0) profiles.EraseAt(static_cast<uint32_t>(index));
}

bool HasUnknownProxyProfile(const EntryList<IpConnectRule>& rules, const EntryList<ProxyProfile>& profiles) {
  return FirstUnknown(rules, profiles) != nullptr;
}

bool HasUnknownProxyProfile(const EntryList<DnsNameConnectRule>& rules, const EntryList<ProxyProfile>& profiles) {
  return FirstUnknown(rules, profiles) != nullptr;
}

const NoCrtString* FirstUnknownProxyProfile(const EntryList<IpConnectRule>& rules,
                                            const EntryList<ProxyProfile>& profiles) {
  return FirstUnknown(rules, profiles);
}

const NoCrtString* FirstUnknownProxyProfile(const EntryList<DnsNameConnectRule>& rules,
                                            const EntryList<ProxyProfile>& profiles) {
  return FirstUnknown(rules, profiles);
}
