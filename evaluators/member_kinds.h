// The rules of the twelve member kinds: what an instruction must give to set a
// member, what a query of it yields and what the "?" help says after its name.
#pragma once

#include <map>

#include "evaluators/enum_info.h"
#include "evaluators/expression_result.h"
#include "evaluators/member_info.h"
#include "evaluators/parse_context.h"
#include "win/types.h"

// The enumerations a "?" answer describes, by name; the first one met keeps a name.
using UsedEnumerations = std::map<WString, const EnumInfo*>;

// Sets a primitive member from the instruction's value: the type check, the validator
// chain in final mode, then the store. Every failure goes through context.RaiseError
// and leaves the member as it was. A "Plain:" value of an encrypted string is wiped
// from `value` once read.
void ApplyMemberValue(const MemberInfo& member, const ParseContext& context, ExpressionResult& value);

// Whether the member is a word or a byte, an enumeration of either too.
bool TakesNumbers(const MemberInfo& member);

// The refusal of a number above 2^32 - 1 given to a number member: that of the member's
// own range, as a smaller number out of it gets, else the language's ("between 0 and
// 0xffffffff").
WString BeyondRangeRefusal(const MemberInfo& member);

// The number a word or byte member takes from a field's text: the whole text as an
// instruction's value gives it (white space around it, decimal, 0x hexadecimal or
// leading-0 octal digits). A number above 2^32 - 1 gives false and the range refusal in
// `message`: `member`'s BeyondRangeRefusal, the language's without one; any other text,
// an empty one too, false and the field's refusal.
bool NumberFromText(const WString& text, uint32_t& number, WString& message, const MemberInfo* member = nullptr);

// Whether the code page of a code-page string member (or of an encrypted string's plain
// text) can carry `text`: false, with the reason naming the first character it cannot
// carry in `message`, when the stored bytes would not give the text back.
bool CodePageCarries(const MemberInfo& member, const WString& text, WString& message);

// The value of a primitive member as a query result; false for a kind it does not know.
bool QueryMemberValue(const MemberInfo& member, ExpressionResult& result);

// The text that follows the member's name in the "?" help (", word32, default=100"
// ...); the enumerations the member uses are added to `used`.
WString DescribeMemberKind(const MemberInfo& member, UsedEnumerations& used);
