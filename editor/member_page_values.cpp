// The member page's values: the rows filled from the settings object (after a reset to
// the defaults when asked), rows enabled by their conditions, link summaries, the saved
// help layout and "Load Defaults".
#include <set>
#include <string>
#include <vector>

#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "editor/confirm_defaults.h"
#include "editor/help_layout.h"
#include "editor/member_map_page.h"
#include "editor/member_map_queries.h"
#include "evaluators/root_evaluator.h"
#include "ui/ip_address_field.h"
#include "ui/password_edit.h"
#include "ui/text_measure.h"

namespace {

// Wide: a field keeps every character of a member's text.
void SetFieldText(HWND window, const WString& text) { SetWindowTextW(window, text.c_str()); }

WString CodePageBytesText(const char* bytes, size_t length, uint32_t codePage) {
  WString text;
  // Empty bytes give empty text without calling BytesToWide.
  if (length != 0) BytesToWide(StrRef(bytes, length), text, codePage);
  return text;
}

// Selects every list index whose value is `value`; none listed keeps the selection.
void SelectEnumValue(HWND combo, const std::map<int, uint32_t>& values, uint32_t value) {
  // Selections follow ascending index, so with several matches the highest index stays selected.
  for (const auto& [index, listed] : values)
    if (listed == value) SendMessageA(combo, CB_SETCURSEL, index, 0);
}

}  // namespace

// Fills each member's control from its field, in OrderedMembers order. Mode 0 only shows the
// values; any other mode resets to the defaults first.
void MemberMapPage::RefreshControls(int mode) {
  MemberMap& map = m_section.GetMemberMap();
  // Resets this section's own members only: nested sections come below.
  if (mode != 0) m_section.SetDefaults(false);
  for (MemberInfo* ordered : OrderedMembers(map)) {
    MemberInfo& member = *ordered;
    HWND control = GetMemberWindow(member, kControlWindow);
    switch (member.m_kind) {
      case kMemberBoolean:
        // Only a stored 1 counts as checked.
        SendMessageA(control, BM_SETCHECK, *member.m_boolField == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case kMemberWord32:
        SetFieldText(control, UIntToWideString(*member.m_word32Field));
        break;
      case kMemberByte:
        SetFieldText(control, UIntToWideString(*member.m_byteField));
        break;
      case kMemberWord32Enum:
      case kMemberByteEnum: {
        auto list = m_enumLists.find(control);
        // A control with no recorded value list is left as it is.
        if (list == m_enumLists.end()) break;
        // A byte enum reads the byte field and a word enum the 32-bit one.
        const uint32_t value = member.m_kind == kMemberByteEnum ? *member.m_byteField : *member.m_word32Field;
        SelectEnumValue(control, list->second, value);
        break;
      }
      case kMemberIpAddress:
        SendMessageA(control, kIpAddressSet, *member.m_word32Field, 0);
        break;
      case kMemberUnicodeString:
        SetFieldText(control, *member.m_wideField);
        break;
      case kMemberCodePageString:
        SetFieldText(control,
                     CodePageBytesText(member.m_bytesField->data(), member.m_bytesField->size(), member.m_codePage));
        break;
      case kMemberCodePageStringNc:
        SetFieldText(control,
                     CodePageBytesText(member.m_ncField->c_str(), member.m_ncField->size(), member.m_codePage));
        break;
      case kMemberEncryptedString:
        ShowPasswordControl(member, control);
        break;
      case kMemberBinaryString:
        SetFieldText(control, HexEncodeBytes(member.m_bytesField->data(), member.m_bytesField->size()));
        break;
      case kMemberConstructed: {
        Evaluator* nested = member.m_nested;
        if (nested == nullptr) break;
        if (!nested->UsesOwnDialog()) {
          // A page of its own keeps its values in mode 2; an embedded page is part of this one.
          if (nested->EditorState().m_nested || mode != 2) nested->RefreshControls(mode);
        } else if (mode != 0) {
          nested->SetDefaults(true);
        }
        break;
      }
      default:
        break;
    }
  }
  // Enabled states are worked out again from the new values.
  UpdateButtons();
}

// Help toggles stay as they are, and nested evaluators get the same state.
void MemberMapPage::EnableControls(bool enable) {
  for (auto& [name, member] : m_section.GetMemberMap().m_byName) {
    for (MemberWindow which : {kLabelWindow, kControlWindow, kSideControlWindow})
      if (HWND window = GetMemberWindow(member, which)) EnableWindow(window, enable);
    if (member.m_kind == kMemberConstructed && member.m_nested != nullptr) member.m_nested->EnableControls(enable);
  }
}

bool MemberMapPage::HasSubPages() { return MemberMapHasSubPages(m_section); }

bool MemberMapPage::HasHelp() { return MemberMapHasHelp(m_section); }

bool MemberMapPage::UpdateButtons() {
  RootEvaluator* root = SettingsWindow();
  // Returns false and changes nothing while editing is disabled in the settings window.
  if (root != nullptr && !root->Window().m_editingEnabled) return false;
  const EvaluatorEditorState& state = m_section.EditorState();
  MemberMap& map = m_section.GetMemberMap();
  for (auto& [name, member] : map.m_byName) {
    bool enabled = false;
    // A member with conditions follows its chain. A member without them follows the page's enabled
    // flag on an embedded page and is left alone on a top-level page.
    if (member.m_conditions.Get() != nullptr)
      enabled = member.m_conditions->TestChain(member);
    else if (state.m_nested)
      enabled = state.m_enabled != 0;
    else
      continue;
    for (MemberWindow which : {kLabelWindow, kControlWindow, kSideControlWindow})
      if (HWND window = GetMemberWindow(member, which)) EnableWindow(window, enabled);
    if (member.m_kind != kMemberConstructed || member.m_nested == nullptr) continue;
    // The nested evaluator keeps the state, the navigation tree is repainted to show it, and
    // member maps pass it on to their own members.
    member.m_nested->EditorState().m_enabled = enabled ? 1 : 0;
    if (root != nullptr) InvalidateRect(root->Window().m_navTree, nullptr, TRUE);
    if (member.m_nested->IsMemberMap()) member.m_nested->UpdateButtons();
  }
  // A link keeps its caption; its side label shows the nested evaluator's summary.
  for (auto& [name, member] : map.m_byName) {
    if (member.m_kind != kMemberConstructed || member.m_nested == nullptr) continue;
    if (m_links.count(GetMemberWindow(member, kControlWindow)) == 0) continue;
    HWND side = GetMemberWindow(member, kSideControlWindow);
    if (side == nullptr) continue;
    WString summary;
    member.m_nested->GetSummary(summary);
    SetFieldText(side, summary);
    RECT box{};
    GetWindowRect(side, &box);
    // The side label is sized to the summary's width in the page font plus 10, and its height is
    // kept.
    const int width = GetTextExtentW(MakeUtf16Text(summary), side, PageFont()).cx + 10;
    SetWindowPos(side, nullptr, 0, 0, width, box.bottom - box.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

bool MemberMapPage::SaveLayout() {
  RootEvaluator* root = SettingsWindow();
  // Saves only when the settings window remembers layouts, and stores the expanded flags as one
  // encoded list.
  if (root == nullptr || !root->Window().m_rememberLayout) return false;
  MemberMap& map = m_section.GetMemberMap();
  std::set<HWND> memberToggles;
  for (const auto& [name, member] : map.m_byName)
    if (HWND toggle = GetMemberWindow(member, kHelpToggleWindow)) memberToggles.insert(toggle);
  std::vector<bool> expanded;
  // The description row of an embedded page first.
  for (const auto& [toggle, row] : m_helpRows)
    if (memberToggles.count(toggle) == 0) expanded.push_back(row.expanded);
  // Member rows follow in OrderedMembers order. Members without a help row add nothing, so only
  // the list's order ties each flag to its row.
  for (const MemberInfo* member : OrderedMembers(map)) {
    auto row = m_helpRows.find(GetMemberWindow(*member, kHelpToggleWindow));
    if (row != m_helpRows.end()) expanded.push_back(row->second.expanded);
  }
  return StoreSavedLayout(EncodeHelpLayout(expanded));
}

// The leading :: calls the free function of that name, not this member.
void MemberMapPage::ConfirmSetDefaults() { ::ConfirmSetDefaults(m_section, PageWindow(), PageFont()); }
