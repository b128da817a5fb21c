/*
 * Builds singly linked chains of member conditions. Each Make function allocates a ByteCondition
 * in front of `next` and takes ownership of that chain. TestChain requires every link to hold, and
 * ConditionHoldsFor tests a member's own chain, answering false when the member has none.
 */
#include "evaluators/member_conditions.h"

#include "evaluators/member_info.h"

namespace {

// The byte field compared with the operand, for equality or inequality.
class ByteCondition : public MemberCondition {
 public:
  ByteCondition(const BYTE* field, uint32_t operand, bool equal, MemberCondition* next)
      : MemberCondition(next), m_field(field), m_operand(operand), m_equal(equal) {}
  // The byte is widened before the comparison, so an operand above 255 never matches; m_equal
  // flips the match for the not-equal form.
  bool Test(const MemberInfo&) const override { return (static_cast<uint32_t>(*m_field) == m_operand) == m_equal; }

 private:
  const BYTE* m_field;
  uint32_t m_operand;
  bool m_equal;
};

// Takes over `next` also when the new condition cannot be allocated.
MemberCondition* Owning(MemberCondition* made, MemberCondition* next) {
  // When the nothrow allocation fails, the chain passed as `next` is deleted and null is returned,
  // leaving the caller nothing to free.
  if (made == nullptr) delete next;
  return made;
}

}  // namespace

bool MemberCondition::TestChain(const MemberInfo& member) const {
  // Stops at the first link that fails; reaching the end of the chain means every link held.
  for (const MemberCondition* c = this; c != nullptr; c = c->m_next) {
    if (!c->Test(member)) return false;
  }
  return true;
}

MemberCondition* MakeByteEqualCondition(const BYTE* field, ByteConditionOperands operand, MemberCondition* next) {
  return Owning(new (std::nothrow) ByteCondition(field, operand.value, true, next), next);
}

MemberCondition* MakeByteNotEqualCondition(const BYTE* field, ByteConditionOperands operand, MemberCondition* next) {
  return Owning(new (std::nothrow) ByteCondition(field, operand.value, false, next), next);
}

MemberCondition* MakeIntEqualCondition(const BYTE* field, IntConditionOperands operand, MemberCondition* next) {
  return Owning(new (std::nothrow) ByteCondition(field, operand.value, true, next), next);
}

MemberCondition* MakeIntNotEqualCondition(const BYTE* field, IntConditionOperands operand, MemberCondition* next) {
  return Owning(new (std::nothrow) ByteCondition(field, operand.value, false, next), next);
}

bool ConditionHoldsFor(const MemberInfo& member) {
  const MemberCondition* head = member.m_conditions.Get();
  // A member without conditions answers false, not true.
  return head != nullptr && head->TestChain(member);
}
