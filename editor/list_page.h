// ListPage: the page of a settings list. A report list view with one row per entry and
// one column per column of the element type (DescribeColumns), and the buttons Add,
// Copy, Edit and Remove below it. Add, Copy and Edit open the element's page in a
// modeless entry dialog hosted by the list's entry root; Remove works at once.
//
// The page dialog keeps its list in DWLP_USER, the list view the list in
// GWLP_USERDATA, every row its element in its LPARAM. The code is split by topic:
//   list_page_build.cpp     template, CreateEditor, the page procedure, reset
//   list_page_rows.cpp      rows, layout, buttons' state, widths, Load Defaults,
//                           the list as a column of a parent list
//   list_page_commands.cpp  button commands, notifications, keys, header sorting
//   list_page_entry.cpp     Add, Copy, Edit and Remove; the entry dialogs' OK and Cancel
#pragma once

#include <cstdint>

#include "editor/evaluator_page.h"
#include "evaluators/sorted_list_base.h"
#include "win/win.h"

class ListPage : public EvaluatorPage {
 public:
  // The page's buttons, in the order of their handles.
  enum Button : int { kAddButton = 0, kRemoveButton = 1, kEditButton = 2, kCopyButton = 3, kButtonCount = 4 };
  // The buttons' control id, and the list view's.
  static constexpr int kButtonId = 1001;
  static constexpr int kListViewId = 0x579;
  // A column without a usable saved width.
  static constexpr int kDefaultColumnWidth = 120;

  explicit ListPage(SortedListEvaluatorBase& list);

  // The page of a list, when it has this page attached.
  static ListPage* Of(Evaluator& evaluator);

  // --- The page (list_page_build.cpp) ---
  // The base reset; the button and list-view handles forgotten, no selected item, the
  // sort state zeroed, the pending entry deleted (unless it was handed back), the
  // entry-edit mode 0.
  void ResetEditor() override;
  // The base DestroyEditor.
  void DestroyEditor() override;
  void CreateEditor(HTREEITEM parentItem, const CodePageText& displayName, const CodePageText& pathText, bool nested,
                    HWND parentWindow, Evaluator* parentEvaluator) override;
  DialogTemplate& GetDialogTemplate(DialogTemplate& out) override;
  static INT_PTR CALLBACK PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // --- Rows and layout (list_page_rows.cpp) ---
  void ShowEditor() override;
  int OnSize(int width, int height) override;
  void RefreshControls(int mode) override;
  void EnableControls(bool enable) override;
  bool UpdateButtons() override;
  void GetControlRect(RECT& rect) override;
  void ConfirmSetDefaults() override;
  bool SaveLayout() override;
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override;
  void GetColumnText(WString& result, const WString& path) override;
  // Appends one row for `element`: column texts (UTF-16) from its DescribeColumns and
  // GetColumnText, the element (an Evaluator*) as the row's LPARAM.
  void InsertListItem(Evaluator& element);
  // Sets the texts of `row` from `element` as InsertListItem does; a row of -1 is
  // InsertListItem.
  void WriteListItem(Evaluator& element, int row);
  // The rows as stored: a change elsewhere may have rewritten entries (a renamed
  // virtual group's accounts), added or taken some out. Each row's texts are written
  // again from its entry, in place; rows made again when the entries differ.
  void ShowStoredRows();

  // --- Commands (list_page_commands.cpp) ---
  void ExecuteCommand(int command) override;
  void OnEnterKey() override;
  bool OnCommand(HWND page, WPARAM wParam, HWND control) override;
  int OnNotify(HWND page, int controlId, LPARAM notification) override;

  // --- Entries (list_page_entry.cpp) ---
  // True when they acted; false with nothing to act on.
  bool OnAdd();
  bool OnCopy();
  bool OnEdit();
  bool OnRemove();
  // True when the dialog closed; false when it stays open (the element was refused).
  bool OnEntryOk();
  bool OnEntryCancel();

  // The rows the list view shows at least, at the settings window's minimum size.
  static constexpr int kMinimumRows = 3;
  // The page's client height at which its list view shows its header and kMinimumRows
  // rows (a horizontal scroll bar counted) over the button row; 0 before the page is made.
  int RequiredClientHeight() const;

  SortedListEvaluatorBase& List() const { return m_list; }
  HWND ListView() const { return m_listView; }
  HWND ButtonWindow(Button which) const { return m_buttons[which]; }
  int32_t SelectedItem() const { return m_selectedItem; }
  const NMHEADERA& SortState() const { return m_sortState; }

 private:
  // --- The page (list_page_build.cpp) ---
  // WM_INITDIALOG: the list kept in DWLP_USER, the page font, the four buttons.
  INT_PTR OnInitDialog(HWND window, LPARAM lParam);
  // WM_DESTROY: an open entry dialog cancelled, the widths saved, the page state reset.
  void OnPageDestroy();

  SortedListEvaluatorBase& m_list;
  HWND m_buttons[kButtonCount] = {};
  HWND m_listView = nullptr;
  // The list-view item the last Edit or Copy started from; -1 when none.
  int32_t m_selectedItem = -1;
  // The last header click; all zero when the rows were not sorted since the build.
  NMHEADERA m_sortState = {};

  // --- Entries (list_page_entry.cpp) ---
  // The windows of the entry operations.
  class EntryHost;
  // The element of the selected row, the row into `row` (-1 when none); null when no
  // row is selected or its item data cannot be read.
  Evaluator* SelectedElement(int32_t& row);
};
