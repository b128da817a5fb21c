// Listen rules: whether the server opens a listening socket when a client asks it to
// listen for forwarded connections (matched by interface address and port), and which
// further accept rules apply to the connections that arrive there. Codec, check and
// assignment conventions as in address_rules.h; the description flag reaches the nested
// accept rules too.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/nocrt_sorted_list.h"
#include "config/rules/accept_rule_section.h"
#include "config/rules/address_rules.h"
#include "config/rules/owned_lists.h"
#include "evaluators/rule_list.h"

class ListenInstructions : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  ListenInstructions() = default;
  ListenInstructions(const ListenInstructions& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: allowListen, acceptRules.
  ListenInstructions& operator=(const ListenInstructions& other);

  void RegisterMembers(MemberMap& map) override;

  // allowListen, then the accept rules; any failure adds "called from
  // ListenInstructions::Encode()" / "... Decode()".
  uint32_t Encode(EncoderSinkBase& ctx);
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // The accept rules' check.
  bool IsValid(CodecLog& log);

  BYTE allowListen = 0;
  AcceptRules acceptRules;
};

class ListenRule : public MemberMapEvaluator, public virtual AllocStatus {
 public:
  ListenRule() = default;
  ListenRule(const ListenRule& other) : AllocStatus(), MemberMapEvaluator(other) { *this = other; }
  // Guarded: ipRule, portRangeRule, desc, instr.
  ListenRule& operator=(const ListenRule& other);

  void RegisterMembers(MemberMap& map) override;

  // Any failure, that of `desc` included, adds "called from ListenRule::Encode()" /
  // "... Decode()".
  uint32_t Encode(EncoderSinkBase& ctx);
  uint32_t Decode(EncodeDecodeContext& ctx, bool hasDescription);
  // instr (its accept rules), then ipRule, then portRangeRule.
  bool IsValid(CodecLog& log);

  IpRule ipRule;
  // Port 0 is a valid port here.
  PortRangeRule portRangeRule{0};
  NoCrtString desc;
  ListenInstructions instr;
};

// The group form: any interface, every port, granted, with accept rules whose IP list
// holds the IpAcceptRuleEntry default. Its copy constructor builds the same, then assigns.
class ListenRuleEntry : public ListenRule {
 public:
  ListenRuleEntry();
  ListenRuleEntry(const ListenRuleEntry& other) : ListenRuleEntry(static_cast<const ListenRule&>(other)) {}
  explicit ListenRuleEntry(const ListenRule& source);
  // The list factory: a copy of `source` in this form, or a new entry; null when out of memory.
  static ListenRule* Create(const ListenRule* source);
};

// Masked address (larger first), then the port range.
template <>
struct NoCrtSortOrder<ListenRule> {
  static int Compare(const ListenRule& a, const ListenRule& b) {
    const int order = IpRule::CompareSortOrder(a.ipRule, b.ipRule);
    return order != 0 ? order : PortRangeRule::CompareSortOrder(a.portRangeRule, b.portRangeRule);
  }
};

// An account's listen rules: plain ListenRule entries, no default entry, and a vector of
// further lists.
class AccountListenRules : public RuleList<ListenRule> {
 public:
  AccountListenRules() = default;
  // Default construction, then the assignment.
  AccountListenRules(const AccountListenRules& other);
  // The list status takes the source's when 0 and a set status ends the copy; then the
  // entries, then the further lists; the status ends as the further lists' failure value.
  AccountListenRules& operator=(const AccountListenRules& other);

  OwnedLists<RuleList<ListenRule>> m_extraLists;
};

// A group's listen rules: ListenRuleEntry entries and one default entry.
class GroupListenRules : public AccountListenRules {
 public:
  GroupListenRules();
  // Default construction (the default entry first), then the assignment.
  GroupListenRules(const GroupListenRules& other);
  GroupListenRules& operator=(const GroupListenRules& other);
};
