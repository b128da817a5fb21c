#include "config/rules/listen_rules.h"

#include <new>

#include "config/rules/rule_codec.h"

// ---- ListenInstructions ----

ListenInstructions& ListenInstructions::operator=(const ListenInstructions& other) {
  if (this == &other) return *this;
  if (af_ == 0) af_ = other.af_;
  if (af_ == 0) allowListen = other.allowListen;
  if (af_ == 0) {
    acceptRules = other.acceptRules;
    af_ = acceptRules.af_;
  }
  return *this;
}

void ListenInstructions::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeBoolean(u"allowListen", &allowListen, 0)
                     .SetCaption(u"Allow listening")
                     .SetHelp(u"Whether to accept a request for listening which matches this rule."));
  AddMember(map, MemberInfo::MakeConstructed(u"acceptRules", &acceptRules)
                     .SetCaption(u"Accept rules")
                     .SetHelp(u"Additional accept rules which apply to incoming connections to a listening socket "
                              u"which matches this rule."));
}

uint32_t ListenInstructions::Encode(EncoderSinkBase& ctx) {
  uint32_t total = 0;
  if (AddPart(total, EncodeBoolean(ctx, allowListen != 0)) && AddPart(total, acceptRules.Encode(ctx))) return total;
  ctx.AddError("called from ListenInstructions::Encode()");
  return 0;
}

uint32_t ListenInstructions::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  uint32_t total = 0;
  bool allow = false;
  if (AddPart(total, DecodeBoolean(ctx, allow))) {
    allowListen = allow ? 1 : 0;
    if (AddPart(total, acceptRules.Decode(ctx, hasDescription))) return total;
  }
  ctx.AddError("called from ListenInstructions::Decode()");
  return 0;
}

bool ListenInstructions::IsValid(CodecLog& log) { return acceptRules.IsValid(log); }

// ---- ListenRule ----

ListenRule& ListenRule::operator=(const ListenRule& other) {
  if (this == &other) return *this;
  if (af_ == 0) af_ = other.af_;
  AssignPart(af_, ipRule, other.ipRule);
  AssignPart(af_, portRangeRule, other.portRangeRule);
  AssignDescAndInstr(af_, desc, other.desc, instr, other.instr);
  return *this;
}

void ListenRule::RegisterMembers(MemberMap& map) {
  AddMember(map, MemberInfo::MakeConstructed(u"ipRule", &ipRule)
                     .SetCaption(u"IP rule")
                     .SetHelp(u"DNS name rule portion: defines what interface a listening request must specify in "
                              u"order for the connection attempt to match this rule.")
                     .SetSortKey()
                     .UpdateNestedFlag());
  AddMember(map, MemberInfo::MakeConstructed(u"portRangeRule", &portRangeRule)
                     .SetCaption(u"Port range rule")
                     .SetHelp(u"Port range rule portion: defines what port a listening request must specify in "
                              u"order for it to match this rule.")
                     .SetSortKey()
                     .UpdateNestedFlag());
  RegisterDescAndInstr(map, desc, instr,
                       u"Instructions: specifies what is to be done with a listening request which matches "
                       u"this rule.");
}

uint32_t ListenRule::Encode(EncoderSinkBase& ctx) {
  uint32_t total = 0;
  if (AddPart(total, ipRule.Encode(ctx)) && EncodeRuleTail(ctx, portRangeRule, desc, instr, total)) return total;
  ctx.AddError("called from ListenRule::Encode()");
  return 0;
}

uint32_t ListenRule::Decode(EncodeDecodeContext& ctx, bool hasDescription) {
  uint32_t total = 0;
  if (AddPart(total, ipRule.Decode(ctx, hasDescription)) &&
      DecodeRuleTail(ctx, hasDescription, portRangeRule, desc, instr, total))
    return total;
  ctx.AddError("called from ListenRule::Decode()");
  return 0;
}

bool ListenRule::IsValid(CodecLog& log) {
  return instr.IsValid(log) && ipRule.IsValid(log) && portRangeRule.IsValid(log);
}

// ---- ListenRuleEntry ----

ListenRuleEntry::ListenRuleEntry() {
  ipRule.AccessMemberInfo(u"ip").SetWord32Default(0);
  ipRule.AccessMemberInfo(u"sigBits").SetByteDefault(0);
  portRangeRule.AccessMemberInfo(u"portFrom").SetWord32Default(0);
  portRangeRule.AccessMemberInfo(u"portTo").SetWord32Default(65535);
  instr.AccessMemberInfo(u"allowListen").SetBooleanDefault(1);
  instr.acceptRules.ipRules.SetFactory(IpAcceptRuleEntry::Create);
  instr.acceptRules.ipRules.SetHasDefaultEntry(true);
  SetDefaults(true);
}

ListenRuleEntry::ListenRuleEntry(const ListenRule& source) : ListenRuleEntry() { ListenRule::operator=(source); }

ListenRule* ListenRuleEntry::Create(const ListenRule* source) {
  return source != nullptr ? new (std::nothrow) ListenRuleEntry(*source) : new (std::nothrow) ListenRuleEntry();
}

// ---- AccountListenRules ----

AccountListenRules::AccountListenRules(const AccountListenRules& other) : RuleList<ListenRule>() { *this = other; }

AccountListenRules& AccountListenRules::operator=(const AccountListenRules& other) {
  if (this == &other) return *this;
  if (AllocFailure() == 0 && other.AllocFailure() != 0) RecordAllocFailure(other.AllocFailure());
  if (AllocFailure() != 0) return *this;
  RuleList<ListenRule>::operator=(other);
  if (AllocFailure() != 0) return *this;
  if (m_extraLists.GuardedAssign(other.m_extraLists) != 0) RecordAllocFailure(m_extraLists.af_);
  return *this;
}

// ---- GroupListenRules ----

GroupListenRules::GroupListenRules() { EnableDefaultEntry(ListenRuleEntry::Create); }

GroupListenRules::GroupListenRules(const GroupListenRules& other) : GroupListenRules() { *this = other; }

GroupListenRules& GroupListenRules::operator=(const GroupListenRules& other) {
  AccountListenRules::operator=(other);
  return *this;
}
