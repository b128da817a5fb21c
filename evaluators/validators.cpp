/*
 * Validators form a chain. Each node's or-else link is tried when it rejects, and its and-then
 * link must also pass once it accepts. The four Check*Chain entry points all go through WalkChain,
 * with a lambda that picks the per-kind virtual check. Base checks accept, and subclasses override
 * only the kinds they judge. A head owns its links and deletes them, so deleting the head frees
 * the whole chain.
 */
#include "evaluators/validators.h"

#include "VoRarEzu/text/host_name.h"
#include "VoRarEzu/text/number_text.h"
#include "evaluators/language_text.h"
#include "evaluators/member_conditions.h"

Validator::Validator(Validator* orElse, Validator* andThen) : m_orElse(orElse), m_andThen(andThen) {}

// Deletes each link recursively, so a node must sit in only one chain; a node shared by two chains
// would be deleted twice.
Validator::~Validator() {
  delete m_orElse;
  delete m_andThen;
}

bool Validator::CheckBinary(const MemberInfo&, bool, StrRef, WString&) { return true; }
bool Validator::CheckString(const MemberInfo&, bool, const WString&, WString&) { return true; }
bool Validator::CheckNumber(const MemberInfo&, bool, uint64_t, WString&) { return true; }
bool Validator::CheckBoolean(const MemberInfo&, bool, BYTE, WString&) { return true; }

// Walks the chain recursively. The or-else link's own and-then links run inside its walk, and this
// node's and-then runs after either this node or its or-else accepted.
template <class Check>
bool Validator::WalkChain(const Check& check, WString& message) {
  if (!check(*this)) {
    if (m_orElse == nullptr) return false;
    // Emptied so that an accepting alternative does not leave the rejected node's text behind; a
    // rejecting alternative writes its own.
    message.clear();
    if (!m_orElse->WalkChain(check, message)) return false;
  }
  return m_andThen == nullptr || m_andThen->WalkChain(check, message);
}

bool Validator::CheckBinaryChain(const MemberInfo& member, bool final, StrRef value, WString& message) {
  return WalkChain([&](Validator& v) { return v.CheckBinary(member, final, value, message); }, message);
}

bool Validator::CheckStringChain(const MemberInfo& member, bool final, const WString& value, WString& message) {
  return WalkChain([&](Validator& v) { return v.CheckString(member, final, value, message); }, message);
}

bool Validator::CheckNumberChain(const MemberInfo& member, bool final, uint64_t value, WString& message) {
  return WalkChain([&](Validator& v) { return v.CheckNumber(member, final, value, message); }, message);
}

bool Validator::CheckBooleanChain(const MemberInfo& member, bool final, BYTE value, WString& message) {
  return WalkChain([&](Validator& v) { return v.CheckBoolean(member, final, value, message); }, message);
}

RangeValidator::RangeValidator(uint32_t min, uint32_t max, Validator* orElse, Validator* andThen)
    : Validator(orElse, andThen), m_min(min), m_max(max) {}

bool RangeValidator::CheckNumber(const MemberInfo&, bool final, uint64_t value, WString& message) {
  // A value still being typed always passes. The uint64_t value is compared with 32-bit bounds, so
  // anything above 0xffffffff is refused even by a 1..0xffffffff range.
  if (!final || (value >= m_min && value <= m_max)) return true;
  message = Refusal(m_min, m_max);
  return false;
}

WString RangeValidator::Refusal(uint32_t min, uint32_t max) {
  // Only max switches form. 999999 prints as 999999, and 1000000 prints as 0x000f4240; min is
  // always decimal.
  const WString high = max < 1000000 ? UIntToWideString(max) : u"0x" + UIntToWideString(max, 16, 8);
  return u"The value must be between " + UIntToWideString(min) + u" and " + high + u".";
}

NonEmptyValidator::NonEmptyValidator(Validator* orElse, Validator* andThen) : Validator(orElse, andThen) {}

bool NonEmptyValidator::CheckBinary(const MemberInfo&, bool final, StrRef value, WString& message) {
  if (!final || value.Length() != 0) return true;
  message = u"This field cannot be left empty";
  return false;
}

bool NonEmptyValidator::CheckString(const MemberInfo&, bool final, const WString& value, WString& message) {
  if (!final || !value.empty()) return true;
  message = u"This field cannot be left empty";
  return false;
}

TrimmedNameValidator::TrimmedNameValidator(Validator* orElse, Validator* andThen) : Validator(orElse, andThen) {}

bool TrimmedNameValidator::CheckString(const MemberInfo&, bool final, const WString& value, WString& message) {
  // An empty value passes here and is left to NonEmptyValidator.
  if (!final || value.empty() || (!IsLanguageWhitespace(value.front()) && !IsLanguageWhitespace(value.back())))
    return true;
  message = u"A name cannot begin or end with a blank";
  return false;
}

RefPtr<Validator> NameRule(bool required) {
  // NonEmpty runs first. An empty required name stops there with the empty message, and only a
  // non-empty one reaches the trim check.
  if (required) return RefPtr<Validator>(new NonEmptyValidator(nullptr, new TrimmedNameValidator()));
  return RefPtr<Validator>(new TrimmedNameValidator());
}

DnsNameValidator::DnsNameValidator(int flags) : m_flags(flags) {}

bool DnsNameValidator::CheckString(const MemberInfo&, bool final, const WString& value, WString& message) {
  // Forcing kDnsAllowPrefix on while typing lets "host-" pass until the value is final. Invalid
  // characters such as a blank still fail.
  const int flags = final ? (m_flags & ~kDnsAllowPrefix) : (m_flags | kDnsAllowPrefix);
  // The size check guards the narrowing to uint32_t for IsValidDnsNameW.
  if (value.size() <= UINT32_MAX && IsValidDnsNameW(flags, value.data(), static_cast<uint32_t>(value.size())))
    return true;
  message = u"Data consists of unacceptable characters or is in an invalid format for a DNS name.";
  return false;
}

ConditionValidator::ConditionValidator(Validator* orElse, Validator* andThen) : Validator(orElse, andThen) {}

// All four checks ignore the value and final. They reject without a message only while the
// condition holds, which hands the decision to the or-else link.
bool ConditionValidator::CheckBinary(const MemberInfo& member, bool, StrRef, WString&) {
  return !ConditionHoldsFor(member);
}
bool ConditionValidator::CheckString(const MemberInfo& member, bool, const WString&, WString&) {
  return !ConditionHoldsFor(member);
}
bool ConditionValidator::CheckNumber(const MemberInfo& member, bool, uint64_t, WString&) {
  return !ConditionHoldsFor(member);
}
bool ConditionValidator::CheckBoolean(const MemberInfo& member, bool, BYTE, WString&) {
  return !ConditionHoldsFor(member);
}
