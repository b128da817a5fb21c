// Editing on a member page: control contents read back into the section, checked by
// the members' validators with "Error" balloons, the commands of the rows (links,
// check boxes, enumerations, suggestion combos), Enter and scrolling a control into
// view.
#include <cryptopp/cryptlib.h>

#include <map>
#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log_text.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/hex_text.h"
#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/string_helpers.h"
#include "VoRarEzu/text/text_convert.h"
#include "editor/combo_choice.h"
#include "editor/error_balloons.h"
#include "editor/member_map_page.h"
#include "editor/open_file.h"
#include "evaluators/evaluation_err.h"
#include "evaluators/expression_result.h"
#include "evaluators/hex_input.h"
#include "evaluators/member_kinds.h"
#include "evaluators/root_evaluator.h"
#include "ui/ip_address_field.h"
#include "ui/password_edit.h"
#include "win/commctrl.h"
#include "win/ole.h"
#include "win/shell.h"

namespace {

// Whether a code-page member's bytes are text of its code page, which its field shows
// whole; true for the other kinds.
bool ShowsWhole(const MemberInfo& member) {
  // Code-page members are copied into a byte string so that both storage kinds go through one
  // round trip; every other kind returns true at once. For example, bytes that the code page turns
  // into text but that come back different when converted again give false.
  std::string bytes;
  if (member.m_kind == kMemberCodePageString)
    bytes = *member.m_bytesField;
  else if (member.m_kind == kMemberCodePageStringNc)
    bytes.assign(member.m_ncField->c_str(), member.m_ncField->size());
  else
    return true;
  // An empty byte string skips the conversion and leaves the text empty before it is converted
  // back.
  WString text;
  if (!bytes.empty()) BytesToWide(StrRef(bytes.data(), bytes.size()), text, member.m_codePage);
  std::string back;
  WideToBytes(text, back, member.m_codePage);
  return back == bytes;
}

// Reads the MemberInfo pointer kept in the control's user data. A null control, or a control with
// nothing stored, gives null, and OnMemberCommand then ignores most codes.
MemberInfo* MemberOf(HWND control) {
  if (control == nullptr) return nullptr;
  return reinterpret_cast<MemberInfo*>(GetWindowLongPtrA(control, GWLP_USERDATA));
}

}  // namespace

// `check` is true when a value is confirmed and false while it is typed. Only a passed text is
// written into the member's field and runs the change hooks. A failure shows an "Error" balloon at
// the control, except for a number that cannot be read yet or a value missing from the list while
// typing. Validators that refuse a typed value still show their balloon.
bool MemberMapPage::ReadControl(bool check, MemberInfo& member, const WString& text, HWND control) {
  RootEvaluator* root = SettingsWindow();
  // Any balloon from an earlier refusal goes away before the new text is judged.
  if (root != nullptr) root->HideBalloonTip();
  Validator* validators = member.m_validators.Get();
  WString message;
  auto numberPasses = [&](uint32_t value) {
    return validators == nullptr || validators->CheckNumberChain(member, check, value, message);
  };
  auto stringPasses = [&] {
    return validators == nullptr || validators->CheckStringChain(member, check, text, message);
  };
  auto carried = [&] { return CodePageCarries(member, text, message); };
  // A member with suggestions takes only one of them, as the language does; while it is
  // typed the field keeps its value until the text is one.
  bool typing = false;
  // IsSuggestedValue passes everything when there is no model root or no query. Otherwise the text
  // must match one suggestion, as a number for Word32 and Byte members.
  auto listed = [&] {
    if (IsSuggestedValue(m_section.EditorState().m_modelRoot, member, text)) return true;
    if (check)
      message = u"The value must be one of the values in the list.";
    else
      typing = true;
    return false;
  };
  bool passed = false;
  switch (member.m_kind) {
    case kMemberWord32:
    case kMemberWord32Enum:
    case kMemberByte:
    case kMemberByteEnum: {
      // The whole text, as the language reads a value; while typing the field waits.
      uint32_t value = 0;
      // While typing, an unreadable number returns quietly. When checked, the message filled in by
      // NumberFromText goes into the balloon.
      if (!NumberFromText(text, value, message, &member)) {
        if (!check) return false;
        break;
      }
      passed = numberPasses(value);
      const bool isByte = member.m_kind == kMemberByte || member.m_kind == kMemberByteEnum;
      // For example, "300" for a Byte member passes the number validators, but then a
      // RangeValidator of 0 to 255 checks 256 so that the balloon shows the usual range message.
      if (passed && isByte && value > 255) {
        // A byte is never stored truncated: while typing the field keeps its value, a
        // checked text fails as a range would.
        if (!check) return false;
        RefPtr<Validator> range(new RangeValidator(0, 255));
        range->CheckNumber(member, true, 256, message);
        passed = false;
      }
      // The list check runs last, so its message appears only when every earlier check passed.
      passed = passed && listed();
      if (passed && isByte)
        *member.m_byteField = static_cast<BYTE>(value);
      else if (passed)
        *member.m_word32Field = value;
      break;
    }
    case kMemberUnicodeString:
      passed = stringPasses() && listed();
      if (passed) *member.m_wideField = text;
      break;
    case kMemberCodePageString:
      // Text the code page cannot carry is never stored changed.
      passed = stringPasses() && carried() && listed();
      // The field is written only after carried() confirmed the code page can hold the text.
      if (passed) WideToBytes(text, *member.m_bytesField, member.m_codePage);
      break;
    case kMemberCodePageStringNc:
      passed = stringPasses() && carried() && listed();
      if (passed) {
        NoCrtString converted;
        WideToBytes(text, converted, member.m_codePage);
        member.m_ncField->Assign(converted);
      }
      break;
    case kMemberBinaryString: {
      datavect<uint8_t> bytes;
      // The text is decoded from hex into bytes first, so the binary validators and the stored
      // field see the decoded bytes and not the hex text.
      HexDecodeInto(WideToUtf8(text), bytes);
      const StrRef decoded(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
      passed = (validators == nullptr || validators->CheckBinaryChain(member, check, decoded, message)) && listed();
      if (passed) member.m_bytesField->assign(decoded.Ptr(), decoded.Length());
      break;
    }
    default:
      break;
  }
  if (passed) {
    RunChangeHooks(m_section);
    return true;
  }
  // A value that is missing from the list while typing returns with no balloon and no scrolling.
  if (typing) return false;

  // An open drop-down of the focused combo box is closed before the control is scrolled into view
  // and the balloon is shown.
  HWND focus = GetFocus();
  if (focus != nullptr && GetWindowClassName(focus) == "ComboBox") SendMessageA(focus, CB_SHOWDROPDOWN, FALSE, 0);
  ScrollIntoView(control);
  if (root != nullptr) root->ShowBalloonTip(control, message + u" (" + MemberLabel(member) + u")", u"Error");
  return false;
}

bool MemberMapPage::ReadIpAddress(MemberInfo& member, HWND control) {
  uint32_t address = 0;
  // A nonzero reply means the field wrote a full address into `address`. A zero reply leaves the
  // stored word as it was.
  if (SendMessageA(control, kIpAddressGet, reinterpret_cast<WPARAM>(&address), 0)) {
    *member.m_word32Field = address;
    RunChangeHooks(m_section);
    return true;
  }
  ScrollIntoView(control);
  if (RootEvaluator* root = SettingsWindow())
    root->ShowBalloonTip(
        control, u"Each part of the address must be a number from 0 to 255. (" + MemberLabel(member) + u")", u"Error");
  return false;
}

bool MemberMapPage::CheckBooleanMember(bool check, MemberInfo& member, BYTE value, HWND control) {
  // Members of any other kind pass untouched. This lets ValidatePage call this for boolean members
  // without other checks.
  if (member.m_kind != kMemberBoolean) return true;
  WString message;
  // The value is written to the field only after the validator chain accepts it. A refusal leaves
  // the stored value and shows the validator's message.
  if (member.m_validators.Get() != nullptr && !member.m_validators->CheckBooleanChain(member, check, value, message)) {
    ScrollIntoView(control);
    if (RootEvaluator* root = SettingsWindow()) root->ShowBalloonTip(control, message, u"Error");
    return false;
  }
  *member.m_boolField = value;
  RunChangeHooks(m_section);
  return true;
}

// The page's direct children are walked in window order. An embedded page's window is replaced by
// its own tab stops at that place, so the order follows the screen. Hidden or disabled children
// are skipped, and so are embedded pages without a window.
void MemberMapPage::CollectTabStops(std::vector<HWND>& stops) {
  std::map<HWND, MemberMapPage*> embedded;
  for (Evaluator* nested : m_embeddedPages) {
    MemberMapPage* inner = Of(*nested);
    if (inner != nullptr && inner->PageWindow() != nullptr) embedded[inner->PageWindow()] = inner;
  }
  for (HWND child = GetWindow(PageWindow(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    auto inner = embedded.find(child);
    if (inner != embedded.end()) {
      inner->second->CollectTabStops(stops);
    } else if ((GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP) != 0) {
      stops.push_back(child);
    }
  }
}

// Enter acts like Tab over the stops CollectTabStops gives. Focus that sits in no stop leaves
// everything as it is.
void MemberMapPage::OnEnterKey() {
  HWND page = PageWindow();
  HWND focus = GetFocus();
  if (page == nullptr || focus == nullptr || !IsChild(page, focus)) return;
  // A control's own windows (a combo box's edit, an IP field's parts) count as the
  // control: the focus goes to the next control after it.
  std::vector<HWND> stops;
  CollectTabStops(stops);
  for (size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] != focus && !IsChild(stops[i], focus)) continue;
    // The index wraps around. With three stops and the focus on the third, stops[0] gets the
    // focus. Posting WM_NEXTDLGCTL with TRUE names the exact window instead of the next one in
    // dialog order.
    PostMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[(i + 1) % stops.size()]), TRUE);
    return;
  }
}

void MemberMapPage::ScrollIntoView(HWND control) {
  HWND scroller = PageWindow();
  if (scroller == nullptr || control == nullptr) return;
  // A nested page is scrolled through its parent window, which holds the scroll bar.
  if (m_section.EditorState().m_nested) scroller = GetParent(scroller);
  if (scroller == nullptr || !IsChild(scroller, control)) return;
  // The view's client rectangle is mapped to screen coordinates so that it compares with
  // GetWindowRect's screen rectangle of the control.
  auto measure = [&](RECT& item, RECT& view) {
    GetWindowRect(control, &item);
    GetClientRect(scroller, &view);
    MapWindowPoints(scroller, nullptr, reinterpret_cast<POINT*>(&view), 2);
  };
  RECT item{}, view{};
  measure(item, view);
  const bool down = item.bottom >= view.bottom;
  // A control whose top is below the view's top and whose bottom is above the view's bottom is
  // already visible, and nothing scrolls.
  if (!down && item.top > view.top) return;
  // Stops also when a step no longer moves the control.
  for (;;) {
    const LONG before = item.top;
    // The page scrolls one line at a time and measures again after each step. It stops when the
    // control is inside the view or when the scroll position has reached its end.
    SendMessageA(scroller, WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
    measure(item, view);
    if (item.top == before) return;
    if (down ? item.bottom < view.bottom : item.top > view.top) return;
  }
}

namespace {

// Whether the sealed block holds `bytes`; false when it does not open.
bool HoldsPassword(CryptBlock& block, const std::string& bytes) {
  // An empty block holds only the empty password.
  if (block.IsEmpty()) return bytes.empty();
  CodecLog log;
  // The comparison needs the plaintext, which is decrypted into the block and then wiped and
  // cleared on every path after this point.
  if (!block.SetPlainFromCrypt(log)) return false;
  const bool same = block.Plain().Size() == bytes.size() &&
                    (bytes.empty() || std::memcmp(block.Plain().Data(), bytes.data(), bytes.size()) == 0);
  if (block.Plain().Size() != 0) WipeWithZeros(block.Plain().Data(), block.Plain().Size());
  block.ClearPlain();
  return same;
}

}  // namespace

// When the field holds no text, or the member has no encrypted field, the method returns true and
// changes nothing.
bool MemberMapPage::ReadPasswordControl(MemberInfo& member, HWND control) {
  if (member.m_cryptField == nullptr) return true;
  CodePageText plain(member.m_codePage);
  if (SecurePasswordEdit_GetText(control, plain) != 1) return true;
  CryptBlock& block = *member.m_cryptField;
  // The password shown is not sealed again: a new envelope would change the settings.
  if (HoldsPassword(block, plain.Str())) {
    WipeNarrowText(plain);
    return true;
  }
  const std::string& bytes = plain.Str();
  // Assign returns 0 on success. If it does not, no sealing is tried and the balloon reports the
  // failure.
  bool stored =
      block.Plain().Assign(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())) == 0;
  WipeNarrowText(plain);
  // Sealing starts a new envelope: the one stored before comes back when it fails.
  const datavect<uint8_t> before = block.Crypt();
  CodecLog log;
  bool sealed = stored;
  // An empty password clears the envelope instead of sealing an empty plaintext.
  if (stored && bytes.empty()) {
    block.ClearCrypt();
  } else if (stored && !block.SetCryptFromPlain(log)) {
    block.Crypt() = before;
    sealed = false;
  }
  // The plaintext is wiped whether sealing worked or not.
  if (block.Plain().Size() != 0) WipeWithZeros(block.Plain().Data(), block.Plain().Size());
  block.ClearPlain();
  if (sealed) {
    RunChangeHooks(m_section);
    return true;
  }
  // The codec log is turned into text with the ANSI code page for the balloon.
  WString reason = CodecLogText(log, GetACP());
  if (RootEvaluator* root = SettingsWindow())
    root->ShowBalloonTip(control, u"The password could not be stored; the one stored before stays.\n" + reason,
                         u"Error");
  return false;
}

void MemberMapPage::ShowPasswordControl(const MemberInfo& member, HWND control) {
  if (member.m_cryptField == nullptr) return;
  CryptBlock& block = *member.m_cryptField;
  // An empty block shows an empty field.
  if (block.IsEmpty()) {
    SecurePasswordEdit_Clear(control);
    return;
  }
  CodecLog log;
  // If the envelope does not open, the field keeps whatever it showed.
  if (!block.SetPlainFromCrypt(log)) return;
  // The plaintext is copied into a CodePageText so that the block's copy can be wiped before the
  // control gets its text.
  CodePageText plain(reinterpret_cast<const char*>(block.Plain().Data()), block.Plain().Size(), member.m_codePage);
  if (block.Plain().Size() != 0) WipeWithZeros(block.Plain().Data(), block.Plain().Size());
  block.ClearPlain();
  SecurePasswordEdit_SetTextWiped(control, plain, true);
}

namespace {

// The suggestions of a combo.
void FillSuggestions(RootEvaluator& model, const MemberInfo& member, ComboChoiceSubclass& choices, HWND combo) {
  // The list is rebuilt from the query on each call, so it follows the current model values.
  choices.ClearItems();
  for (const WString& text : SuggestedValues(model, member)) choices.AddItem(text);
  // The whole edit text is selected, so typing replaces it.
  SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

// Set while a completion changes the combo's text: those changes are not typing.
bool g_completing = false;

// Typing in a suggestion combo: the text completed from the first item it starts.
void CompleteSuggestion(ComboChoiceSubclass& choices, HWND combo) {
  // This guard stops the CBN_EDITUPDATE that the combo sends for its own text changes from
  // starting a completion again.
  if (g_completing) return;
  const WString typed = ControlText(combo);
  if (typed.empty()) SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  // A text put back after the focus left is no typing either.
  if (!choices.Typing() || !IsChild(combo, GetFocus())) {
    choices.Validate(false);
    return;
  }
  // The guard object clears the flag on every return, including the early one when no cursor
  // loads.
  struct Completing {
    Completing() { g_completing = true; }
    ~Completing() { g_completing = false; }
  } completing;
  // CB_GETEDITSEL gives the selection start in the low word and the end in the high word. A reply
  // of -1 is taken as no selection.
  const LRESULT selection = SendMessageA(combo, CB_GETEDITSEL, 0, 0);
  const bool valid = selection != -1;
  const WORD start = LOWORD(static_cast<DWORD>(selection));
  const WORD end = HIWORD(static_cast<DWORD>(selection));
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  if (arrow == nullptr) return;
  SetCursor(arrow);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // CB_SELECTSTRING with -1 searches the whole list for an item that starts with the typed text
  // and puts that item into the edit. When no item matches, the typed text and its selection are
  // put back.
  if (SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str())) ==
      CB_ERR) {
    SetWindowTextW(combo, typed.c_str());
    if (valid) SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  }
  // A caret inside the typed text keeps its selection. A caret at the end selects the completed
  // part. For example, typing "ab" with the item "abcd" listed selects "cd", from 2 to the end, so
  // the next key replaces it.
  if (valid && end < typed.size())
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  else
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(valid ? end : typed.size(), -1));
  choices.Validate(false);
}

}  // namespace

// The method returns true only for EN_SETFOCUS and for the codes the switch does not list. A click
// on a link button is handled before the switch, so the switch's BN_CLICKED case sees only check
// boxes.
bool MemberMapPage::OnMemberCommand(HWND page, WPARAM wParam, HWND control) {
  const WORD code = HIWORD(wParam);
  const WORD id = LOWORD(wParam);
  RootEvaluator* root = SettingsWindow();
  auto setModified = [&] {
    if (root != nullptr) root->SetModified(true);
  };

  if (code == BN_CLICKED && id == kLinkId) {
    auto link = m_links.find(control);
    if (link != m_links.end()) {
      Evaluator& nested = *link->second;
      // A nested section without its own dialog is opened by selecting its tree item. The focus is
      // then posted to the tree.
      if (!nested.UsesOwnDialog()) {
        if (root != nullptr) {
          HWND tree = root->Window().m_navTree;
          SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(nested.EditorState().m_navItem));
          PostMessageA(root->Window().m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tree), TRUE);
        }
        return false;
      }
      try {
        nested.ShowEditor();
      } catch (const CryptoPP::Exception& error) {
        // A crypto failure while the nested editor is shown is reported in a message box and does
        // not reach the caller.
        MessageBoxA(nullptr, error.what(), nullptr, MB_ICONERROR);
      }
      UpdateButtons();
      return false;
    }
    // A link click that belongs to no nested section may come from a member's side button. It
    // opens the browse dialog for that member.
    for (auto& [name, member] : m_section.GetMemberMap().m_byName)
      if (control != nullptr && GetMemberWindow(member, kSideControlWindow) == control) BrowseFor(page, member);
    return false;
  }

  MemberInfo* member = MemberOf(control);
  switch (code) {
    case EN_CHANGE: {
      if (member == nullptr) return false;
      // What the program itself writes into a control is not a typed value.
      if (GetFocus() == control && member->m_kind != kMemberEncryptedString)
        ReadControl(false, *member, ControlText(control), control);
      UpdateButtons();
      return false;
    }
    case EN_SETFOCUS:
      // Its field cannot show the stored text: ReadField keeps it while the text stays.
      if (member != nullptr && root != nullptr && !ShowsWhole(*member))
        root->ShowBalloonTip(control,
                             u"The stored text holds bytes that are no text of its code page; they are kept "
                             u"unless you change this field. (" +
                                 MemberLabel(*member) + u")",
                             u"Note");
      return true;
    case EN_KILLFOCUS: {
      if (member == nullptr) return false;
      if (root != nullptr) root->HideBalloonTip();
      if (id == kIpAddressId) {
        ReadIpAddress(*member, control);
      } else if (id == kPasswordId) {
        // A password that could not be sealed returns before the buttons update and before the
        // settings are marked modified.
        if (!ReadPasswordControl(*member, control)) return false;
      } else if (id == kEditBoxId || id == 0) {
        ReadField(*member, control);
      }
      UpdateButtons();
      setModified();
      return false;
    }
    case BN_CLICKED:
      if (id != kCheckBoxId || member == nullptr) return false;
      *member->m_boolField = (SendMessageA(control, BM_GETSTATE, 0, 0) & 1) != 0 ? 1 : 0;
      RunChangeHooks(m_section);
      setModified();
      UpdateButtons();
      return false;
    case CBN_SELCHANGE: {
      if (member == nullptr) return false;
      if (root != nullptr) root->HideBalloonTip();
      setModified();
      auto row = m_memberRows.find(member);
      if (member->m_valuesQuery.Length() != 0 && row != m_memberRows.end() && row->second.suggestions.Get() != nullptr)
        row->second.suggestions->Validate(false);
      if (member->m_kind == kMemberWord32Enum || member->m_kind == kMemberByteEnum) {
        const int index = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
        auto list = m_enumLists.find(control);
        // m_enumLists maps each enumeration combo to its list index and the value of that index.
        // The value is read as a checked text, and an index that is not in the map changes
        // nothing.
        if (list != m_enumLists.end()) {
          auto value = list->second.find(index);
          if (value != list->second.end()) ReadControl(true, *member, UIntToWideString(value->second), control);
        }
      }
      UpdateButtons();
      return false;
    }
    case CBN_SETFOCUS:
    case CBN_DROPDOWN: {
      if (member == nullptr || member->m_valuesQuery.Length() == 0) return false;
      auto row = m_memberRows.find(member);
      RootEvaluator* model = m_section.EditorState().m_modelRoot;
      if (row == m_memberRows.end() || row->second.suggestions.Get() == nullptr || model == nullptr) return false;
      // The suggestions are filled again each time the combo gets the focus or opens its list.
      FillSuggestions(*model, *member, *row->second.suggestions, control);
      return false;
    }
    case CBN_EDITUPDATE: {
      if (id != kComboBoxId || member == nullptr) return false;
      auto row = m_memberRows.find(member);
      if (row == m_memberRows.end() || row->second.suggestions.Get() == nullptr) return false;
      CompleteSuggestion(*row->second.suggestions, control);
      return false;
    }
    default:
      // Codes 2, 4, 5 and those above 7.
      return true;
  }
}

void MemberMapPage::BrowseFor(HWND page, MemberInfo& member) {
  HWND control = GetMemberWindow(member, kControlWindow);
  if (control == nullptr) return;
  WString path;
  // m_browseKind 1 asks for a file and 2 for a folder. Any other value leaves the control
  // unchanged.
  if (member.m_browseKind == 1) {
    if (!AskFileToOpen(page, path)) return;
  } else if (member.m_browseKind == 2) {
    WCHAR display[MAX_PATH] = {};
    WCHAR folder[MAX_PATH] = {};
    const WString title = MemberLabel(member);
    BROWSEINFOW info{};
    info.hwndOwner = page;
    info.pszDisplayName = display;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    // The item list returned by the folder dialog is freed with CoTaskMemFree whether or not a
    // path could be read from it.
    LPITEMIDLIST list = SHBrowseForFolderW(&info);
    const bool found = list != nullptr && SHGetPathFromIDListW(list, folder);
    if (list != nullptr) CoTaskMemFree(list);
    if (!found) return;
    path = folder;
  } else {
    return;
  }
  if (path.empty()) return;
  // The chosen path goes into the control and is then read as a checked value. The settings are
  // marked modified whether or not the value passes.
  SetWindowTextW(control, path.c_str());
  ReadControl(true, member, path, control);
  if (RootEvaluator* root = SettingsWindow()) root->SetModified(true);
}
