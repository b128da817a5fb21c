// Small builders shared by the member registrations of group and account entries.
#pragma once

#include "evaluators/member_conditions.h"
#include "evaluators/member_map.h"
#include "evaluators/validators.h"

namespace access_members {

// Help of `srvSideFwding`, the same in every entry.
inline constexpr WCHAR kSrvSideFwdingHelp[] =
    u"Port forwardings requested and managed by the server rather than by the client, so that forwarding rules "
    u"can be configured centrally.";

// A name: required only while the member is enabled, never with a blank at either end.
inline RefPtr<Validator> NameRequiredWhileEnabled() {
  return RefPtr<Validator>(new ConditionValidator(new NonEmptyValidator(), new TrimmedNameValidator()));
}

// `*field == value`, chained before `next` when given.
inline MemberCondition* ByteIs(BYTE* field, BYTE value, MemberCondition* next = nullptr) {
  return MakeByteEqualCondition(field, ByteConditionOperands(value), next);
}
// `*field != value`, chained before `next` when given.
inline MemberCondition* ByteIsNot(BYTE* field, BYTE value, MemberCondition* next = nullptr) {
  return MakeByteNotEqualCondition(field, ByteConditionOperands(value), next);
}

}  // namespace access_members
