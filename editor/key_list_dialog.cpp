// The key-list dialog: both templates, the dialog procedure, the rows, the details of
// the selected key, the layout, the buttons and the list's notifications.
#include <cryptopp/cryptlib.h>

#include <algorithm>
#include <exception>
#include <string>

#include "VoRarEzu/text/number_text.h"
#include "VoRarEzu/text/text_convert.h"
#include "editor/key_list_page.h"
#include "editor/open_file.h"
#include "editor/os_error.h"
#include "evaluators/root_evaluator.h"
#include "ui/dialog_template.h"
#include "ui/size_grip.h"
#include "ui/subclass.h"
#include "ui/text_measure.h"
#include "ui/window_geometry.h"
#include "win/commctrl.h"

namespace {

// Predefined window-class ordinals that a template item may name instead of a class string:
// button, edit and static.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

constexpr DWORD kVisible = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kVisible | WS_TABSTOP;
constexpr DWORD kField = kVisible | WS_BORDER | WS_TABSTOP | ES_READONLY;
// LVS_SHOWSELALWAYS keeps the selected rows marked while the focus is elsewhere, for example in
// the edit dialog; LVS_NOSORTHEADER makes the headers unclickable.
constexpr DWORD kListStyle = kVisible | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
// Side of the square size grip, in pixels.
constexpr int kGripSize = 15;

// One item of a template: a class by ordinal (or by name when `className` is set).
struct ItemRow {
  WORD classOrdinal;
  DWORD style;
  // Position and size in dialog units, as a template stores them.
  short x, y, cx, cy;
  WORD id;
  const char16_t* text;
};

// Appends one template item per row, in array order, which becomes the controls' creation and tab
// order.
void AddItems(DialogTemplate& out, const ItemRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ItemRow& row = rows[i];
    DialogItem item;
    item.SetClassOrdinal(row.classOrdinal);
    item.SetTitle(Utf16Text(row.text));
    item.SetStyle(row.style);
    item.SetPosition(row.x, row.y);
    item.SetSize(row.cx, row.cy);
    item.SetId(row.id);
    out.AddItem(item);
  }
}

// The list view's columns: title, format, width in pixels.
struct Column {
  const char* title;
  int format;
  int width;
};
// The column order fixes the subitem indexes used elsewhere: 5 is Comment, matching kCommentCell,
// and AddKeyRow's cells follow the same order.
const Column kColumns[] = {{"Algorithm", LVCFMT_CENTER, 60},      {"Size", LVCFMT_CENTER, 50},
                           {"MD5 Fingerprint", LVCFMT_LEFT, 170}, {"Bubble Babble", LVCFMT_LEFT, 150},
                           {"Insert time", LVCFMT_LEFT, 130},     {"Comment", LVCFMT_LEFT, 180}};

// Outer size in screen pixels, frame and caption included; used both to measure controls and to
// save the dialog's size.
SIZE WindowSize(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Moves the window without resizing it or changing its Z order, then repaints its whole area.
void MoveTo(HWND window, int x, int y) {
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace

// Decodes the stored UTF-8 comment for display. The list cell and the edit dialog both use it, and
// ModifyComment compares against it to detect a change.
WString KeyCommentText(const Utf8Text& comment) {
  WString text;
  Utf8ToWide(comment, text);
  return text;
}

KeyListPage::KeyListPage(ClientKeyList& keys) : EvaluatorPage(keys), m_keys(keys) {}

// Null when the evaluator has no attached page or the page is not a KeyListPage; both dialog
// procedures then ignore the message.
KeyListPage* KeyListPage::Of(Evaluator& evaluator) { return dynamic_cast<KeyListPage*>(evaluator.AttachedPage()); }

// After the base reset, forgets every window handle of both dialogs, so nothing keeps pointing at
// destroyed controls.
void KeyListPage::ResetEditor() {
  EvaluatorPage::ResetEditor();
  m_dialog = m_grip = m_list = m_heading = nullptr;
  m_edit = m_remove = m_removeAll = m_close = m_import = nullptr;
  std::fill(std::begin(m_labels), std::end(m_labels), nullptr);
  std::fill(std::begin(m_values), std::end(m_values), nullptr);
  m_editDialog = m_editClose = m_modify = m_nextKey = nullptr;
  std::fill(std::begin(m_fields), std::end(m_fields), nullptr);
}

// Records the display name, path text and parent evaluator in the editor state, and builds both
// templates in advance. The tree item, the flag and the window are not used.
void KeyListPage::CreateEditor(HTREEITEM, const CodePageText& displayName, const CodePageText& pathText, bool, HWND,
                               Evaluator* parentEvaluator) {
  EvaluatorEditorState& state = m_keys.EditorState();
  state.m_displayName = displayName;
  state.m_pathText = pathText;
  state.m_parent = parentEvaluator;
  DialogTemplate list;
  m_listTemplate = GetDialogTemplate(list).Build();
  DialogTemplate edit;
  m_editTemplate = GetEditDialogTemplate(edit).Build();
}

// Template of the list dialog. The list and button positions are placeholders: OnSize places every
// control once the dialog has a size.
DialogTemplate& KeyListPage::GetDialogTemplate(DialogTemplate& out) {
  out.SetStyle(WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME);
  out.SetWidth(500);
  out.SetHeight(250);
  out.SetTitle(Utf16Text(m_keys.EditorState().m_displayName));
  out.SetFont(8, Utf16Text(u"MS Sans Serif"));
  out.ClearItems();
  DialogItem list;
  list.SetClass(Utf16Text(u"SysListView32"));
  list.SetStyle(kListStyle);
  list.SetExStyle(WS_EX_CLIENTEDGE);
  list.SetPosition(10, 22);
  list.SetSize(210, 54);
  list.SetId(kListId);
  out.AddItem(list);
  // The three detail labels have no WS_VISIBLE, and OnInitDialog also hides the values through
  // ShowKeyDetails(false). Edit starts disabled until exactly one key is selected.
  const ItemRow rows[] = {
      {kButtonClass, kButton, 5, 59, 55, 14, kImportId, u"Import"},
      {kButtonClass, kButton, 5, 59, 55, 14, kRemoveId, u"Remove"},
      {kButtonClass, kButton | WS_DISABLED, 5, 39, 55, 14, kEditId, u"Edit"},
      {kButtonClass, kButton, 5, 59, 55, 14, kRemoveAllId, u"Remove all"},
      {kButtonClass, kButton, 5, 59, 55, 14, kCloseId, u"Close"},
      {kStaticClass, WS_CHILD, 7, 220, 55, 8, kMd5LabelId, u"MD5 fingerprint:"},
      {kStaticClass, kVisible, 62, 220, 55, 8, kMd5Id, u""},
      {kStaticClass, WS_CHILD, 7, 230, 55, 8, kBubbleBabbleLabelId, u"Bubble-Babble:"},
      {kStaticClass, kVisible, 62, 230, 55, 8, kBubbleBabbleId, u""},
      {kStaticClass, WS_CHILD, 7, 240, 55, 8, kCommentLabelId, u"Comment:"},
      {kStaticClass, kVisible, 62, 240, 55, 8, kCommentId, u""},
      {kStaticClass, kVisible, 6, 5, 160, 8, kHeadingId, u"You have imported the following public keys:"},
  };
  AddItems(out, rows, std::size(rows));
  return out;
}

// Template of the edit dialog, with a fixed layout. Modify starts disabled, and the "Show next
// key" static has SS_NOTIFY so that it reports clicks.
DialogTemplate& KeyListPage::GetEditDialogTemplate(DialogTemplate& out) {
  out.SetStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  out.SetWidth(208);
  out.SetHeight(154);
  out.SetTitle(Utf16Text(u"Edit public Key"));
  out.SetFont(9, Utf16Text(u"MS Sans Serif"));
  out.ClearItems();
  const ItemRow rows[] = {
      {kStaticClass, kVisible, 7, 7, 60, 8, 0, u"Slot"},
      {kStaticClass, kVisible, 74, 7, 60, 8, 0, u"Algorithm"},
      {kStaticClass, kVisible, 141, 7, 60, 8, 0, u"Size"},
      {kStaticClass, kVisible, 7, 35, 55, 8, 0, u"MD5 fingerprint"},
      {kStaticClass, kVisible, 7, 63, 55, 8, 0, u"Bubble babble"},
      {kStaticClass, kVisible, 7, 97, 55, 8, 0, u"Comment"},
      {kEditClass, kField, 7, 17, 60, 14, kSlotFieldId, u""},
      {kEditClass, kField, 74, 17, 60, 14, kAlgorithmFieldId, u""},
      {kEditClass, kField, 141, 17, 60, 14, kSizeFieldId, u""},
      {kEditClass, kField, 7, 45, 194, 14, kMd5FieldId, u""},
      {kEditClass, kField | ES_MULTILINE, 7, 73, 194, 20, kBubbleBabbleFieldId, u""},
      {kEditClass, kVisible | WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL, 7, 107, 194, 20, kCommentFieldId,
       u""},
      {kButtonClass, kButton | WS_DISABLED, 84, 134, 55, 14, kModifyId, u"Modify"},
      {kButtonClass, kButton, 146, 134, 55, 14, kEditCloseId, u"Close"},
      {kStaticClass, kVisible | WS_TABSTOP | SS_NOTIFY, 7, 134, 55, 8, kNextKeyId, u"Show next key"},
  };
  AddItems(out, rows, std::size(rows));
  return out;
}

void KeyListPage::ShowEditor() {
  // Builds the template only when CreateEditor has not already built it.
  if (m_listTemplate.Size() == 0) {
    DialogTemplate list;
    m_listTemplate = GetDialogTemplate(list).Build();
  }
  // No owner window is given; the key list reaches DialogProc as the lParam of WM_INITDIALOG.
  RunPageDialog(m_listTemplate, nullptr, DialogProc, reinterpret_cast<LPARAM>(&m_keys));
}

INT_PTR CALLBACK KeyListPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER holds the key list once WM_INITDIALOG has stored it; earlier messages find null and
  // are not handled.
  auto* keys = reinterpret_cast<ClientKeyList*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (keys == nullptr) {
    if (message != WM_INITDIALOG) return FALSE;
    if (lParam == 0) throw CryptoPP::InvalidArgument("lParam must point to a ClientKeys.");
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    keys = reinterpret_cast<ClientKeyList*>(lParam);
  }
  KeyListPage* page = Of(*keys);
  if (page == nullptr) return FALSE;
  // m_dialog must be set before OnInitDialog runs. The WM_SIZE sent during its SetWindowPos
  // reaches OnSize, which returns at once without it, and UpdateButtons needs it as well.
  if (message == WM_INITDIALOG) page->m_dialog = dialog;
  return page->OnKeyListMessage(dialog, message, wParam, lParam);
}

INT_PTR KeyListPage::OnKeyListMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return FALSE;
    case WM_NCHITTEST:
      return AnswerGripCorner(dialog, lParam);
    case WM_DESTROY: {
      // The outer size is saved under the display name before the editor is torn down;
      // OnInitDialog reads it back the next time the dialog opens.
      if (RootEvaluator* root = SettingsWindow()) {
        const SIZE size = WindowSize(dialog);
        root->SaveWindowSize(m_keys.EditorState().m_displayName, size.cx, size.cy);
      }
      m_keys.DestroyEditor();
      m_keys.ResetEditor();
      return FALSE;
    }
    case WM_SIZE:
      // A zero lParam (a 0 by 0 client area, as when minimized) is skipped, so the layout is not
      // squeezed to nothing.
      if (lParam != 0) m_keys.OnSize(LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    case WM_COMMAND:
      return m_keys.OnCommand(dialog, wParam, reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
      return m_keys.OnNotify(dialog, static_cast<int>(wParam), lParam);
    default:
      return FALSE;
  }
}

void KeyListPage::OnInitDialog(HWND dialog) {
  // The dialog's template font; the labels and detail values are measured with it.
  auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (font == nullptr) ThrowLastOsError("WM_GETFONT message returned invalid font handle", "WM_GETFONT");
  SetPageWindow(dialog);
  SetPageFont(font);
  struct {
    int id;
    HWND* window;
  } const items[] = {{kListId, &m_list},
                     {kHeadingId, &m_heading},
                     {kEditId, &m_edit},
                     {kRemoveId, &m_remove},
                     {kRemoveAllId, &m_removeAll},
                     {kCloseId, &m_close},
                     {kImportId, &m_import},
                     {kMd5LabelId, &m_labels[0]},
                     {kMd5Id, &m_values[0]},
                     {kBubbleBabbleLabelId, &m_labels[1]},
                     {kBubbleBabbleId, &m_values[1]},
                     {kCommentLabelId, &m_labels[2]},
                     {kCommentId, &m_values[2]}};
  for (const auto& item : items) {
    *item.window = GetDlgItem(dialog, item.id);
    if (*item.window == nullptr) ThrowLastOsError("GetDlgItem call failed", "GetDlgItem");
  }
  // With wParam 0, lParam replaces the whole set of extended styles: full-row selection and grid
  // lines.
  SendMessageA(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The labels are sized to their text once here; Measure reads those sizes for every layout.
  for (HWND label : m_labels) SizeWindowToText(label, font);

  RootEvaluator* root = SettingsWindow();
  // A plain static kGripSize pixels square that gets its behaviour from SizeGripSubclass; OnSize
  // moves it to its place.
  m_grip = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, kGripSize, kGripSize, dialog, nullptr,
                           root != nullptr ? root->Window().m_instance : nullptr, nullptr);
  if (m_grip == nullptr) ThrowLastOsError("CreateWindow call failed", "CreateWindow");
  SubclassWindow(m_grip, RefPtr<SubclassHandler>(new SizeGripSubclass));

  // iSubItem equals the column index, so subitem n of a row belongs to column n of kColumns.
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = kColumns[i].format;
    column.cx = kColumns[i].width;
    column.pszText = const_cast<char*>(kColumns[i].title);
    column.iSubItem = i;
    SendMessageA(m_list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }

  SIZE workArea{};
  GetWorkAreaSize(workArea);
  int32_t savedWidth = 0, savedHeight = 0;
  // A saved size counts only if a root window exists and holds a size for this display name;
  // otherwise KeyListDialogSize is told none was saved.
  const bool saved =
      root != nullptr && root->LoadWindowSize(m_keys.EditorState().m_displayName, savedWidth, savedHeight);
  const SIZE size = KeyListDialogSize(workArea, saved, savedWidth, savedHeight);
  // Resizing sends WM_SIZE, so the controls are laid out through OnSize before the dialog is
  // centred.
  SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  CenterWindow(dialog, kCenterOnWorkArea);

  // Rows are filled, the details are hidden until a selection is made, and the buttons are set for
  // an empty selection.
  m_keys.RefreshControls(0);
  ShowKeyDetails(false);
  m_keys.UpdateButtons();
}

// Expects an empty list view, because each call appends a row for every key.
void KeyListPage::RefreshControls(int) {
  if (m_list == nullptr) return;
  for (uint32_t i = 0; i < m_keys.KeyCount(); ++i) AddKeyRow(i);
}

// Collects the current sizes of the controls the layout depends on. The label widths come from
// SizeWindowToText, the value widths from the last SetKeyDetails.
KeyListMeasures KeyListPage::Measure(int width, int height) const {
  KeyListMeasures m;
  m.width = width;
  m.height = height;
  m.close = WindowSize(m_close);
  m.remove = WindowSize(m_remove);
  m.import = WindowSize(m_import);
  m.heading = WindowSize(m_heading);
  // One height serves all three labels.
  m.labelHeight = WindowSize(m_labels[0]).cy;
  for (int i = 0; i < 3; ++i) {
    m.labelWidths[i] = WindowSize(m_labels[i]).cx;
    m.valueWidths[i] = WindowSize(m_values[i]).cx;
  }
  return m;
}

int KeyListPage::OnSize(int width, int height) {
  if (m_dialog == nullptr) return 0;
  // The columns and the details width are kept, so UpdateDetails can later decide, without a
  // resize, whether the details fit.
  const KeyListPlaces p = LayOutKeyList(Measure(width, height));
  m_labelColumn = p.labelColumn;
  m_valueColumn = p.valueColumn;
  m_detailsWidth = p.detailsWidth;
  SetWindowPos(m_list, nullptr, p.list.left, p.list.top, p.list.right, p.list.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_list, nullptr, TRUE);
  MoveTo(m_grip, p.grip.x, p.grip.y);
  MoveTo(m_import, p.import.x, p.import.y);
  MoveTo(m_remove, p.remove.x, p.remove.y);
  MoveTo(m_edit, p.edit.x, p.edit.y);
  MoveTo(m_removeAll, p.removeAll.x, p.removeAll.y);
  MoveTo(m_close, p.close.x, p.close.y);
  for (int i = 0; i < 3; ++i) {
    // Labels sit at x 10, and values start at the label column.
    MoveTo(m_labels[i], 10, p.detailY[i]);
    MoveTo(m_values[i], p.labelColumn, p.detailY[i]);
  }
  // Details show only for exactly one selected key, and only when DetailsFit reports room for
  // them.
  ShowKeyDetails(SelectedCount() == 1 && p.DetailsFit());
  return 0;
}

int KeyListPage::SelectedCount() const {
  if (m_list == nullptr) return 0;
  int count = 0;
  // LVM_GETNEXTITEM from -1 finds the first selected row, then each following one after the row
  // given, until it returns -1.
  for (auto row = static_cast<int>(SendMessageA(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       row != -1;
       row = static_cast<int>(SendMessageA(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
    ++count;
  return count;
}

// Returns true whenever the dialog exists; this result becomes the answer to LVN_ITEMCHANGED.
bool KeyListPage::UpdateButtons() {
  if (m_dialog == nullptr) return false;
  // Under the edit dialog the focus stays there: the keyboard must reach it.
  auto focusImport = [this] {
    if (IsWindowEnabled(m_dialog)) SetFocus(m_import);
  };
  // Remove all needs at least one row.
  const bool rows = SendMessageA(m_list, LVM_GETITEMCOUNT, 0, 0) > 0;
  EnableWindow(m_removeAll, rows);
  if (!rows) focusImport();
  const int selected = SelectedCount();
  // With no selection, Edit and Remove are both disabled and the focus moves to Import.
  if (selected == 0) {
    EnableWindow(m_edit, FALSE);
    EnableWindow(m_remove, FALSE);
    focusImport();
  } else if (selected > 1) {
    EnableWindow(m_edit, FALSE);
    focusImport();
  } else {
    EnableWindow(m_edit, TRUE);
    EnableWindow(m_remove, TRUE);
  }
  return true;
}

// The page has no control rectangle of its own, so it reports an empty one.
void KeyListPage::GetControlRect(RECT& rect) { rect = RECT{0, 0, 0, 0}; }

// Appends the key as the new last row: the item text fills the first column and the other five
// cells are set as subitems.
void KeyListPage::AddKeyRow(uint32_t index) {
  const ClientKeyList::KeyFacts key = m_keys.DescribeKey(index);
  WString cells[] = {Utf8ToWide(key.algorithm),    Utf8ToWide(UIntToString(key.bits)), Utf8ToWide(key.md5),
                     Utf8ToWide(key.bubbleBabble), Utf8ToWide(key.insertTime),         KeyCommentText(key.comment)};
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // An insert index equal to the row count places the row at the end.
  item.iItem = static_cast<int>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = cells[0].data();
  const auto row = static_cast<int>(SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // A failed insert raises an error before any subitem text is set.
  if (row == -1) ThrowOsError("Error inserting list view item", "ListView_InsertItem", static_cast<DWORD>(-1));
  for (int cell = 1; cell < static_cast<int>(std::size(cells)); ++cell) {
    LVITEMW text{};
    text.iSubItem = cell;
    text.pszText = cells[cell].data();
    SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
  }
}

void KeyListPage::SetKeyDetails(uint32_t index) {
  const ClientKeyList::KeyFacts key = m_keys.DescribeKey(index);
  const WString texts[] = {Utf8ToWide(key.md5), Utf8ToWide(key.bubbleBabble), KeyCommentText(key.comment)};
  int widths[3] = {};
  for (int i = 0; i < 3; ++i) {
    SetWindowTextW(m_values[i], texts[i].c_str());
    const SIZE extent = GetTextExtentW(MakeUtf16Text(texts[i]), m_values[i], PageFont());
    // Each value control is sized to its text, so Measure's value widths match what is shown.
    SetWindowPos(m_values[i], nullptr, 0, 0, extent.cx, extent.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    widths[i] = extent.cx;
  }
  // The widths give m_valueColumn, which UpdateDetails adds to m_labelColumn to test the fit.
  m_valueColumn = KeyListValueColumn(widths);
}

void KeyListPage::ShowKeyDetails(bool show) {
  for (int i = 0; i < 3; ++i) {
    ShowWindow(m_labels[i], show ? SW_SHOW : SW_HIDE);
    ShowWindow(m_values[i], show ? SW_SHOW : SW_HIDE);
  }
}

void KeyListPage::UpdateDetails() {
  if (SelectedCount() != 1) {
    ShowKeyDetails(false);
    return;
  }
  SetKeyDetails(GetSelectedKey());
  // Shown only when the details width holds the label column plus m_valueColumn.
  ShowKeyDetails(m_detailsWidth >= m_labelColumn + m_valueColumn);
}

// Returns the first selected row as the key index. Rows and keys share indexes because rows are
// appended in key order and removed together with their keys.
uint32_t KeyListPage::GetSelectedKey() const {
  const auto row = static_cast<int>(SendMessageA(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row == -1) ThrowOsError("Could not find the specified key", "ListView_GetNextItem", 0);
  LVITEMA item{};
  item.mask = LVIF_STATE;
  item.iItem = row;
  item.stateMask = LVIS_SELECTED;
  // The row must be readable and lie within the key list; otherwise an error is raised instead of
  // returning an index that names no key.
  if (!SendMessageA(m_list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ||
      static_cast<uint32_t>(row) >= m_keys.KeyCount())
    ThrowLastOsError("Could not find the specified key", "ListView_GetItem");
  return static_cast<uint32_t>(row);
}

bool KeyListPage::OnCommand(HWND dialog, WPARAM wParam, HWND control) {
  const WORD id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  // IDCANCEL with no control comes from Esc or the close box.
  if (wParam == IDCANCEL && control == nullptr) {
    EndDialog(dialog, IDCANCEL);
  } else if (code == BN_CLICKED) {
    switch (id) {
      case kCloseId:
        EndDialog(dialog, IDCANCEL);
        break;
      case kEditId:
        ShowEditKeyDialog();
        break;
      case kRemoveId:
        RemoveSelectedKeys();
        break;
      case kImportId:
        ImportKeys();
        break;
      case kRemoveAllId:
        RemoveAllKeys();
        break;
      default:
        break;
    }
  }
  // Every command, handled or not, refreshes the buttons, since Remove, Import and Remove all
  // change the rows.
  UpdateButtons();
  // Returns false in every case, so WM_COMMAND answers FALSE.
  return false;
}

int KeyListPage::OnNotify(HWND, int, LPARAM notification) {
  const auto* header = reinterpret_cast<const NMHDR*>(notification);
  // Only notifications from the key list are handled; all others get 0.
  if (header == nullptr || m_list == nullptr || header->hwndFrom != m_list) return 0;
  switch (header->code) {
    case NM_DBLCLK:
      // A double-click on no row (iItem -1) starts an import; on a row it edits the selected key.
      if (reinterpret_cast<const NMITEMACTIVATE*>(notification)->iItem == -1)
        ImportKeys();
      else
        ShowEditKeyDialog();
      UpdateButtons();
      return 0;
    case LVN_ITEMCHANGED:
      UpdateDetails();
      // The details and the buttons follow each change of selection.
      return UpdateButtons() ? 1 : 0;
    case LVN_KEYDOWN:
      if (reinterpret_cast<const NMLVKEYDOWN*>(notification)->wVKey == VK_DELETE) {
        RemoveSelectedKeys();
        UpdateButtons();
      }
      return 0;
    default:
      return 0;
  }
}

void KeyListPage::MarkModified() {
  RunChangeHooks(m_keys);
  if (RootEvaluator* root = SettingsWindow()) root->SetModified(true);
}

void KeyListPage::RemoveSelectedKeys() {
  // Walks from the last row down, so removing a row does not shift the selected rows still to be
  // visited: with rows 1 and 3 selected, row 3 goes first and row 1 keeps its index.
  for (int row = static_cast<int>(SendMessageA(m_list, LVM_GETITEMCOUNT, 0, 0)) - 1; row >= 0; --row) {
    if ((SendMessageA(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) == 0)
      continue;
    m_keys.RemoveKeyAt(static_cast<uint32_t>(row));
    SendMessageA(m_list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    // The settings are marked modified once per removed key.
    MarkModified();
  }
  // The removed keys' details go with them.
  UpdateDetails();
}

void KeyListPage::RemoveAllKeys() {
  if (MessageBoxA(m_dialog, "Are you sure you want to remove all keys?", "Confirm Key Removal",
                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // The rows are cleared first, then the keys are reset through SetDefaults(false).
  SendMessageA(m_list, LVM_DELETEALLITEMS, 0, 0);
  m_keys.SetDefaults(false);
  ShowKeyDetails(false);
  MarkModified();
}

void KeyListPage::ImportKeys() {
  WString path;
  // Cancelling the file dialog leaves everything as it is.
  if (!AskFileToOpen(m_dialog, path)) return;
  ClientKeyList::ImportResult result;
  try {
    // The key files are opened by their ANSI path.
    result = m_keys.ImportFirstKey(CodePageText(path, GetACP()));
  } catch (const std::exception& error) {
    // An import error is shown in a message box with no owner and ends the import.
    MessageBoxA(nullptr, error.what(), "Key Importing Failed", MB_ICONWARNING);
    return;
  }
  switch (result.outcome) {
    case ClientKeyList::ImportOutcome::kNoKey:
      MessageBoxA(nullptr, "No keys imported", "Key Importing Failed", MB_ICONWARNING);
      break;
    case ClientKeyList::ImportOutcome::kAlreadyListed:
      MessageBoxA(m_dialog, ("Key is already in the list - MD5: " + result.md5).c_str(), "Key already in the list.",
                  MB_ICONINFORMATION);
      break;
    case ClientKeyList::ImportOutcome::kAdded:
      // A new key is appended last, so its row goes at index KeyCount() - 1, which keeps rows and
      // keys aligned.
      AddKeyRow(m_keys.KeyCount() - 1);
      MarkModified();
      break;
  }
}
