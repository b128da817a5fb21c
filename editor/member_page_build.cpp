/*
 * Builds a member-map page's windows. CreateEditor resets the page, creates the dialog from
 * GetDialogTemplate, reads the saved help layout and walks the member order list, and
 * InsertControl turns each entry into a row. A PageGeometry in m_geometry hands out each row's
 * boxes and the running content height, which SyncContentHeight copies after every step; the
 * geometry lives only while rows are added. Each row's windows go into the member's
 * m_editorWindows slots and into the page maps, and ResetEditor empties all of them again.
 */
#include <cryptopp/cryptlib.h>

#include "editor/combo_choice.h"
#include "editor/help_composition.h"
#include "editor/help_layout.h"
#include "editor/member_map_page.h"
#include "evaluators/enum_info.h"
#include "evaluators/member_kinds.h"
#include "evaluators/root_evaluator.h"
#include "ui/dialog_template.h"
#include "ui/subclass.h"
#include "ui/text_measure.h"
#include "ui/window_metrics.h"

// Every InsertControl overwrites this value with its own page's 80 dialog units, so the page
// measured last sets it. It stays zero until the first row is inserted.
int MemberMapPage::s_minimumControlWidth = 0;

namespace {

// DS_CONTROL and WS_EX_CONTROLPARENT let Tab move from the parent into the page's controls. The
// page scrolls its rows with its own vertical bar.
constexpr DWORD kPageStyle = WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP | DS_CONTROL | DS_NOFAILCREATE;
constexpr DWORD kEmbeddedPageExStyle = WS_EX_CONTROLPARENT;
constexpr DWORD kTopPageExStyle = WS_EX_CONTROLPARENT | WS_EX_STATICEDGE;
constexpr const char16_t* kAllHelpText = u"Expand / Collapse all help";

[[noreturn]] void ThrowInvalidControlType() {
  throw CryptoPP::InvalidArgument("MemberMapEvaluator::InsertControl() - invalid control type");
}

// A member with a values query gets an editable combo box in place of an edit box.
bool HasSuggestions(const MemberInfo& member) { return member.m_valuesQuery.Length() != 0; }

}  // namespace

HWND GetMemberWindow(const MemberInfo& member, MemberWindow which) {
  // The slots hold window handles as UINT_PTR, indexed by MemberWindow. A zero slot gives a null
  // HWND.
  return reinterpret_cast<HWND>(member.m_editorWindows[which]);
}

void SetMemberWindow(MemberInfo& member, MemberWindow which, HWND window) {
  member.m_editorWindows[which] = reinterpret_cast<UINT_PTR>(window);
}

WString MemberLabel(const MemberInfo& member) {
  return member.m_caption.Length() != 0 ? WString(member.m_caption) : WString(member.m_name);
}

std::vector<MemberInfo*> OrderedMembers(MemberMap& map) {
  std::vector<MemberInfo*> members;
  for (const MemberOrderEntry& entry : map.m_order) {
    // The result can be shorter than m_order, because separators and dangling names leave no
    // entry.
    if (entry.m_kind == MemberOrderEntry::kSeparator) continue;
    auto found = map.m_byName.find(entry.m_name);
    if (found != map.m_byName.end()) members.push_back(&found->second);
  }
  return members;
}

MemberMapPage::MemberMapPage(MemberMapEvaluator& section) : EvaluatorPage(section), m_section(section) {}

MemberMapPage::~MemberMapPage() = default;

MemberMapPage* MemberMapPage::Of(Evaluator& evaluator) {
  // The result is null when no page is attached or when the attached page is of another type.
  return dynamic_cast<MemberMapPage*>(evaluator.AttachedPage());
}

void MemberMapPage::ResetEditor() {
  EvaluatorPage::ResetEditor();
  m_helpRows.clear();
  m_links.clear();
  m_enumLists.clear();
  m_embeddedPages.clear();
  m_separatorLines.clear();
  m_allHelpLink = nullptr;
  m_pageBrush = nullptr;
  m_allHelpExpanded = false;
  m_contentHeight = 0;
  m_labelColumnWidth = 0;
  m_scrollOffset = 0;
  m_memberRows.clear();
  m_geometry.reset();
  // Clearing the slots makes GetMemberWindow return null for every member until the rows are
  // rebuilt.
  for (auto& [name, member] : m_section.GetMemberMap().m_byName)
    for (UINT_PTR& window : member.m_editorWindows) window = 0;
}

void MemberMapPage::DestroyEditor() {
  EvaluatorPage::DestroyEditor();
  // The brush is deleted after the base destruction, and the field is cleared so a second call
  // does not delete it again.
  if (m_pageBrush != nullptr) DeleteObject(m_pageBrush);
  m_pageBrush = nullptr;
}

DialogTemplate& MemberMapPage::GetDialogTemplate(DialogTemplate& out) {
  out = DialogTemplate();
  SetDefaultDialogFont(out);
  out.SetStyle(kPageStyle);
  // An embedded page has no static edge, because it is drawn inside its parent page.
  out.SetExStyle(m_section.EditorState().m_nested ? kEmbeddedPageExStyle : kTopPageExStyle);
  out.SetWidth(50);
  out.SetHeight(50);
  out.SetTitle(Utf16Text(u"MemberMapEvaluatorDialog."));
  return out;
}

// The conversions go through the page's own font, so pages with different fonts get different
// pixel sizes.
PageUnits MemberMapPage::MeasureUnits(HWND page) {
  PageUnits units;
  units.w4 = DialogXToPixels(page, 4);
  units.w80 = DialogXToPixels(page, 80);
  units.h10 = DialogYToPixels(page, 10);
  units.h12 = DialogYToPixels(page, 12);
  units.h14 = DialogYToPixels(page, 14);
  return units;
}

void MemberMapPage::SyncContentHeight() {
  // Outside construction m_geometry is empty, and m_contentHeight keeps its last value.
  if (m_geometry) m_contentHeight = m_geometry->ContentHeight();
}

void MemberMapPage::CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText,
                                 bool nested, HWND parentWindow, Evaluator* parentEvaluator) {
  m_section.ResetEditor();
  EvaluatorEditorState& state = m_section.EditorState();
  state.m_displayName = displayName;
  state.m_pathText = pathText;
  state.m_parent = parentEvaluator;
  state.m_nested = nested ? 1 : 0;

  DialogTemplate dialog;
  m_section.GetDialogTemplate(dialog);
  // The pointer is cast to MemberMapEvaluator* first. The value stored for DWLP_USER is then
  // exactly what readers get back when they reinterpret_cast it as a MemberMapEvaluator*.
  CreatePageDialog(dialog.Build(), parentWindow, PageDialogProc,
                   reinterpret_cast<LPARAM>(static_cast<MemberMapEvaluator*>(&m_section)));
  HWND page = PageWindow();
  // The geometry needs the dialog to exist, because its width and units come from the page's
  // client area and font.
  m_geometry.emplace(nested, GetClientWidth(page), MeasureUnits(page));
  SyncContentHeight();

  datavect<BYTE> saved;
  // A saved layout that exists but is empty counts as no layout.
  const bool haveSaved = m_section.LoadSavedLayout(saved) && saved.Size() != 0;
  // Each Next() call returns the next expanded flag. A nested page takes the description pane's
  // flag first, then one flag per member for which HasLayoutByte is true.
  HelpLayoutReader layout(saved, haveSaved);

  RootEvaluator* root = SettingsWindow();
  if (nested) {
    // A nested page's description comes from the parent member's help text, which InsertNestedRow
    // sets. It gets a toggle and pane but no member, so the toggle holds no MemberInfo.
    if (!state.m_description.empty()) {
      const PageBox box = PageGeometry::DescriptionToggle();
      HWND toggle = CreateHelpToggle(WString(), box.x, box.y);
      const bool expanded = layout.Next();
      const PageBox paneBox = m_geometry->DescriptionPane();
      HWND pane = CreateHelpPane(state.m_description, paneBox.x, paneBox.y, paneBox.width, paneBox.height, expanded);
      m_geometry->AddDescriptionAllowance();
      SyncContentHeight();
      if (expanded) SendMessageA(toggle, BM_SETSTATE, TRUE, 1);
      m_helpRows[toggle] = HelpRow{toggle, expanded, pane};
    }
    // A nested page adds no tree node of its own; it shares its parent's navigation item.
    m_section.SetNavigationItem(parentEvaluator != nullptr ? parentEvaluator->EditorState().m_navItem : nullptr);
  } else {
    CodePageText label(GetACP());
    // Under a nested parent the tree label is prefixed with the parent's name. For example, parent
    // "Network" and page "Proxy" give "Network: Proxy".
    if (parentEvaluator != nullptr && parentEvaluator->EditorState().m_nested) {
      label = parentEvaluator->EditorState().m_displayName;
      label.AppendChars(": ", 2);
    }
    label.AppendChars(displayName.Data(), displayName.Length());
    if (root != nullptr) root->AddNavigationItem(parentItem, label, &m_section);
    if (m_section.HasHelp()) {
      const PageBox box = PageGeometry::ExpandAllLink();
      m_allHelpLink = CreateLink(kAllHelpText, box.x, box.y, box.width, box.height);
      // After creation the link is resized to 90 by 10 dialog units, replacing the height and
      // width of its box.
      const POINT size = DialogPointToPixels(page, POINT{90, 10});
      SetWindowSize(m_allHelpLink, SIZE{size.x, size.y});
      AddSeparatorLine(m_geometry->AddExpandAllSeparator());
    }
  }

  MemberMap& map = m_section.GetMemberMap();
  for (const MemberOrderEntry& entry : map.m_order) {
    if (entry.m_kind == MemberOrderEntry::kSeparator) {
      InsertControl(kSeparatorControl);
      continue;
    }
    auto found = map.m_byName.find(entry.m_name);
    if (found == map.m_byName.end()) continue;
    MemberInfo& member = found->second;
    // The slots are cleared first, so a member whose kind creates no window is left with null
    // handles.
    for (UINT_PTR& window : member.m_editorWindows) window = 0;
    MemberRow& row = m_memberRows[&member];
    row = MemberRow{};
    // Only members for which HasLayoutByte is true advance the reader. This keeps each saved flag
    // with its member.
    if (HasLayoutByte(member)) row.expanded = layout.Next();

    const WString label = MemberLabel(member);
    switch (member.m_kind) {
      case kMemberBoolean:
        InsertControl(kCheckBoxControl, member);
        break;
      case kMemberIpAddress:
        InsertControl(kIpAddressControl, member);
        break;
      case kMemberEncryptedString:
        InsertControl(kPasswordControl, member);
        break;
      case kMemberWord32:
      case kMemberByte:
      case kMemberUnicodeString:
      case kMemberCodePageString:
      case kMemberCodePageStringNc:
      case kMemberBinaryString: {
        HWND edit = nullptr;
        if (HasSuggestions(member)) {
          InsertControl(kComboBoxControl, member);
          // The edit box of an editable combo is the combo's child window, so the suggestion
          // handler and the number style go on that child.
          edit = GetWindow(GetMemberWindow(member, kControlWindow), GW_CHILD);
          RefPtr<ComboChoiceSubclass> suggestions(new ComboChoiceSubclass);
          if (edit != nullptr) SubclassWindow(edit, RefPtr<SubclassHandler>(suggestions.Get()));
          row.suggestions = suggestions;
        } else {
          InsertControl(kEditBoxControl, member);
          edit = GetMemberWindow(member, kControlWindow);
        }
        if (edit != nullptr && (member.m_kind == kMemberWord32 || member.m_kind == kMemberByte)) {
          SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_NUMBER);
          // ES_NUMBER admits digits only. Nine digits keep any typed 32-bit value at most
          // 999999999, which is below 2^32; three digits cover a byte's 0 to 255.
          SendMessageA(edit, EM_LIMITTEXT, member.m_kind == kMemberWord32 ? 9 : 3, 0);
        }
        break;
      }
      case kMemberWord32Enum:
      case kMemberByteEnum: {
        InsertControl(kComboBoxControl, member);
        HWND combo = GetMemberWindow(member, kControlWindow);
        // The index is the order of CB_ADDSTRING calls. A name that FindByName cannot resolve is
        // still listed but gets no entry, so the map can have gaps.
        std::map<int, uint32_t>& indexes = m_enumLists[combo];
        if (member.m_enumInfo != nullptr) {
          std::vector<WString> names;
          member.m_enumInfo->ListNames(names);
          for (size_t i = 0; i < names.size(); ++i) {
            uint32_t value = 0;
            if (member.m_enumInfo->FindByName(names[i], value)) indexes[static_cast<int>(i)] = value;
            WString caption;
            // When the caption is missing or empty, the enumeration name is shown instead.
            if (!member.m_enumInfo->GetCaption(names[i], caption) || caption.empty()) caption = names[i];
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(caption.c_str()));
          }
        }
        break;
      }
      case kMemberConstructed:
        // A nested-section member without a nested evaluator gets no row at all.
        if (member.m_nested != nullptr) InsertNestedRow(member, label);
        break;
      default:
        break;
    }
    HWND control = GetMemberWindow(member, kControlWindow);
    // The link of a nested section gets no MemberInfo here, so the control handler scrolls that
    // link itself.
    if (member.m_kind != kMemberConstructed && control != nullptr)
      SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&member));
  }
  // The geometry is dropped after the last row. A later InsertControl starts a fresh geometry from
  // the page's current width.
  m_geometry.reset();
}

void MemberMapPage::InsertNestedRow(MemberInfo& member, const WString& labelText) {
  Evaluator& nested = *member.m_nested;
  const EvaluatorEditorState& state = m_section.EditorState();
  const CodePageText label(labelText, GetACP());
  // The nested evaluator shares this section's settings window and model root. Its label is
  // converted to the ANSI code page.
  nested.SetEditorContext(state.m_settingsWindow, state.m_modelRoot, label);
  nested.EditorState().m_description = WString(member.m_help);

  CodePageText path(GetACP());
  // The path joins the segments with dots. For example, parent path "net" and member "proxy" give
  // "net.proxy"; a top section with an empty path gives just "proxy".
  if (state.m_pathText.Length() != 0) {
    path = state.m_pathText;
    path.AppendChars(".", 1);
  }
  const CodePageText name(WString(member.m_name), GetACP());
  path.AppendChars(name.Data(), name.Length());

  if (member.m_nestedIsMemberMap && nested.IsMemberMap()) {
    nested.CreateEditor(state.m_navItem, label, path, true, PageWindow(), &m_section);
    m_embeddedPages.push_back(&nested);
    MemberMapPage* nestedPage = Of(nested);
    HWND nestedWindow = nestedPage != nullptr ? nestedPage->PageWindow() : nullptr;
    // If the nested page has no window, the row is skipped, although the evaluator stays in
    // m_embeddedPages.
    if (nestedWindow == nullptr) return;
    InsertControl(kEmbeddedPageControl, member, nestedWindow);
    // The page is inserted after the last sibling, which puts it at the bottom of the Z order. Its
    // controls then come last in the dialog's tab order.
    SetWindowPos(nestedWindow, GetWindow(nestedWindow, GW_HWNDLAST), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    return;
  }
  RootEvaluator* root = SettingsWindow();
  // A nested evaluator that is not drawn inline gets a top-level page under the settings window's
  // first tab page. This page then holds only a link to it, recorded in m_links.
  nested.CreateEditor(state.m_navItem, label, path, false, root != nullptr ? root->Window().m_tabPages[0] : nullptr,
                      &m_section);
  InsertControl(kLinkControl, member);
  m_links[GetMemberWindow(member, kControlWindow)] = &nested;
}

void MemberMapPage::AddSeparatorLine(const PageBox& box) {
  HWND line = CreateSeparator(WString(), box.x, box.y, box.width, box.height);
  m_separatorLines.push_back(line);
  SyncContentHeight();
}

void MemberMapPage::InsertControl(int controlType) {
  if (controlType != kSeparatorControl) ThrowInvalidControlType();
  if (!m_geometry)
    m_geometry.emplace(m_section.EditorState().m_nested != 0, GetClientWidth(PageWindow()), MeasureUnits(PageWindow()));
  AddSeparatorLine(m_geometry->AddSeparator());
}

void MemberMapPage::InsertControl(int controlType, MemberInfo& member, HWND embeddedPage) {
  // Only types 1 to 7 are accepted; a separator must use the other overload.
  if (controlType < kComboBoxControl || controlType > kEmbeddedPageControl) ThrowInvalidControlType();
  HWND page = PageWindow();
  const EvaluatorEditorState& state = m_section.EditorState();
  const bool embedded = state.m_nested != 0;
  if (!m_geometry) m_geometry.emplace(embedded, GetClientWidth(page), MeasureUnits(page));

  const WString label = MemberLabel(member);
  // An embedded page takes no help toggle here. Its help appears as the description inside the
  // embedded page itself.
  const bool withHelp = member.m_help.Length() != 0 && controlType != kEmbeddedPageControl;

  if (m_labelColumnWidth == 0) {
    // An embedded page measures its label column through its parent, so its labels line up with
    // the parent's column. The width is computed once per reset.
    Evaluator* measured = embedded && state.m_parent != nullptr ? state.m_parent : &m_section;
    m_labelColumnWidth = PageGeometry::LabelColumnWidth(measured->MeasureLabelWidth());
  }
  const PageUnits units = MeasureUnits(page);
  s_minimumControlWidth = units.w80;

  if (controlType == kEmbeddedPageControl) {
    auto* inner = reinterpret_cast<MemberMapEvaluator*>(GetWindowLongPtrA(embeddedPage, DWLP_USER));
    // The embedded page's height comes from the evaluator in its DWLP_USER, or 0 when that is
    // null.
    const int height = inner != nullptr ? inner->GetPageHeight() : 0;
    const PageBox box = m_geometry->AddEmbeddedPage(height);
    SetWindowPos(embeddedPage, nullptr, box.x, box.y, box.width, box.height, SWP_NOZORDER | SWP_SHOWWINDOW);
    SyncContentHeight();
    return;
  }

  // A link row's summary, measured in the page font.
  WString summary;
  int summaryWidth = 0;
  if (controlType == kLinkControl && member.m_nested != nullptr) {
    member.m_nested->GetSummary(summary);
    // The summary width is measured first so that BeginMemberRow can reserve space for it beside
    // the link.
    if (!summary.empty()) summaryWidth = GetTextExtentW(Utf16Text(summary), page, PageFont()).cx;
  }
  const MemberRowBoxes boxes =
      m_geometry->BeginMemberRow(m_labelColumnWidth, GetSystemMetrics(SM_CXMENUCHECK), summaryWidth);
  SyncContentHeight();

  HWND toggle = nullptr;
  WString help;
  if (withHelp) {
    toggle = CreateHelpToggle(label, boxes.toggle.x, boxes.toggle.y);
    // The toggle holds its member so that FindHelpRow and the control handler can find its row.
    SetWindowLongPtrA(toggle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&member));
    SetMemberWindow(member, kHelpToggleWindow, toggle);
    help = ComposeHelpText(member);
  }

  RootEvaluator* root = SettingsWindow();
  const HFONT labelFont = LabelFont(member);

  auto addLabel = [&] {
    const PageBox& b = boxes.label;
    SetMemberWindow(member, kLabelWindow, CreateLabel(label, b.x, b.y, b.width, b.height, labelFont));
  };
  const PageBox& c = boxes.control;
  HWND control = nullptr;
  switch (controlType) {
    case kComboBoxControl: {
      addLabel();
      const PageBox& b = boxes.comboBox;
      // Only a member with suggestions gets a typable combo; an enumeration combo is a plain
      // drop-down list.
      control = CreateComboBox(WString(), b.x, b.y, b.width, b.height, HasSuggestions(member));
      break;
    }
    case kIpAddressControl:
      addLabel();
      control = CreateIpAddressField(WString(), c.x, c.y, c.width, c.height);
      break;
    case kEditBoxControl:
      addLabel();
      control = CreateEditBox(WString(), c.x, c.y, c.width, c.height);
      // The browse link appears only for browse kinds 1 and 2, and only when the settings window
      // enables browse buttons. SizeWindowToText then shrinks it to the width of its text.
      if ((member.m_browseKind == 1 || member.m_browseKind == 2) && root != nullptr && root->Window().m_browseButtons) {
        const PageBox& b = boxes.browseLink;
        HWND browse = CreateLink(u"browse", b.x, b.y, b.width, b.height);
        SizeWindowToText(browse, PageFont());
        SetMemberWindow(member, kSideControlWindow, browse);
      }
      break;
    case kCheckBoxControl: {
      const PageBox& b = boxes.checkBox;
      // A check box shows the label as its own text, so no separate label window is created.
      control = CreateCheckBox(label, b.x, b.y, b.width, b.height);
      break;
    }
    case kPasswordControl:
      addLabel();
      control = CreatePasswordEdit(WString(), c.x, c.y, c.width, c.height);
      break;
    case kLinkControl: {
      const PageBox& b = boxes.link;
      control = CreateLink(label, b.x, b.y, b.width, b.height);
      if (!summary.empty()) {
        const PageBox& s = boxes.summary;
        SetMemberWindow(member, kSideControlWindow, CreateLabel(summary, s.x, s.y, s.width, s.height, PageFont()));
      }
      break;
    }
    default:
      ThrowInvalidControlType();
  }
  SetMemberWindow(member, kControlWindow, control);

  if (withHelp) {
    // Inside CreateEditor the row already holds the saved flag. When called on its own, operator[]
    // creates a collapsed row.
    MemberRow& row = m_memberRows[&member];
    const PageBox& b = boxes.helpPane;
    HWND pane = CreateHelpPane(help, b.x, b.y, b.width, b.height, row.expanded);
    SetMemberWindow(member, kHelpPaneWindow, pane);
    // Help rows are keyed by their toggle window, the key used by the toggle's click handling.
    m_helpRows[toggle] = HelpRow{toggle, row.expanded, pane};
    if (row.expanded) SendMessageA(toggle, BM_SETSTATE, TRUE, 1);
  }
  // The row is closed only after its pane exists, so the geometry accounts for the row's full
  // height before the next row.
  m_geometry->EndMemberRow();
  SyncContentHeight();
}
