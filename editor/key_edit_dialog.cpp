// The "Edit public Key" dialog: one key in read-only fields, its comment editable,
// "Show next key" stepping through the list.
#include <cryptopp/cryptlib.h>

#include <algorithm>
#include <string>

#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "editor/control_text.h"
#include "editor/key_list_page.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "ui/dialog_template.h"
#include "ui/hyperlink.h"
#include "ui/subclass.h"
#include "ui/window_geometry.h"
#include "win/commctrl.h"

namespace {

// Subitem index of the Comment column in the key list, counting Algorithm as 0.
constexpr int kCommentCell = 5;

}  // namespace

void KeyListPage::ShowEditKeyDialog() {
  // The template is normally built by CreateEditor; it is built here only if that has not
  // happened.
  if (m_editTemplate.Size() == 0) {
    DialogTemplate edit;
    m_editTemplate = GetEditDialogTemplate(edit).Build();
  }
  // The key list's address is handed on so EditKeyDialogProc can find this page through Of().
  RunPageDialog(m_editTemplate, m_dialog, EditKeyDialogProc, reinterpret_cast<LPARAM>(&m_keys));
}

INT_PTR CALLBACK KeyListPage::EditKeyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_INITDIALOG find no key list stored and are left to the default
  // handling.
  auto* keys = reinterpret_cast<ClientKeyList*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (keys == nullptr) {
    if (message != WM_INITDIALOG) return FALSE;
    if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a ClientKeys");
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    keys = reinterpret_cast<ClientKeyList*>(lParam);
  }
  // The page is looked up again on every message, so a key list without an attached KeyListPage
  // makes the procedure ignore the message.
  KeyListPage* page = Of(*keys);
  if (page == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      page->OnEditInitDialog(dialog);
      // FALSE tells the dialog manager not to set the default focus.
      return FALSE;
    case WM_COMMAND:
      page->OnEditCommand(dialog, wParam, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_DESTROY:
      // The edit dialog's handles are cleared as it closes, so later calls find null instead of
      // destroyed windows.
      page->m_editDialog = page->m_editClose = page->m_modify = page->m_nextKey = nullptr;
      std::fill(std::begin(page->m_fields), std::end(page->m_fields), nullptr);
      return FALSE;
    default:
      return FALSE;
  }
}

void KeyListPage::OnEditInitDialog(HWND dialog) {
  m_editDialog = dialog;
  struct {
    int id;
    HWND* window;
  } const items[] = {{kSlotFieldId, &m_fields[0]},
                     {kAlgorithmFieldId, &m_fields[1]},
                     {kSizeFieldId, &m_fields[2]},
                     {kMd5FieldId, &m_fields[3]},
                     {kBubbleBabbleFieldId, &m_fields[4]},
                     {kCommentFieldId, &m_fields[5]},
                     {kEditCloseId, &m_editClose},
                     {kModifyId, &m_modify},
                     {kNextKeyId, &m_nextKey}};
  for (const auto& item : items) {
    *item.window = GetDlgItem(dialog, item.id);
    // Every control must exist; a missing one raises an error that names GetDlgItem.
    if (*item.window == nullptr) ThrowLastOsError("Error creating dialog content", "GetDlgItem");
  }
  FillEditKeyDialog(GetSelectedKey());
  // No target: a click comes back as the link's command.
  auto* link = new HyperlinkSubclass;
  link->SetToolTip(CodePageText("", 0, GetACP()));
  link->SetTarget(CodePageText("", 0, GetACP()), false);
  // The static text becomes a link, and its click arrives as STN_CLICKED (the template gives it
  // SS_NOTIFY), which OnEditCommand handles.
  SubclassWindow(m_nextKey, RefPtr<SubclassHandler>(link));
  CenterWindow(dialog, kCenterOnParent);
}

void KeyListPage::FillEditKeyDialog(uint32_t index) {
  const ClientKeyList::KeyFacts key = m_keys.DescribeKey(index);
  const WString texts[] = {Utf8ToWide(UIntToString(index + 1)), Utf8ToWide(key.algorithm),
                           Utf8ToWide(UIntToString(key.bits)),  Utf8ToWide(key.md5),
                           Utf8ToWide(key.bubbleBabble),        KeyCommentText(key.comment)};
  // The six texts line up with m_fields: slot (index plus one, so slots count from 1), algorithm,
  // bits, MD5, bubble babble and comment.
  for (int i = 0; i < 6; ++i) SetWindowTextW(m_fields[i], texts[i].c_str());
}

void KeyListPage::OnEditCommand(HWND dialog, WPARAM wParam, HWND control) {
  const WORD id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  // IDCANCEL with no control comes from Esc or the close box; both that and the Close button end
  // the dialog.
  if ((wParam == IDCANCEL && control == nullptr) || (id == kEditCloseId && code == BN_CLICKED)) {
    EndDialog(dialog, IDCANCEL);
  } else if (id == kCommentFieldId && code == EN_CHANGE) {
    // Filling the field is no edit: only typing enables Modify.
    if (GetFocus() == control) EnableWindow(m_modify, TRUE);
  } else if (id == kNextKeyId && code == STN_CLICKED) {
    ShowNextKey();
  } else if (id == kModifyId && code == BN_CLICKED) {
    ModifyComment();
  }
}

void KeyListPage::ShowNextKey() {
  const uint32_t row = GetSelectedKey();
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED;
  state.state = 0;
  SendMessageA(m_list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  // Wraps to the first key after the last one: with three keys, row 2 moves to row 0.
  const uint32_t next = row + 1 < m_keys.KeyCount() ? row + 1 : 0;
  state.state = LVIS_SELECTED;
  SendMessageA(m_list, LVM_SETITEMSTATE, next, reinterpret_cast<LPARAM>(&state));
  FillEditKeyDialog(next);
  // A freshly filled comment is unedited, so Modify stays off until the user types.
  EnableWindow(m_modify, FALSE);
}

void KeyListPage::ModifyComment() {
  const uint32_t row = GetSelectedKey();
  const WString typed = ControlText(m_fields[5]);
  // The comment shown is kept as stored, bytes it could not show included.
  if (typed != KeyCommentText(m_keys.DescribeKey(row).comment)) {
    Utf8Text comment;
    WideToUtf8(typed, comment);
    m_keys.SetKeyComment(row, comment);
    WString cell = KeyCommentText(comment);
    LVITEMW text{};
    text.iSubItem = kCommentCell;
    text.pszText = cell.data();
    SendMessageW(m_list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&text));
    // Refreshes the list dialog's detail line with the new comment.
    SetKeyDetails(row);
    MarkModified();
  }
  EnableWindow(m_modify, FALSE);
  // Focus moves from the now disabled Modify button to Close.
  SetFocus(m_editClose);
}
