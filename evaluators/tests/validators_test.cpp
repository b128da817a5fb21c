/*
 * Tests for the validators and the member conditions. Each row feeds one value to a validator
 * chain and checks both the verdict and the message it leaves. Range messages switch to hex when
 * max reaches 1000000. A value that is not final passes the range, empty and condition checks, but
 * a DNS name still needs valid characters while it is typed. The condition tests show that
 * conditions read their fields through pointers at check time, and that a copied descriptor keeps
 * the chain.
 */
#include <gtest/gtest.h>

#include "VoRarEzu/text/host_name.h"
#include "evaluators/member_info.h"
#include "stub_tree.h"

namespace validators_test {

namespace {

TEST(Validators, Checks) {
  MemberInfo member;
  BYTE applies = 0;
  // The condition reads applies through its pointer, so it does not hold while applies is 0. The
  // ConditionValidator rows pass until applies is set to 1 below.
  member.m_conditions = MakeByteEqualCondition(&applies, ByteConditionOperands(1), nullptr);

  RefPtr<Validator> small = new RangeValidator(1, 9999);
  // 4294967295 is 0xffffffff. It is not below 1000000, so its refusal prints the max as "0x" plus
  // eight hex digits, and edge's 1000000 prints as 0x000f4240.
  RefPtr<Validator> wide = new RangeValidator(1, 4294967295u);
  RefPtr<Validator> edge = new RangeValidator(0, 1000000);
  RefPtr<Validator> below = new RangeValidator(5, 999999);
  RefPtr<Validator> nonEmpty = new NonEmptyValidator();
  RefPtr<Validator> conditional = new ConditionValidator(new NonEmptyValidator());
  RefPtr<Validator> dns = new DnsNameValidator(kDnsAllowStar);
  RefPtr<Validator> plain = new Validator();

  const char16_t* kRange9999 = u"The value must be between 1 and 9999.";
  const char16_t* kEmpty = u"This field cannot be left empty";
  const char16_t* kDns = u"Data consists of unacceptable characters or is in an invalid format for a DNS name.";
  struct Row {
    Validator* v;
    bool final;
    // A null text sends the row through CheckNumberChain and uses number; otherwise
    // CheckStringChain uses text.
    const char16_t* text;  // null: a number check
    uint64_t number;
    bool accepted;
    const char16_t* message;
  } rows[] = {
      {small.Get(), true, nullptr, 0, false, kRange9999},
      {small.Get(), true, nullptr, 10000, false, kRange9999},
      {small.Get(), true, nullptr, 1, true, u""},
      {small.Get(), true, nullptr, 9999, true, u""},
      {small.Get(), true, nullptr, 4294967296ull, false, kRange9999},  // beyond 32 bits: its own range
      {wide.Get(), true, nullptr, 4294967296ull, false, u"The value must be between 1 and 0xffffffff."},
      {small.Get(), false, nullptr, 0, true, u""},
      {wide.Get(), true, nullptr, 0, false, u"The value must be between 1 and 0xffffffff."},
      {wide.Get(), true, nullptr, 4294967295u, true, u""},
      {edge.Get(), true, nullptr, 1000001, false, u"The value must be between 0 and 0x000f4240."},
      {below.Get(), true, nullptr, 1000000, false, u"The value must be between 5 and 999999."},
      {nonEmpty.Get(), true, u"", 0, false, kEmpty},
      {nonEmpty.Get(), false, u"", 0, true, u""},
      {nonEmpty.Get(), true, u"x", 0, true, u""},
      {nonEmpty.Get(), true, nullptr, 0, true, u""},  // numbers are not its business
      {conditional.Get(), true, u"", 0, true, u""},   // the member does not apply
      {dns.Get(), true, u"host.example", 0, true, u""},
      {dns.Get(), true, u"*.example", 0, true, u""},
      {dns.Get(), true, u"host-", 0, false, kDns},   // complete names only when final
      {dns.Get(), false, u"host-", 0, true, u""},    // a half-typed name passes
      {dns.Get(), false, u"ho st", 0, false, kDns},  // but not its characters
      {dns.Get(), true, u"", 0, false, kDns},
      {plain.Get(), true, u"", 0, true, u""},
  };
  for (const Row& row : rows) {
    WString message;
    // A validator that does not override the chosen kind falls back to the base check, which
    // passes. That is why nonEmpty accepts a number and plain accepts an empty string.
    const bool accepted = row.text != nullptr ? row.v->CheckStringChain(member, row.final, row.text, message)
                                              : row.v->CheckNumberChain(member, row.final, row.number, message);
    EXPECT_EQ(accepted, row.accepted) << (row.text ? Narrow(row.text) : std::to_string(row.number));
    EXPECT_EQ(message, row.message) << (row.text ? Narrow(row.text) : std::to_string(row.number));
  }

  // While the condition holds, the or-else link decides, also when not final.
  applies = 1;
  WString message;
  EXPECT_FALSE(conditional->CheckStringChain(member, true, u"", message));
  EXPECT_EQ(message, kEmpty);
  message.clear();
  EXPECT_TRUE(conditional->CheckStringChain(member, true, u"corp", message));
  EXPECT_TRUE(conditional->CheckStringChain(member, false, u"", message));
  // Its own checks ignore the final flag and fail silently.
  EXPECT_FALSE(conditional->CheckNumber(member, false, 5, message));
  EXPECT_FALSE(conditional->CheckBoolean(member, true, 1, message));
  EXPECT_FALSE(conditional->CheckBinary(member, true, StrRef("x"), message));
  EXPECT_TRUE(message.empty());
  EXPECT_FALSE(nonEmpty->CheckBinaryChain(member, true, StrRef(""), message));
  EXPECT_EQ(message, kEmpty);
  // RangeValidator has no boolean check, so the base check accepts 0.
  EXPECT_TRUE(small->CheckBooleanChain(member, true, 0, message));
}

TEST(Validators, ChainLinks) {
  MemberInfo member;
  // or-else: either range; and-then: both.
  RefPtr<Validator> either = new RangeValidator(1, 10, new RangeValidator(100, 200));
  RefPtr<Validator> both = new RangeValidator(1, 100, nullptr, new RangeValidator(50, 500));
  RefPtr<Validator> nested = new RangeValidator(1, 10, new RangeValidator(20, 30, nullptr, new RangeValidator(25, 40)));
  struct Row {
    Validator* v;
    uint32_t value;
    bool accepted;
    const char16_t* message;
  } rows[] = {
      {either.Get(), 5, true, u""},
      {either.Get(), 150, true, u""},
      {either.Get(), 50, false, u"The value must be between 100 and 200."},
      {both.Get(), 60, true, u""},
      {both.Get(), 20, false, u"The value must be between 50 and 500."},
      {both.Get(), 200, false, u"The value must be between 1 and 100."},
      {nested.Get(), 5, true, u""},
      {nested.Get(), 27, true, u""},
      {nested.Get(), 22, false, u"The value must be between 25 and 40."},
      {nested.Get(), 35, false, u"The value must be between 20 and 30."},
  };
  for (const Row& row : rows) {
    // A rejecting chain must overwrite "stale". An accepting chain need not touch the message
    // (either with 5 never clears it), so accepted rows start empty.
    WString message = u"stale";
    if (row.accepted) message.clear();
    EXPECT_EQ(row.v->CheckNumberChain(member, true, row.value, message), row.accepted) << row.value;
    EXPECT_EQ(message, row.message) << row.value;
  }
}

// Length is called through a member-function pointer by MakeGreaterThanCondition, and m_n can be
// changed later to move the condition's answer.
class Counter {
 public:
  explicit Counter(uint32_t n) : m_n(n) {}
  size_t Length() const { return m_n; }
  uint32_t m_n;
};

TEST(MemberConditions, FactoriesAndChains) {
  BYTE type = 2;
  BYTE flag = 0;
  Counter length(0);
  MemberInfo member;
  // A default MemberInfo has no chain, and without a chain ConditionHoldsFor is false.
  EXPECT_FALSE(ConditionHoldsFor(member));  // no chain

  struct Row {
    const char* label;
    MemberCondition* condition;
    bool holds;
  } rows[] = {
      {"byte ==", MakeByteEqualCondition(&type, ByteConditionOperands(2), nullptr), true},
      {"byte == other", MakeByteEqualCondition(&type, ByteConditionOperands(3), nullptr), false},
      {"byte !=", MakeByteNotEqualCondition(&type, ByteConditionOperands(3), nullptr), true},
      {"byte ref", MakeByteEqualCondition(&type, ByteRefConditionOperands(&type), nullptr), true},
      {"int ==", MakeIntEqualCondition(&type, IntConditionOperands(2), nullptr), true},
      {"int == wide", MakeIntEqualCondition(&type, IntConditionOperands(0x102), nullptr), false},
      {"int != wide", MakeIntNotEqualCondition(&type, IntConditionOperands(0x102), nullptr), true},
      {"greater", MakeGreaterThanCondition(&length, &Counter::Length, IntConditionOperands(0), nullptr), false},
      {"chain both",
       MakeByteEqualCondition(&type, ByteConditionOperands(2),
                              MakeByteEqualCondition(&flag, ByteConditionOperands(0), nullptr)),
       true},
      {"chain one",
       MakeByteEqualCondition(&type, ByteConditionOperands(2),
                              MakeByteEqualCondition(&flag, ByteConditionOperands(1), nullptr)),
       false},
  };
  for (const Row& row : rows) {
    ASSERT_NE(row.condition, nullptr) << row.label;
    member.m_conditions = row.condition;
    EXPECT_EQ(ConditionHoldsFor(member), row.holds) << row.label;
    // TestChain on the head gives the same answer as ConditionHoldsFor on the member that holds
    // it.
    EXPECT_EQ(row.condition->TestChain(member), row.holds) << row.label;
  }

  // Conditions read the fields' current values.
  member.m_conditions = MakeGreaterThanCondition(&length, &Counter::Length, IntConditionOperands(0), nullptr);
  EXPECT_FALSE(ConditionHoldsFor(member));
  length.m_n = 3;
  EXPECT_TRUE(ConditionHoldsFor(member));
  member.m_conditions = MakeByteEqualCondition(&type, ByteConditionOperands(2),
                                               MakeByteEqualCondition(&flag, ByteConditionOperands(1), nullptr));
  flag = 1;
  EXPECT_TRUE(ConditionHoldsFor(member));
  type = 3;
  // The first link now fails (3 is not 2), so the chain fails even though flag matches.
  EXPECT_FALSE(ConditionHoldsFor(member));

  // Copies of the descriptor share the chains.
  MemberInfo copy = member;
  member = MemberInfo();
  type = 2;
  // type is back at 2 and flag is still 1, so the copy's shared chain holds, while the reset
  // member has no chain at all.
  EXPECT_TRUE(ConditionHoldsFor(copy));
  EXPECT_FALSE(ConditionHoldsFor(member));
}

}  // namespace

}  // namespace validators_test
