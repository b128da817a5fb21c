// Validators: shared, reference-counted checks of a member's new value, chained by
// or-else and and-then links. A check returns true when the value is acceptable and
// otherwise may leave a reason in `message`. `final` is false for a value still
// being typed; checks that could reject a half-typed value pass then.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/text/str_ref.h"
#include "win/types.h"

class MemberInfo;

class Validator : public RefCountedBase {
 public:
  // Owns both links (either may be null). Every check of the base passes.
  explicit Validator(Validator* orElse = nullptr, Validator* andThen = nullptr);
  Validator(const Validator&) = delete;
  Validator& operator=(const Validator&) = delete;
  ~Validator() override;

  // Kind 11 (raw bytes).
  virtual bool CheckBinary(const MemberInfo& member, bool final, StrRef value, WString& message);
  // Kinds 7, 8 and 9, before conversion.
  virtual bool CheckString(const MemberInfo& member, bool final, const WString& value, WString& message);
  // Kinds 2 to 6. A value above 32 bits is a number as written that no member holds.
  virtual bool CheckNumber(const MemberInfo& member, bool final, uint64_t value, WString& message);
  // Kind 1 (0 or 1).
  virtual bool CheckBoolean(const MemberInfo& member, bool final, BYTE value, WString& message);

  // The chain from this head: a rejected value is tried on the or-else link (the
  // message emptied first), an accepted one must pass the and-then link too; the
  // message is that of the last check that rejected.
  bool CheckBinaryChain(const MemberInfo& member, bool final, StrRef value, WString& message);
  bool CheckStringChain(const MemberInfo& member, bool final, const WString& value, WString& message);
  bool CheckNumberChain(const MemberInfo& member, bool final, uint64_t value, WString& message);
  bool CheckBooleanChain(const MemberInfo& member, bool final, BYTE value, WString& message);

 private:
  template <class Check>
  bool WalkChain(const Check& check, WString& message);

  Validator* m_orElse;
  Validator* m_andThen;
};

// min <= value <= max (unsigned) when final: "The value must be between <min> and
// <max>." with max in decimal below 1000000, else as "0x" and eight hex digits.
class RangeValidator : public Validator {
 public:
  RangeValidator(uint32_t min, uint32_t max, Validator* orElse = nullptr, Validator* andThen = nullptr);
  bool CheckNumber(const MemberInfo& member, bool final, uint64_t value, WString& message) override;
  // The refusal of a number outside min..max.
  static WString Refusal(uint32_t min, uint32_t max);

 private:
  uint32_t m_min;
  uint32_t m_max;
};

// A non-empty value when final: "This field cannot be left empty".
class NonEmptyValidator : public Validator {
 public:
  explicit NonEmptyValidator(Validator* orElse = nullptr, Validator* andThen = nullptr);
  bool CheckBinary(const MemberInfo& member, bool final, StrRef value, WString& message) override;
  bool CheckString(const MemberInfo& member, bool final, const WString& value, WString& message) override;
};

// A name with no blank (white space of the language) at either end when final: "A name
// cannot begin or end with a blank". Such a blank is a slip that makes a second name
// looking like the first. While typing it passes (a space before the next word).
class TrimmedNameValidator : public Validator {
 public:
  explicit TrimmedNameValidator(Validator* orElse = nullptr, Validator* andThen = nullptr);
  bool CheckString(const MemberInfo& member, bool final, const WString& value, WString& message) override;
};

// The rule of a name member: not empty when `required`, no blank at either end.
RefPtr<Validator> NameRule(bool required);

// IsValidDnsNameW with the flags, kDnsAllowPrefix set exactly when not final:
// "Data consists of unacceptable characters or is in an invalid format for a DNS name."
class DnsNameValidator : public Validator {
 public:
  explicit DnsNameValidator(int flags);
  bool CheckString(const MemberInfo& member, bool final, const WString& value, WString& message) override;

 private:
  int m_flags;
};

// Passes while the member's condition chain does not hold (or it has none); rejects
// without a message while it holds, so its or-else link decides. Ignores `final`.
class ConditionValidator : public Validator {
 public:
  explicit ConditionValidator(Validator* orElse = nullptr, Validator* andThen = nullptr);
  bool CheckBinary(const MemberInfo& member, bool final, StrRef value, WString& message) override;
  bool CheckString(const MemberInfo& member, bool final, const WString& value, WString& message) override;
  bool CheckNumber(const MemberInfo& member, bool final, uint64_t value, WString& message) override;
  bool CheckBoolean(const MemberInfo& member, bool final, BYTE value, WString& message) override;
};
