#include "evaluators/member_kinds.h"

#include <cstdio>
#include <string>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/string_helpers.h"
#include "VoRarEzu/text/text_convert.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/evaluator.h"
#include "evaluators/hex_input.h"
#include "evaluators/language_text.h"
#include "evaluators/root_evaluator.h"
#include "evaluators/validators.h"
#include "win/kernel.h"

namespace {

WString Decimal(uint32_t value) {
  const std::string digits = std::to_string(value);
  return WString(digits.begin(), digits.end());
}

WString DottedQuad(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
  return WString(text, text + std::char_traits<char>::length(text));
}

// The bytes of a code-page string read as UTF-16.
WString ReadInCodePage(const char* bytes, size_t length, uint32_t codePage) {
  WString text;
  if (length) BytesToWide(StrRef(bytes, length), text, codePage);
  return text;
}

// A byte buffer released through the wiping hook.
struct WipedBytes {
  WipedBytes() { bytes.SetFreeHook(WipeWithRandom); }
  datavect<uint8_t> bytes;
};

void RequireType(const ParseContext& context, const ExpressionResult& value, int32_t type, const WCHAR* message) {
  if (value.m_type != type) context.RaiseError(message);
}

// The value of an enumeration member: a name of the enumeration (primary or input-only),
// or a number that has a primary name.
uint32_t EnumValue(const MemberInfo& member, const ParseContext& context, const ExpressionResult& value) {
  uint32_t number = 0;
  WString name;
  const EnumInfo* info = member.m_enumInfo;
  if (info != nullptr) {
    if (value.m_type == ExpressionResult::kLiteral && info->FindByName(value.m_text, number)) return number;
    if (value.m_type == ExpressionResult::kNumber && info->GetName(value.m_value, name)) return value.m_value;
  }
  context.RaiseError(u"Expression must be a valid " + (info ? info->TypeName() : WString()) + u" value ");
}

void CheckNumber(const MemberInfo& member, const ParseContext& context, uint32_t number) {
  WString message;
  if (member.m_validators.Get() && !member.m_validators->CheckNumberChain(member, true, number, message))
    context.RaiseError(message);
}

void CheckString(const MemberInfo& member, const ParseContext& context, const WString& text) {
  WString message;
  if (member.m_validators.Get() && !member.m_validators->CheckStringChain(member, true, text, message))
    context.RaiseError(message);
}

void CheckCarried(const MemberInfo& member, const ParseContext& context, const WString& text) {
  WString message;
  if (!CodePageCarries(member, text, message)) context.RaiseError(message);
}

void SetBoolean(const MemberInfo& member, const ParseContext& context, const ExpressionResult& value) {
  const EnumInfo& booleans = BooleanEnumInfo::Instance();
  uint32_t number = 0;
  WString name;
  bool known = false;
  if (value.m_type == ExpressionResult::kLiteral)
    known = booleans.FindByName(value.m_text, number);
  else if (value.m_type == ExpressionResult::kNumber)
    known = booleans.GetName(number = value.m_value, name);
  if (!known) context.RaiseError(u"Expression must be a boolean");
  const BYTE flag = number != 0 ? 1 : 0;
  WString message;
  if (member.m_validators.Get() && !member.m_validators->CheckBooleanChain(member, true, flag, message))
    context.RaiseError(message);
  *member.m_boolField = flag;
}

// "Crypt:<hex>" (an envelope that must open, or nothing for the empty default) or
// "Plain:<text>" (encrypted here). A failed instruction puts the previous envelope back.
void SetEncrypted(const MemberInfo& member, const ParseContext& context, ExpressionResult& value) {
  CryptBlock& block = *member.m_cryptField;
  WString message;
  if (!CodePageCarries(member, value.m_text, message)) {
    WipeWideString(value.m_text);
    context.RaiseError(message);
  }
  WipedBytes bytes;
  const uint32_t failed = WideToBytes(value.m_text, bytes.bytes, member.m_codePage);
  WipeWideString(value.m_text);
  if (failed) context.RaiseError(u"Out of memory");
  const uint32_t size = bytes.bytes.Size();
  const char* text = reinterpret_cast<const char*>(bytes.bytes.data());
  const bool isCrypt = size > 5 && std::char_traits<char>::compare(text, "Crypt:", 6) == 0;
  const bool isPlain = size > 5 && std::char_traits<char>::compare(text, "Plain:", 6) == 0;
  if (!isCrypt && !isPlain) context.RaiseError(u"Expression must be a string beginning with \"Crypt:\" or \"Plain:\"");

  datavect<uint8_t> previous = block.Crypt();
  auto restore = [&]() {
    block.ClearPlain();
    block.ClearCrypt();
    block.Crypt() = previous;
  };
  CodecLog log;
  if (isCrypt) {
    std::string hex(text + 6, size - 6);
    block.ClearCrypt();
    const bool decoded = HexDecodeInto(hex, block.Crypt()) == 0;
    WipeWithRandom(hex.data(), static_cast<uint32_t>(hex.size()));
    // No bytes at all is the empty default, the form a query gives of it.
    const bool ok = decoded && (block.Crypt().Size() == 0 || block.SetPlainFromCrypt(log));
    block.ClearPlain();
    if (!ok) {
      restore();
      context.RaiseError(u"Ciphertext validation failed");
    }
    return;
  }
  block.ClearPlain();
  const bool ok = block.Plain().Assign(bytes.bytes.data() + 6, size - 6) == 0 && block.SetCryptFromPlain(log);
  block.ClearPlain();
  if (!ok) {
    restore();
    NoCrtString messages = log.FormatAll("\n");
    context.RaiseError(u"Encryption failed with the following error info: " +
                       (messages.af_ ? WString() : ReadInCodePage(messages.c_str(), messages.size(), GetACP())));
  }
}

void SetBinary(const MemberInfo& member, const ParseContext& context, const ExpressionResult& value) {
  RequireType(context, value, ExpressionResult::kString, u"Expression must be a hexadecimal string");
  datavect<uint8_t> decoded;
  if (HexDecodeInto(WideToUtf8(value.m_text), decoded)) context.RaiseError(u"Out of memory");
  const std::string bytes(reinterpret_cast<const char*>(decoded.data()), decoded.Size());
  WString message;
  if (member.m_validators.Get() && !member.m_validators->CheckBinaryChain(member, true, StrRef(bytes), message))
    context.RaiseError(message);
  *member.m_bytesField = bytes;
}

}  // namespace

void ApplyMemberValue(const MemberInfo& member, const ParseContext& context, ExpressionResult& value) {
  switch (member.m_kind) {
    case kMemberBoolean:
      SetBoolean(member, context, value);
      return;
    case kMemberWord32:
    case kMemberByte:
      RequireType(context, value, ExpressionResult::kNumber, u"Expression must be an unsigned integer");
      CheckNumber(member, context, value.m_value);
      if (member.m_kind == kMemberWord32)
        *member.m_word32Field = value.m_value;
      else
        *member.m_byteField = static_cast<BYTE>(value.m_value);
      return;
    case kMemberWord32Enum: {
      const uint32_t number = EnumValue(member, context, value);
      CheckNumber(member, context, number);
      *member.m_word32Field = number;
      return;
    }
    case kMemberByteEnum: {
      const BYTE number = static_cast<BYTE>(EnumValue(member, context, value));
      CheckNumber(member, context, number);
      *member.m_byteField = number;
      return;
    }
    case kMemberIpAddress:
      RequireType(context, value, ExpressionResult::kIpAddress, u"Expression must be an IP address");
      CheckNumber(member, context, value.m_value);
      *member.m_word32Field = value.m_value;
      return;
    case kMemberUnicodeString:
      RequireType(context, value, ExpressionResult::kString, u"Expression must be a string");
      CheckString(member, context, value.m_text);
      *member.m_wideField = value.m_text;
      return;
    case kMemberCodePageString: {
      RequireType(context, value, ExpressionResult::kString, u"Expression must be a string");
      CheckString(member, context, value.m_text);
      CheckCarried(member, context, value.m_text);
      std::string bytes;
      WideToBytes(value.m_text, bytes, member.m_codePage);
      *member.m_bytesField = bytes;
      return;
    }
    case kMemberCodePageStringNc: {
      RequireType(context, value, ExpressionResult::kString, u"Expression must be a string");
      CheckString(member, context, value.m_text);
      CheckCarried(member, context, value.m_text);
      NoCrtString bytes;
      WideToBytes(value.m_text, bytes, member.m_codePage);
      *member.m_ncField = bytes;
      return;
    }
    case kMemberEncryptedString:
      RequireType(context, value, ExpressionResult::kString, u"Expression must be a string");
      SetEncrypted(member, context, value);
      return;
    case kMemberBinaryString:
      SetBinary(member, context, value);
      return;
    default:
      context.RaiseError(u"Member is known but is of an unrecognized type");
  }
}

bool TakesNumbers(const MemberInfo& member) {
  return member.m_kind == kMemberWord32 || member.m_kind == kMemberByte || member.m_kind == kMemberWord32Enum ||
         member.m_kind == kMemberByteEnum;
}

WString BeyondRangeRefusal(const MemberInfo& member) {
  constexpr uint64_t kBeyond = uint64_t{UINT32_MAX} + 1;
  WString message;
  if (member.m_validators.Get() != nullptr && !member.m_validators->CheckNumberChain(member, true, kBeyond, message) &&
      !message.empty())
    return message;
  return RangeValidator::Refusal(0, UINT32_MAX);
}

bool NumberFromText(const WString& text, uint32_t& number, WString& message, const MemberInfo* member) {
  // As Evaluate reads a value: only a digit or '+' begins a number.
  const WString value = TrimWhitespace(text);
  bool read = !value.empty() && (value.front() == u'+' || (value.front() >= u'0' && value.front() <= u'9'));
  ExpressionResult result;
  try {
    if (read) RootEvaluator::EvaluateNumber(value, result);
  } catch (const NumberRangeErr& error) {
    message = member != nullptr ? BeyondRangeRefusal(*member) : error.Message();
    return false;
  } catch (const EvaluationErr&) {
    read = false;
  }
  if (read && result.m_type == ExpressionResult::kNumber) {
    number = result.m_value;
    return true;
  }
  message = u"The value must be a whole number: decimal digits, 0x and hexadecimal digits, or 0 and octal digits.";
  return false;
}

bool CodePageCarries(const MemberInfo& member, const WString& text, WString& message) {
  const size_t index = FirstUncarriedChar(text, member.m_codePage);
  if (index == WString::npos) return true;
  const WString takes = member.m_codePage == kCodePageAscii
                            ? WString(u"ASCII characters only")
                            : u"the characters of code page " + Decimal(member.m_codePage);
  // A password's characters are never shown.
  if (member.m_kind == kMemberEncryptedString) {
    message = u"The text cannot be stored: this field takes " + takes;
    return false;
  }
  const bool pair = index + 1 < text.size() && text[index] >= 0xD800 && text[index] <= 0xDBFF;
  message = u"\"" + text.substr(index, pair ? 2 : 1) + u"\" cannot be stored: this field takes " + takes;
  return false;
}

bool QueryMemberValue(const MemberInfo& member, ExpressionResult& result) {
  result.Clear();
  switch (member.m_kind) {
    case kMemberBoolean:
      result.m_type = ExpressionResult::kLiteral;
      result.m_text = *member.m_boolField ? u"true" : u"false";
      return true;
    case kMemberWord32:
      result.m_value = *member.m_word32Field;
      return true;
    case kMemberByte:
      result.m_value = *member.m_byteField;
      return true;
    case kMemberWord32Enum:
    case kMemberByteEnum: {
      const uint32_t number = member.m_kind == kMemberByteEnum ? *member.m_byteField : *member.m_word32Field;
      if (member.m_enumInfo != nullptr && member.m_enumInfo->GetName(number, result.m_text))
        result.m_type = ExpressionResult::kLiteral;
      else
        result.m_value = number;
      return true;
    }
    case kMemberIpAddress:
      result.m_type = ExpressionResult::kIpAddress;
      result.m_value = *member.m_word32Field;
      return true;
    case kMemberUnicodeString:
      result.m_type = ExpressionResult::kString;
      result.m_text = *member.m_wideField;
      return true;
    case kMemberCodePageString:
    case kMemberBinaryString: {
      const std::string& bytes = *member.m_bytesField;
      result.m_type = ExpressionResult::kString;
      result.m_text = member.m_kind == kMemberBinaryString
                          ? HexEncodeBytes(bytes.data(), bytes.size())
                          : ReadInCodePage(bytes.data(), bytes.size(), member.m_codePage);
      return true;
    }
    case kMemberCodePageStringNc:
      result.m_type = ExpressionResult::kString;
      result.m_text = ReadInCodePage(member.m_ncField->data(), member.m_ncField->size(), member.m_codePage);
      return true;
    case kMemberEncryptedString: {
      const datavect<uint8_t>& crypt = member.m_cryptField->Crypt();
      result.m_type = ExpressionResult::kString;
      result.m_text = u"Crypt:" + HexEncodeBytes(crypt.data(), crypt.Size());
      return true;
    }
    default:
      return false;
  }
}

WString DescribeMemberKind(const MemberInfo& member, UsedEnumerations& used) {
  const EnumInfo* info = member.m_enumInfo;
  switch (member.m_kind) {
    case kMemberBoolean: {
      const EnumInfo& booleans = BooleanEnumInfo::Instance();
      used.emplace(booleans.TypeName(), &booleans);
      return WString(u", boolean, default=") + (member.m_boolDefault ? u"true" : u"false");
    }
    case kMemberWord32:
      return u", word32, default=" + Decimal(member.m_word32Default);
    case kMemberWord32Enum:
    case kMemberByteEnum: {
      const bool isByte = member.m_kind == kMemberByteEnum;
      const uint32_t number = isByte ? member.m_byteDefault : member.m_word32Default;
      WString name;
      WString typeName;
      if (info != nullptr) {
        info->GetName(number, name);
        typeName = info->TypeName();
        used.emplace(typeName, info);
      }
      return WString(isByte ? u", byte enum, type=" : u", word32 enum, type=") + typeName + u", default=" + name;
    }
    case kMemberIpAddress:
      return u", IP address, default=" + DottedQuad(member.m_word32Default);
    case kMemberByte:
      return u", byte, default=" + Decimal(member.m_byteDefault);
    case kMemberUnicodeString:
      return u", string (Unicode), default=" + EscapeForDisplay(member.m_wideDefault);
    case kMemberCodePageString:
    case kMemberCodePageStringNc: {
      const StrRef& text = member.m_kind == kMemberCodePageString ? member.m_bytesDefault : member.m_ncDefault;
      return u", string (" + CodePageName(member.m_codePage) +
             (member.m_kind == kMemberCodePageString ? u"" : u", nc") + u"), default=" +
             EscapeForDisplay(ReadInCodePage(text.Ptr(), text.Length(), member.m_codePage));
    }
    case kMemberEncryptedString:
      return u", encrypted string (" + CodePageName(member.m_codePage) + u"), default=(empty)";
    case kMemberBinaryString:
      return u", binary string, default=\"" +
             HexEncodeBytes(member.m_bytesDefault.Ptr(), member.m_bytesDefault.Length()) + u"\"";
    case kMemberConstructed: {
      WString typeName;
      if (member.m_nested != nullptr) member.m_nested->GetTypeName(typeName);
      return u", " + typeName + u" (query with .? for more info)";
    }
    default:
      return u", unrecognized type";
  }
}
