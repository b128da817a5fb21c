/*
 * Implements DomainOrderEntry. It registers the entry's priority and domain members with their
 * defaults, captions and help. It copies both fields together with the base state. It also
 * supplies the two rules a sorted list of these entries relies on: ordering by priority, and
 * distinctness by domain name with A-Z folded.
 */
#include "config/access/domain_order.h"

#include "evaluators/language_text.h"
#include "evaluators/validators.h"

DomainOrderEntry::DomainOrderEntry() { SetDefaults(false); }

DomainOrderEntry::DomainOrderEntry(const DomainOrderEntry& other)
    : MemberMapEvaluator(other), priority(other.priority), domain(other.domain) {}

// The self-assignment check comes first, then the base part, then the two fields.
DomainOrderEntry& DomainOrderEntry::operator=(const DomainOrderEntry& other) {
  if (this == &other) return *this;
  MemberMapEvaluator::operator=(other);
  priority = other.priority;
  domain = other.domain;
  return *this;
}

DomainOrderEntry::~DomainOrderEntry() = default;

void DomainOrderEntry::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeWord32(u"priority", &priority, 100)
                     .SetCaption(u"Priority")
                     .SetSortKey()
                     .SetHelp(u"Domain names will be tried in the order from the lowest to the highest numeric "
                              u"priority value. No two domain order entries can have equal priority."));
  AddMember(map, MemberInfo::MakeUnicodeString(u"domain", &domain, u"")
                     .SetCaption(u"Domain")
                     .SetUnique()
                     .SetValidator(NameRule(false))
                     .SetHelp(u"The name of a Windows domain in which to look up login names that do not specify "
                              u"a domain (see Priority). If empty, the local machine name is used. No two domain "
                              u"order entries can have the same domain."));
}

bool DomainOrderEntry::IsDistinctFrom(const DomainOrderEntry& other) const {
  // For example, "Corp" and "CORP" compare equal here, so two entries naming them are not
  // distinct.
  return CompareUnitsFoldingAZ(domain, other.domain, true) != 0;
}

int CompareDomainOrderEntries(const DomainOrderEntry& a, const DomainOrderEntry& b) {
  // The priorities are compared with < and > rather than subtracted. As unsigned values, 0 minus
  // 4294967295 wraps to 1 and would order the pair the wrong way round.
  return a.priority < b.priority ? -1 : (a.priority > b.priority ? 1 : 0);
}
