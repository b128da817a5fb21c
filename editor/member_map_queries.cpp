/*
 * Both queries walk the member map in key order and stop at the first match; an empty map gives
 * false. They recurse only through nested evaluators, by calling those evaluators' own HasSubPages
 * or HasHelp.
 */
#include "editor/member_map_queries.h"

#include "evaluators/member_map.h"

bool MemberMapHasSubPages(MemberMapEvaluator& evaluator) {
  for (auto& [name, member] : evaluator.GetMemberMap().m_byName) {
    if (member.m_kind != kMemberConstructed || member.m_nested == nullptr) continue;
    Evaluator& nested = *member.m_nested;
    // A section counts as drawn inline only when the member is recorded as a member map and the
    // nested evaluator also is one.
    const bool embedded = member.m_nestedIsMemberMap && nested.IsMemberMap();
    if (embedded ? nested.HasSubPages() : !nested.UsesOwnDialog()) return true;
  }
  return false;
}

bool MemberMapHasHelp(MemberMapEvaluator& evaluator) {
  for (auto& [name, member] : evaluator.GetMemberMap().m_byName) {
    if (member.m_help.Length() != 0) return true;
    if (member.m_kind == kMemberConstructed && member.m_nestedIsMemberMap && member.m_nested != nullptr &&
        member.m_nested->HasHelp())
      return true;
  }
  return false;
}
