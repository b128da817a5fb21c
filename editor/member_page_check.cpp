// The check of every value of a member page before the settings are applied, and the
// values a member's suggestion query offers.
#include <string>
#include <vector>

#include "VoRarEzu/containers/nocrt_string.h"
#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/string_helpers.h"
#include "VoRarEzu/text/text_convert.h"
#include "editor/evaluator_page.h"
#include "editor/member_map_page.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/member_kinds.h"
#include "evaluators/root_evaluator.h"
#include "win/commctrl.h"

namespace {

WString CodePageBytesText(const char* bytes, size_t length, uint32_t codePage) {
  WString text;
  if (length != 0) BytesToWide(StrRef(bytes, length), text, codePage);
  return text;
}

HTREEITEM TreeSelection(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// The stored value of a member as text; false for a member ValidateMembers does not check.
bool StoredText(const MemberInfo& member, WString& text) {
  switch (member.m_kind) {
    case kMemberWord32:
    case kMemberWord32Enum:
      text = UIntToWideString(*member.m_word32Field);
      return true;
    case kMemberByte:
    case kMemberByteEnum:
      text = UIntToWideString(*member.m_byteField);
      return true;
    case kMemberUnicodeString:
      text = *member.m_wideField;
      return true;
    case kMemberCodePageString:
      text = CodePageBytesText(member.m_bytesField->data(), member.m_bytesField->size(), member.m_codePage);
      return true;
    case kMemberCodePageStringNc:
      text = CodePageBytesText(member.m_ncField->c_str(), member.m_ncField->size(), member.m_codePage);
      return true;
    case kMemberBinaryString:
      text = HexEncodeBytes(member.m_bytesField->data(), member.m_bytesField->size());
      return true;
    default:
      return false;
  }
}

// What the field of a typed member shows, when that is not its stored value: a typed
// value the field refused, which is never stored (so the stored value alone would
// pass). False when the field shows the stored value or there is none.
bool ShownDiffers(const MemberInfo& member, const WString& stored, WString& shown) {
  if (member.m_kind == kMemberWord32Enum || member.m_kind == kMemberByteEnum) return false;
  HWND control = GetMemberWindow(member, kControlWindow);
  if (control == nullptr) return false;
  shown = ControlText(control);
  // Fields keep UTF-16 whole: any other text was typed.
  return shown != stored;
}

// A member's stored value, put back when the object goes: checking changes nothing
// stored (code-page bytes that do not convert both ways included).
class KeptValue {
 public:
  explicit KeptValue(MemberInfo& member) : m_member(member) {
    switch (member.m_kind) {
      case kMemberWord32:
      case kMemberWord32Enum:
        m_word = *member.m_word32Field;
        break;
      case kMemberByte:
      case kMemberByteEnum:
        m_word = *member.m_byteField;
        break;
      case kMemberUnicodeString:
        m_wide = *member.m_wideField;
        break;
      case kMemberCodePageString:
      case kMemberBinaryString:
        m_bytes = *member.m_bytesField;
        break;
      case kMemberCodePageStringNc:
        m_nc = *member.m_ncField;
        break;
      default:
        break;
    }
  }
  ~KeptValue() {
    switch (m_member.m_kind) {
      case kMemberWord32:
      case kMemberWord32Enum:
        *m_member.m_word32Field = m_word;
        break;
      case kMemberByte:
      case kMemberByteEnum:
        *m_member.m_byteField = static_cast<BYTE>(m_word);
        break;
      case kMemberUnicodeString:
        *m_member.m_wideField = m_wide;
        break;
      case kMemberCodePageString:
      case kMemberBinaryString:
        *m_member.m_bytesField = m_bytes;
        break;
      case kMemberCodePageStringNc:
        m_member.m_ncField->Assign(m_nc);
        break;
      default:
        break;
    }
  }
  KeptValue(const KeptValue&) = delete;
  KeptValue& operator=(const KeptValue&) = delete;

 private:
  MemberInfo& m_member;
  uint32_t m_word = 0;
  WString m_wide;
  std::string m_bytes;
  NoCrtString m_nc;
};

bool ValidatePage(MemberMapPage& page, bool reselect);

// A refusal whose balloon is at `control`: its page shown first when another is, once
// when `reselect`. False.
bool Refused(MemberMapPage& page, HWND control, bool reselect) {
  MemberMapEvaluator& section = page.Section();
  RootEvaluator* root = section.EditorState().m_settingsWindow;
  const HTREEITEM item = section.EditorState().m_navItem;
  HWND tree = root != nullptr ? root->Window().m_navTree : nullptr;
  if (tree == nullptr || item == nullptr || TreeSelection(tree) == item) {
    if (root != nullptr) root->PositionBalloonTip(control);
    return false;
  }
  if (!reselect) return false;
  // Show the page, then run again so that the balloon is on the visible page; a tree
  // that refuses the page (a disabled one) ends it here.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  if (TreeSelection(tree) == item) ValidatePage(page, false);
  return false;
}

// One pass over the page; `reselect` allows showing the page once.
bool ValidatePage(MemberMapPage& page, bool reselect) {
  MemberMapEvaluator& section = page.Section();
  MemberMap& map = section.GetMemberMap();
  for (MemberInfo* ordered : OrderedMembers(map)) {
    MemberInfo& member = *ordered;
    HWND control = GetMemberWindow(member, kControlWindow);
    bool passed = true;
    WString text;
    if (member.m_kind == kMemberBoolean) {
      passed = page.CheckBooleanMember(true, member, *member.m_boolField, control);
    } else if (member.m_kind == kMemberConstructed) {
      if (member.m_nested != nullptr && !member.m_nested->ValidateMembers()) return false;
    } else if (member.m_kind == kMemberIpAddress) {
      if (control != nullptr) passed = page.ReadIpAddress(member, control);
    } else if (StoredText(member, text)) {
      {
        const KeptValue kept(member);
        passed = page.ReadControl(true, member, text, control);
        WString shown;
        if (passed && ShownDiffers(member, text, shown)) passed = page.ReadControl(true, member, shown, control);
      }
      RunChangeHooks(section);
    }
    if (!passed) return Refused(page, control, reselect);
  }
  // The rule between the members, once each passed on its own.
  WString message;
  const MemberInfo* member = nullptr;
  if (section.CheckMembers(message, member)) return true;
  HWND control = member != nullptr ? GetMemberWindow(*member, kControlWindow) : nullptr;
  page.ScrollIntoView(control);
  if (RootEvaluator* root = section.EditorState().m_settingsWindow) {
    if (member != nullptr) message += u" (" + MemberLabel(*member) + u")";
    root->ShowBalloonTip(control, message, u"Error");
  }
  return Refused(page, control, reselect);
}

}  // namespace

bool MemberMapPage::ValidateMembers() { return ValidatePage(*this, true); }

bool MemberMapPage::ReadField(MemberInfo& member, HWND control) {
  const WString shown = ControlText(control);
  WString stored;
  if (!StoredText(member, stored) || shown != stored) return ReadControl(true, member, shown, control);
  // The stored value shown: checked, never written, so that bytes a code page shows
  // otherwise stay as they are.
  bool passed = false;
  {
    const KeptValue kept(member);
    passed = ReadControl(true, member, shown, control);
  }
  RunChangeHooks(m_section);
  return passed;
}

std::vector<WString> SuggestedValues(RootEvaluator& model, const MemberInfo& member) {
  std::vector<WString> values;
  ExpressionResult result;
  model.Evaluate(WString(member.m_valuesQuery), result, RootEvaluator::kQueryContext);
  WString rest;
  result.ToString(rest, false);
  for (;;) {
    rest = TrimLeft(rest);
    const size_t end = rest.find(u"\r\n");
    if (end == WString::npos) break;
    ExpressionResult line;
    model.Evaluate(rest.substr(0, end), line, RootEvaluator::kValueContext);
    WString text;
    line.ToString(text, false);
    values.push_back(text);
    rest.erase(0, end + 2);
  }
  return values;
}

bool IsSuggestedValue(RootEvaluator* model, const MemberInfo& member, const WString& text) {
  if (model == nullptr || member.m_valuesQuery.Length() == 0) return true;
  std::vector<WString> values;
  try {
    values = SuggestedValues(*model, member);
  } catch (const EvaluationErr&) {
    // A query that fails cannot judge the value; the language refuses it later.
    return true;
  }
  const bool number = member.m_kind == kMemberWord32 || member.m_kind == kMemberByte;
  WString unused;
  uint32_t typedNumber = 0;
  if (number && !NumberFromText(text, typedNumber, unused)) return false;
  for (const WString& value : values) {
    uint32_t listedNumber = 0;
    if (number ? NumberFromText(value, listedNumber, unused) && listedNumber == typedNumber : value == text)
      return true;
  }
  return false;
}
