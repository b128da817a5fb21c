// DomainOrderEntry: one domain of the root's `domainOrder` list, which gives the order
// in which Windows domains are tried for a login name without a domain. The list runs
// in ascending priority; no two entries share a priority or a domain (A-Z folded).
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "evaluators/member_map.h"
#include "evaluators/sorted_list_evaluator.h"

class DomainOrderEntry : public MemberMapEvaluator {
 public:
  // Priority 100, empty domain.
  DomainOrderEntry();
  DomainOrderEntry(const DomainOrderEntry& other);
  // `priority`, then `domain`.
  DomainOrderEntry& operator=(const DomainOrderEntry& other);
  ~DomainOrderEntry() override;

  void RegisterMembers(MemberMap& map) override;

  // The content rule of the list: the domains differ with A-Z folded.
  bool IsDistinctFrom(const DomainOrderEntry& other) const;

  uint32_t priority = 0;
  // Empty for the local machine.
  WString domain;
};

// Priorities as unsigned numbers: -1, 0 or 1.
int CompareDomainOrderEntries(const DomainOrderEntry& a, const DomainOrderEntry& b);

template <>
struct NoCrtSortOrder<DomainOrderEntry> {
  static int Compare(const DomainOrderEntry& a, const DomainOrderEntry& b) { return CompareDomainOrderEntries(a, b); }
};

// Empty at construction, no default entry.
using DomainOrderList = SortedListEvaluator<DomainOrderEntry>;
