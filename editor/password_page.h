// PasswordPage: the editor side of a password member. It has no page in the settings
// window: a modal dialog takes a new password twice, in two sealed password fields, and
// hands it to the evaluator, which stores it sealed or hashed. The stored password never
// enters the dialog. An empty entry, or the Clear button, discards it.
#pragma once

#include "editor/evaluator_page.h"

class PasswordEvaluator;

class PasswordPage : public EvaluatorPage {
 public:
  // The dialog's items.
  enum ItemId : int {
    kPasswordEditId = 111,
    kConfirmationEditId = 112,
    kOkId = 113,
    kCancelId = 114,
    kClearId = 115,
  };

  explicit PasswordPage(PasswordEvaluator& password);

  // The page of a password evaluator, when it has this page attached.
  static PasswordPage* Of(Evaluator& evaluator);

  // The base reset, then the five window handles of the dialog forgotten.
  void ResetEditor() override;
  // Keeps the display name (the dialog's title) and the path; builds nothing.
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText, bool nested,
                    HWND parentWindow, Evaluator* parentEvaluator) override;
  // With a path: one column there, headed by the caption and " state".
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override;
  // The evaluator's summary ("set", "not set").
  void GetColumnText(WString& result, const WString& path) override;
  // Runs the dialog modally over the settings window; after OK the settings window is
  // marked modified. Throws CryptoPP::OS_Error "DialogBoxIndirectParam call failed"
  // when the dialog cannot be made, and what the dialog's procedure throws.
  void ShowEditor() override;
  // The Clear button: the stored password discarded at once, both fields emptied and
  // the settings window marked modified.
  void ConfirmSetDefaults() override;
  // No rectangle: all four coordinates -1.
  void GetControlRect(RECT& rect) override;
  // OK enabled exactly when both fields hold the same text; with both empty, Clear
  // disabled and the focus on OK. Nothing without a dialog. True.
  bool UpdateButtons() override;
  bool UsesOwnDialog() override { return true; }
  // The dialog: 195 x 110 dialog units titled by the display name, the shell dialog font
  // of the system; labels, note, the two fields, OK, Cancel and Clear in that order.
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override;

  // The dialog's procedure; its creation parameter is the PasswordEvaluator. Throws
  // CryptoPP::InvalidArgument when it is missing, CryptoPP::OS_Error "GetDlgItem call
  // failed" when an item is. A password that cannot be stored (a key setting unusable)
  // is refused in an error box over the dialog, which stays open; the stored one stays.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  const CodePageText& DisplayName() const { return m_displayName; }
  const CodePageText& PathText() const { return m_pathText; }

 private:
  void OnInitDialog(HWND dialog);
  void OnOk(HWND dialog);
  void OnDialogCommand(HWND dialog, WPARAM wParam, HWND control);

  PasswordEvaluator& m_password;
  CodePageText m_displayName;
  CodePageText m_pathText;
  HWND m_ok = nullptr;
  HWND m_cancel = nullptr;
  HWND m_clear = nullptr;
  HWND m_passwordEdit = nullptr;
  HWND m_confirmationEdit = nullptr;
  bool m_opening = false;
};
