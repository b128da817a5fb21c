// KeyListPage: the editor of a list of client public keys. It has no page in the
// settings window: ShowEditor runs a resizable modal key-list dialog (one row per key:
// algorithm, size, both fingerprints, insert time, comment; Import, Edit, Remove,
// Remove all, Close; the fingerprints and comment of the one selected key below the
// list), whose Edit opens a second modal dialog, "Edit public Key", that changes a
// key's comment and steps through the keys. Every change is made in the list at once
// and marks the settings modified, so closing has nothing to undo.
//
// Both dialogs keep the list in DWLP_USER. The code is split by dialog:
//   key_list_dialog.cpp  templates, the key-list dialog, its rows, layout and commands
//   key_edit_dialog.cpp  the edit dialog
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/datavect.h"
#include "editor/evaluator_page.h"
#include "editor/key_list_layout.h"
#include "evaluators/client_key_list.h"

class KeyListPage : public EvaluatorPage {
 public:
  // The key-list dialog's items.
  enum ItemId : int {
    kListId = 1000,
    kHeadingId = 1001,
    kEditId = 1002,
    kRemoveId = 1003,
    kRemoveAllId = 1004,
    kCloseId = 1005,
    kImportId = 1006,
    kMd5LabelId = 1007,
    kMd5Id = 1008,
    kBubbleBabbleLabelId = 1009,
    kBubbleBabbleId = 1010,
    kCommentLabelId = 1011,
    kCommentId = 1012,
  };
  // The edit dialog's items.
  enum EditItemId : int {
    kEditCloseId = 2000,
    kModifyId = 2001,
    kSlotFieldId = 2002,
    kAlgorithmFieldId = 2003,
    kSizeFieldId = 2004,
    kMd5FieldId = 2005,
    kBubbleBabbleFieldId = 2006,
    kCommentFieldId = 2007,
    kNextKeyId = 2008,
  };

  explicit KeyListPage(ClientKeyList& keys);

  // The page of a key list, when it has this page attached.
  static KeyListPage* Of(Evaluator& evaluator);

  // The base reset, then every window handle of both dialogs forgotten.
  void ResetEditor() override;
  // Nothing: WM_DESTROY resets.
  void DestroyEditor() override {}
  // Keeps the display name (the key-list dialog's title and the name of its saved
  // size), the path and the parent; builds both templates.
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText, bool nested,
                    HWND parentWindow, Evaluator* parentEvaluator) override;
  // Runs the key-list dialog modally over the settings window. Throws
  // CryptoPP::OS_Error "DialogBoxIndirectParam call failed" when it cannot be made, and
  // what its procedure throws.
  void ShowEditor() override;
  // One row per key in list order, when the dialog is open.
  void RefreshControls(int mode) override;
  // 500 x 250 dialog units, resizable, titled by the display name, "MS Sans Serif" 8.
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override;
  // "Edit public Key": 208 x 154 dialog units, "MS Sans Serif" 9.
  DialogTemplate& GetEditDialogTemplate(DialogTemplate& out);
  int OnSize(int width, int height) override;
  // Remove all enabled with rows; Edit and Remove with exactly one selected row
  // (Remove also with more); else the focus on Import. False without a dialog.
  bool UpdateButtons() override;
  bool OnCommand(HWND dialog, WPARAM wParam, HWND control) override;
  int OnNotify(HWND dialog, int controlId, LPARAM notification) override;
  // All four coordinates 0.
  void GetControlRect(RECT& rect) override;
  bool UsesOwnDialog() override { return true; }
  bool SaveLayout() override { return true; }

  // The dialogs' procedures; the creation parameter is the ClientKeyList. Both throw
  // CryptoPP::InvalidArgument without it, CryptoPP::OS_Error when an item is missing.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK EditKeyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Dialog() const { return m_dialog; }
  HWND EditDialog() const { return m_editDialog; }

 private:
  INT_PTR OnKeyListMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  // The controls' sizes for the layout.
  KeyListMeasures Measure(int width, int height) const;
  void AddKeyRow(uint32_t index);
  // The three detail values of the key, each sized to its text.
  void SetKeyDetails(uint32_t index);
  void ShowKeyDetails(bool show);
  // Shows the details of the one selected key when they fit, else hides them.
  void UpdateDetails();
  int SelectedCount() const;
  // The position of the first selected row; CryptoPP::OS_Error "Could not find the
  // specified key" when none is selected.
  uint32_t GetSelectedKey() const;
  void ShowEditKeyDialog();
  void RemoveSelectedKeys();
  void RemoveAllKeys();
  void ImportKeys();
  void MarkModified();

  // The edit dialog (key_edit_dialog.cpp).
  void OnEditInitDialog(HWND dialog);
  void OnEditCommand(HWND dialog, WPARAM wParam, HWND control);
  void FillEditKeyDialog(uint32_t index);
  void ShowNextKey();
  void ModifyComment();

  ClientKeyList& m_keys;
  datavect<BYTE> m_listTemplate;
  datavect<BYTE> m_editTemplate;

  HWND m_dialog = nullptr;
  HWND m_grip = nullptr;
  HWND m_list = nullptr;
  HWND m_heading = nullptr;
  HWND m_edit = nullptr;
  HWND m_remove = nullptr;
  HWND m_removeAll = nullptr;
  HWND m_close = nullptr;
  HWND m_import = nullptr;
  HWND m_labels[3] = {};
  HWND m_values[3] = {};
  int m_labelColumn = 0;
  int m_valueColumn = 0;
  int m_detailsWidth = 0;

  HWND m_editDialog = nullptr;
  HWND m_fields[6] = {};  // slot, algorithm, size, MD5, Bubble Babble, comment
  HWND m_editClose = nullptr;
  HWND m_modify = nullptr;
  HWND m_nextKey = nullptr;
};

// A key's comment (UTF-8) as the dialogs show it.
WString KeyCommentText(const Utf8Text& comment);
