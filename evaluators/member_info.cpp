// The builders, setters and default rules of member descriptors.
#include "evaluators/member_info.h"

#include <cstring>

#include "VoRarEzu/crypto/crypt_block.h"
#include "evaluators/evaluator.h"
#include "evaluators/password_evaluator.h"

namespace {

// A descriptor with no texts and no chains, Reset, then named and of the kind.
MemberInfo Blank(WideStrRef name, int32_t kind) {
  MemberInfo info;
  info.m_name = WideStrRef();
  info.m_valuesQuery = WideStrRef();
  info.m_caption = WideStrRef();
  info.m_help = WideStrRef();
  info.m_validators.Release();
  info.m_conditions.Release();
  info.Reset();
  info.m_name = name;
  info.m_kind = kind;
  return info;
}

bool SameBytes(const char* a, size_t aLength, const char* b, size_t bLength) {
  return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
}

}  // namespace

// ---- builders ----

MemberInfo MemberInfo::MakeBoolean(WideStrRef name, BYTE* field, BYTE defaultValue) {
  MemberInfo info = Blank(name, kMemberBoolean);
  info.m_boolField = field;
  info.m_boolDefault = defaultValue;
  return info;
}

MemberInfo MemberInfo::MakeWord32(WideStrRef name, uint32_t* field, uint32_t defaultValue) {
  MemberInfo info = Blank(name, kMemberWord32);
  info.m_word32Field = field;
  info.m_word32Default = defaultValue;
  return info;
}

MemberInfo MemberInfo::MakeWord32Enum(WideStrRef name, uint32_t* field, uint32_t defaultValue,
                                      const EnumInfo& enumInfo) {
  MemberInfo info = Blank(name, kMemberWord32Enum);
  info.m_word32Field = field;
  info.m_word32Default = defaultValue;
  info.m_enumInfo = &enumInfo;
  return info;
}

MemberInfo MemberInfo::MakeIpAddress(WideStrRef name, uint32_t* field, uint32_t defaultAddress) {
  MemberInfo info = Blank(name, kMemberIpAddress);
  info.m_word32Field = field;
  info.m_word32Default = defaultAddress;
  return info;
}

MemberInfo MemberInfo::MakeByte(WideStrRef name, BYTE* field, BYTE defaultValue) {
  MemberInfo info = Blank(name, kMemberByte);
  info.m_byteField = field;
  info.m_byteDefault = defaultValue;
  return info;
}

MemberInfo MemberInfo::MakeByteEnum(WideStrRef name, BYTE* field, BYTE defaultValue, const EnumInfo& enumInfo) {
  MemberInfo info = Blank(name, kMemberByteEnum);
  info.m_byteField = field;
  info.m_byteDefault = defaultValue;
  info.m_enumInfo = &enumInfo;
  return info;
}

MemberInfo MemberInfo::MakeUnicodeString(WideStrRef name, WString* field, WideStrRef defaultText) {
  MemberInfo info = Blank(name, kMemberUnicodeString);
  info.m_wideField = field;
  info.m_wideDefault = defaultText;
  return info;
}

MemberInfo MemberInfo::MakeCodePageString(WideStrRef name, std::string* field, StrRef defaultText, uint32_t codePage) {
  MemberInfo info = Blank(name, kMemberCodePageString);
  info.m_bytesField = field;
  info.m_bytesDefault = defaultText;
  info.m_codePage = codePage;
  return info;
}

MemberInfo MemberInfo::MakeCodePageStringNc(WideStrRef name, NoCrtString* field, StrRef defaultText,
                                            uint32_t codePage) {
  MemberInfo info = Blank(name, kMemberCodePageStringNc);
  info.m_ncField = field;
  info.m_ncDefault = defaultText;
  info.m_codePage = codePage;
  return info;
}

MemberInfo MemberInfo::MakeEncryptedString(WideStrRef name, CryptBlock* field, uint32_t codePage) {
  MemberInfo info = Blank(name, kMemberEncryptedString);
  info.m_cryptField = field;
  info.m_codePage = codePage;
  return info;
}

MemberInfo MemberInfo::MakeBinaryString(WideStrRef name, std::string* field, StrRef defaultBytes) {
  MemberInfo info = Blank(name, kMemberBinaryString);
  info.m_bytesField = field;
  info.m_bytesDefault = defaultBytes;
  return info;
}

MemberInfo MemberInfo::MakeConstructed(WideStrRef name, Evaluator* nested) {
  MemberInfo info = Blank(name, kMemberConstructed);
  info.m_nested = nested;
  return info;
}

void MemberInfo::Reset() {
  m_kind = kMemberNone;
  m_boolField = nullptr;
  m_word32Field = nullptr;
  m_byteField = nullptr;
  m_wideField = nullptr;
  m_bytesField = nullptr;
  m_ncField = nullptr;
  m_cryptField = nullptr;
  m_nested = nullptr;
  m_enumInfo = nullptr;
  m_codePage = 0;
  m_browseKind = 0;
  m_inSortOrder = 0;
  m_unique = 0;
  for (UINT_PTR& word : m_editorWindows) word = 0;
}

// ---- setters ----

MemberInfo& MemberInfo::SetValidator(RefPtr<Validator> head) {
  m_validators = head;
  return *this;
}

MemberInfo& MemberInfo::SetCondition(RefPtr<MemberCondition> head) {
  m_conditions = head;
  return *this;
}

MemberInfo& MemberInfo::SetValuesQuery(WideStrRef query) {
  m_valuesQuery = query;
  return *this;
}

MemberInfo& MemberInfo::SetCaption(WideStrRef caption) {
  m_caption = caption;
  return *this;
}

MemberInfo& MemberInfo::SetHelp(WideStrRef help) {
  m_help = help;
  return *this;
}

MemberInfo& MemberInfo::SetBrowseKind(int32_t kind) {
  m_browseKind = kind;
  return *this;
}

MemberInfo& MemberInfo::SetSortKey() {
  m_inSortOrder = 1;
  return *this;
}

MemberInfo& MemberInfo::SetUnique() {
  m_unique = 1;
  return *this;
}

MemberInfo& MemberInfo::UpdateNestedFlag() {
  m_nestedIsMemberMap = (m_nested != nullptr && m_nested->IsMemberMap()) ? 1 : 0;
  return *this;
}

MemberInfo& MemberInfo::SetBooleanDefault(BYTE value) {
  m_boolDefault = value;
  return *this;
}

MemberInfo& MemberInfo::SetWord32Default(uint32_t value) {
  m_word32Default = value;
  return *this;
}

MemberInfo& MemberInfo::SetByteDefault(BYTE value) {
  m_byteDefault = value;
  return *this;
}

MemberInfo& MemberInfo::SetCodePageStringDefault(StrRef text) {
  m_ncDefault = text;
  return *this;
}

// ---- defaults ----

bool MemberInfo::HoldsSecret() const {
  return m_kind == kMemberEncryptedString ||
         (m_kind == kMemberConstructed && dynamic_cast<PasswordEvaluator*>(m_nested) != nullptr);
}

bool MemberInfo::ValueIsDefault() const {
  if (m_nested != nullptr) return m_nested->IsDefault();
  if (m_cryptField != nullptr) return m_cryptField->Crypt().Size() == 0;  // asserts a sound vector
  if (m_boolField != nullptr) return *m_boolField == m_boolDefault;
  if (m_word32Field != nullptr) return *m_word32Field == m_word32Default;
  if (m_byteField != nullptr) return *m_byteField == m_byteDefault;
  if (m_wideField != nullptr)
    return m_wideField->size() == m_wideDefault.Length() &&
           (m_wideDefault.Length() == 0 ||
            std::memcmp(m_wideField->data(), m_wideDefault.Ptr(), m_wideDefault.Length() * sizeof(WCHAR)) == 0);
  if (m_bytesField != nullptr)
    return SameBytes(m_bytesField->data(), m_bytesField->size(), m_bytesDefault.Ptr(), m_bytesDefault.Length());
  if (m_ncField != nullptr)
    return SameBytes(m_ncField->data(), m_ncField->size(), m_ncDefault.Ptr(), m_ncDefault.Length());
  return false;
}

void MemberInfo::RestoreDefault(bool recursive) const {
  if (m_boolField != nullptr) {
    *m_boolField = m_boolDefault;
  } else if (m_word32Field != nullptr) {
    *m_word32Field = m_word32Default;
  } else if (m_byteField != nullptr) {
    *m_byteField = m_byteDefault;
  } else if (m_wideField != nullptr) {
    *m_wideField = WString(m_wideDefault);
  } else if (m_bytesField != nullptr) {
    *m_bytesField = std::string(m_bytesDefault);
  } else if (m_ncField != nullptr) {
    if (m_ncField->af_) return;  // a failed target is left alone
    *m_ncField = NoCrtString(m_ncDefault);
  } else if (m_cryptField != nullptr) {
    m_cryptField->ClearCrypt();
  } else if (m_nested != nullptr) {
    if (recursive) m_nested->SetDefaults(true);
  }
}
