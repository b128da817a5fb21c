/*
 * Turns a member's description into the help pane's markup. DefaultValueText picks the one default
 * field that the member's kind uses and formats it. ComposeHelpText appends that default in bold
 * tags, then one sentence about sort order and uniqueness, after the member's own help. The
 * helpers quote only non-empty text, so an empty default stays empty and the default paragraph is
 * then left out.
 */
#include "editor/help_composition.h"

#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "evaluators/enum_info.h"

namespace {

// An empty text stays empty instead of becoming a pair of quotes, so callers can still test the
// result for emptiness.
WString Quoted(const WString& text) { return text.empty() ? WString() : u"\"" + text + u"\""; }

WString EnumValueText(const MemberInfo& member, uint32_t value) {
  WString name;
  // Without enumeration info, or for a value the info has no name for, the result is empty and no
  // default line is shown.
  if (member.m_enumInfo == nullptr || !member.m_enumInfo->GetName(value, name)) return WString();
  WString caption;
  // An empty caption counts as none, and the name is shown instead.
  if (member.m_enumInfo->GetCaption(name, caption) && !caption.empty()) return caption;
  return name;
}

WString CodePageDefault(const StrRef& bytes, uint32_t codePage) {
  WString text;
  // Zero-length bytes skip the conversion, so text stays empty and Quoted returns empty.
  if (bytes.Length() != 0) BytesToWide(bytes, text, codePage);
  return Quoted(text);
}

}  // namespace

WString DefaultValueText(const MemberInfo& member) {
  switch (member.m_kind) {
    case kMemberBoolean:
      // Only the stored value 1 reads as true; any other value shows as false.
      return member.m_boolDefault == 1 ? u"true" : u"false";
    case kMemberWord32:
      return UIntToWideString(member.m_word32Default);
    case kMemberByte:
      return UIntToWideString(member.m_byteDefault);
    case kMemberWord32Enum:
      return EnumValueText(member, member.m_word32Default);
    case kMemberByteEnum:
      return EnumValueText(member, member.m_byteDefault);
    case kMemberIpAddress: {
      WString address;
      FormatIpAddressW(member.m_word32Default, address);
      return address;
    }
    case kMemberUnicodeString:
      return Quoted(member.m_wideDefault);
    case kMemberCodePageString:
      return CodePageDefault(member.m_bytesDefault, member.m_codePage);
    case kMemberCodePageStringNc:
      return CodePageDefault(member.m_ncDefault, member.m_codePage);
    case kMemberEncryptedString:
      return u"(empty)";
    case kMemberBinaryString:
      return Quoted(HexEncodeBytes(member.m_bytesDefault.Ptr(), member.m_bytesDefault.Length()));
    default:
      return WString();
  }
}

WString ComposeHelpText(const MemberInfo& member) {
  WString text = member.m_help;
  if (text.empty()) return text;
  const WString defaultText = DefaultValueText(member);
  if (!defaultText.empty()) text += u"\n\nDefault value: [B]" + defaultText + u"[/B]";
  // The branches exclude each other, so at most one sentence is added; with both flags set it is
  // the combined one.
  if (member.m_inSortOrder && member.m_unique)
    text += u"\n\nThis field is part of sort order as well as a unique constraint for this entry.";
  else if (member.m_inSortOrder)
    text += u"\n\nThis field is part of sort order for this entry.";
  else if (member.m_unique)
    text += u"\n\nThis field is part of a unique constraint for this entry.";
  return text;
}
