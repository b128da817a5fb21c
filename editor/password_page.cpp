#include "editor/password_page.h"

#include <cryptopp/cryptlib.h>

#include <new>

#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/text/text_convert.h"
#include "VoRarEzu/text/text_wiper.h"
#include "editor/command_guard.h"
#include "editor/os_error.h"
#include "evaluators/password_evaluator.h"
#include "evaluators/root_evaluator.h"
#include "ui/dialog_template.h"
#include "ui/password_edit.h"
#include "ui/subclass.h"
#include "ui/window_geometry.h"
#include "ui/window_metrics.h"

namespace {

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_BORDER | WS_TABSTOP;

DialogItem Item(WORD classOrdinal, const char16_t* text, DWORD style, short x, short y, short cx, short cy, WORD id) {
  DialogItem item;
  item.SetClassOrdinal(classOrdinal);
  item.SetTitle(Utf16Text(text));
  item.SetStyle(style);
  item.SetPosition(x, y);
  item.SetSize(cx, cy);
  item.SetId(id);
  return item;
}

// The field's password, wiped when the scope ends; false when it does not open (a
// field that is not a password field answers so too).
class FieldText {
 public:
  explicit FieldText(HWND field) : m_read(SecurePasswordEdit_GetPlainText(field, &m_text) != 0) {}
  bool Read() const { return m_read; }
  const Utf16Text& Text() const { return m_text; }

 private:
  Utf16Text m_text;
  TextWiper<Utf16Text> m_wiper{&m_text, true};
  bool m_read;
};

}  // namespace

PasswordPage::PasswordPage(PasswordEvaluator& password)
    : EvaluatorPage(password), m_password(password), m_displayName(GetACP()), m_pathText(GetACP()) {}

PasswordPage* PasswordPage::Of(Evaluator& evaluator) { return dynamic_cast<PasswordPage*>(evaluator.AttachedPage()); }

void PasswordPage::ResetEditor() {
  EvaluatorPage::ResetEditor();
  m_ok = nullptr;
  m_cancel = nullptr;
  m_clear = nullptr;
  m_passwordEdit = nullptr;
  m_confirmationEdit = nullptr;
}

void PasswordPage::CreateEditor(HTREEITEM, const CodePageText& displayName, const CodePageText& pathText, bool, HWND,
                                Evaluator*) {
  m_displayName = displayName;
  m_pathText = pathText;
}

void PasswordPage::DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                                   const WString& caption) {
  if (prefix.empty()) return;
  paths.push_back(prefix);
  headers.push_back(caption + u" state");
}

void PasswordPage::GetColumnText(WString& result, const WString&) { m_password.GetSummary(result); }

void PasswordPage::ShowEditor() {
  DialogTemplate layout;
  m_password.GetDialogTemplate(layout);
  const datavect<BYTE> bytes = layout.Build();
  const INT_PTR result = RunPageDialog(bytes, nullptr, DialogProc, reinterpret_cast<LPARAM>(&m_password));
  RootEvaluator* root = SettingsWindow();
  if (result == IDOK && root != nullptr) root->SetModified(true);
}

void PasswordPage::ConfirmSetDefaults() {
  m_password.SetDefaults(false);
  if (m_passwordEdit != nullptr) SecurePasswordEdit_Clear(m_passwordEdit);
  if (m_confirmationEdit != nullptr) SecurePasswordEdit_Clear(m_confirmationEdit);
  if (RootEvaluator* root = SettingsWindow()) root->SetModified(true);
}

void PasswordPage::GetControlRect(RECT& rect) { rect = RECT{-1, -1, -1, -1}; }

bool PasswordPage::UpdateButtons() {
  if (m_ok == nullptr || m_clear == nullptr || m_passwordEdit == nullptr || m_confirmationEdit == nullptr) return true;
  const FieldText password(m_passwordEdit);
  const FieldText confirmation(m_confirmationEdit);
  const bool read = password.Read() && confirmation.Read();
  EnableWindow(m_ok, read && password.Text().Str() == confirmation.Text().Str());
  const bool bothEmpty = read && password.Text().Length() == 0 && confirmation.Text().Length() == 0;
  EnableWindow(m_clear, !bothEmpty);
  if (bothEmpty) SetFocus(m_ok);
  return true;
}

DialogTemplate& PasswordPage::GetDialogTemplate(DialogTemplate& out) {
  SetDefaultDialogFont(out);
  out.SetStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  out.SetExStyle(WS_EX_TOOLWINDOW);
  out.SetWidth(195);
  out.SetHeight(110);
  out.SetTitle(Utf16Text(m_displayName));
  out.ClearItems();
  out.AddItem(Item(kStaticClass, u"Password:", kChild | SS_RIGHT, 5, 39, 63, 14, 0));
  out.AddItem(Item(kStaticClass, u"Confirm Password:", kChild | SS_RIGHT, 5, 59, 63, 14, 0));
  out.AddItem(Item(kStaticClass, u"If an empty password is supplied, any password currently set will be discarded.",
                   kChild, 5, 5, 185, 18, 0));
  out.AddItem(Item(kEditClass, u"", kEditStyle, 75, 35, 110, 14, kPasswordEditId));
  out.AddItem(Item(kEditClass, u"", kEditStyle, 75, 55, 110, 14, kConfirmationEditId));
  out.AddItem(Item(kButtonClass, u"OK", kChild | WS_DISABLED | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 89, 55, 14, kOkId));
  out.AddItem(Item(kButtonClass, u"Cancel", kChild | WS_TABSTOP, 70, 89, 55, 14, kCancelId));
  out.AddItem(Item(kButtonClass, u"Clear", kChild | WS_TABSTOP, 130, 89, 55, 14, kClearId));
  return out;
}

INT_PTR CALLBACK PasswordPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* password = reinterpret_cast<PasswordEvaluator*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (password == nullptr) {
    if (message != WM_INITDIALOG) return FALSE;
    if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a PasswordEvaluator");
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    password = reinterpret_cast<PasswordEvaluator*>(lParam);
  }
  PasswordPage* page = Of(*password);
  if (page == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      page->OnInitDialog(dialog);
      // The focus is on the password field.
      return FALSE;
    case WM_COMMAND:
      page->OnDialogCommand(dialog, wParam, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_DESTROY:
      password->DestroyEditor();
      password->ResetEditor();
      return FALSE;
    default:
      return FALSE;
  }
}

void PasswordPage::OnInitDialog(HWND dialog) {
  struct {
    int id;
    HWND* window;
  } const items[] = {{kOkId, &m_ok},
                     {kCancelId, &m_cancel},
                     {kClearId, &m_clear},
                     {kPasswordEditId, &m_passwordEdit},
                     {kConfirmationEditId, &m_confirmationEdit}};
  for (const auto& item : items) {
    *item.window = GetDlgItem(dialog, item.id);
    if (*item.window == nullptr) ThrowLastOsError("GetDlgItem call failed", "GetDlgItem");
  }
  // Emptying the fields at opening is no edit: OK stays disabled until the user types.
  m_opening = true;
  SessionCryptBlock empty;
  for (HWND field : {m_passwordEdit, m_confirmationEdit}) {
    // A plain edit would show the password as typed: without its handler the dialog
    // does not open.
    if (!SubclassWindow(field, RefPtr<SubclassHandler>(new SecurePasswordEditSubclass)))
      ThrowLastOsError("SubclassWindow call failed", "SubclassWindow");
    SecurePasswordEdit_SetCryptBlock(field, &empty);
  }
  m_opening = false;
  CenterWindow(dialog, kCenterOnWorkArea);
  SetFocus(m_passwordEdit);
}

void PasswordPage::OnDialogCommand(HWND dialog, WPARAM wParam, HWND control) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (wParam == IDCANCEL || (id == kCancelId && code == BN_CLICKED)) {
    EndDialog(dialog, IDCANCEL);
  } else if (id == kOkId && code == BN_CLICKED) {
    OnOk(dialog);
  } else if (id == kClearId && code == BN_CLICKED) {
    m_password.ConfirmSetDefaults();
  } else if (code == EN_CHANGE && !m_opening && control != nullptr &&
             (control == m_passwordEdit || control == m_confirmationEdit)) {
    m_password.UpdateButtons();
  }
}

void PasswordPage::OnOk(HWND dialog) {
  const FieldText password(m_passwordEdit);
  const bool empty =
      SecurePasswordEdit_IsEmpty(m_passwordEdit) != 0 || SecurePasswordEdit_IsEmpty(m_confirmationEdit) != 0;
  // A password that does not open is never stored as an empty one.
  if (!password.Read() && !empty) return;
  try {
    datavect<uint8_t> plain;
    plain.SetFreeHook(WipeWithRandom);
    if (Utf16ToBytes(password.Text(), plain, m_password.CodePage()) != 0) throw std::bad_alloc();
    if (empty)
      m_password.SetDefaults(false);
    else
      m_password.SetPlaintext(plain.data(), plain.Size());
  } catch (const std::exception&) {
    // Not stored: the old password stays, and the dialog with what was typed, so the
    // user can read why and try again or cancel.
    ShowCaughtException(dialog, Utf16Text(m_displayName).Str().c_str());
    SetFocus(m_passwordEdit);
    return;
  }
  EndDialog(dialog, IDOK);
}
