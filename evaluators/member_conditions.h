// Member conditions: shared, reference-counted predicates on other members' current
// values that say whether a member applies; chained through `next` (all must hold).
// The factories take over `next` and return null when memory runs out.
#pragma once

#include <cstdint>
#include <new>

#include "VoRarEzu/containers/ref_counted.h"
#include "win/types.h"

class MemberInfo;

class MemberCondition : public RefCountedBase {
 public:
  // Owns `next` (may be null).
  explicit MemberCondition(MemberCondition* next) : m_next(next) {}
  MemberCondition(const MemberCondition&) = delete;
  MemberCondition& operator=(const MemberCondition&) = delete;
  ~MemberCondition() override { delete m_next; }

  // Whether this condition holds; the member's own descriptor is not read.
  virtual bool Test(const MemberInfo& member) const = 0;
  // This condition and every one after it hold.
  bool TestChain(const MemberInfo& member) const;

 private:
  MemberCondition* m_next;
};

// Operand holders of the factories.
struct ByteConditionOperands {
  explicit ByteConditionOperands(BYTE v) : value(v) {}
  BYTE value;
};
// A byte read through the pointer when the holder is made.
struct ByteRefConditionOperands : ByteConditionOperands {
  explicit ByteRefConditionOperands(const BYTE* source) : ByteConditionOperands(*source) {}
};
// Compared with the tested byte zero-extended, or with a getter's value.
struct IntConditionOperands {
  explicit IntConditionOperands(uint32_t v) : value(v) {}
  uint32_t value;
};

MemberCondition* MakeByteEqualCondition(const BYTE* field, ByteConditionOperands operand, MemberCondition* next);
MemberCondition* MakeByteNotEqualCondition(const BYTE* field, ByteConditionOperands operand, MemberCondition* next);
MemberCondition* MakeIntEqualCondition(const BYTE* field, IntConditionOperands operand, MemberCondition* next);
MemberCondition* MakeIntNotEqualCondition(const BYTE* field, IntConditionOperands operand, MemberCondition* next);

// Holds while (object->*getter)() > limit, the value taken as unsigned 32-bit.
template <class T, class R>
class GreaterThanCondition : public MemberCondition {
 public:
  GreaterThanCondition(const T* object, R (T::*getter)() const, uint32_t limit, MemberCondition* next)
      : MemberCondition(next), m_object(object), m_getter(getter), m_limit(limit) {}
  bool Test(const MemberInfo&) const override { return static_cast<uint32_t>((m_object->*m_getter)()) > m_limit; }

 private:
  const T* m_object;
  R (T::*m_getter)() const;
  uint32_t m_limit;
};

template <class T, class R>
MemberCondition* MakeGreaterThanCondition(const T* object, R (T::*getter)() const, IntConditionOperands limit,
                                          MemberCondition* next) {
  MemberCondition* made = new (std::nothrow) GreaterThanCondition<T, R>(object, getter, limit.value, next);
  if (made == nullptr) delete next;
  return made;
}

// False when the member has no condition chain, else the chain's TestChain.
bool ConditionHoldsFor(const MemberInfo& member);
