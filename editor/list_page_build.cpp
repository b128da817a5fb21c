// The list page: its template, its construction, its procedure, its reset.
#include "editor/list_page.h"

ListPage::ListPage(SortedListEvaluatorBase& list) : EvaluatorPage(list), m_list(list) {}

ListPage* ListPage::Of(Evaluator& evaluator) { return dynamic_cast<ListPage*>(evaluator.AttachedPage()); }

void ListPage::ResetEditor() {
  EvaluatorPage::ResetEditor();
  for (HWND& button : m_buttons) button = nullptr;
  m_listView = nullptr;
  m_selectedItem = -1;
  m_sortState = {};
  m_list.NewClear();
  m_list.EntryEdit().mode = SortedListEvaluatorBase::kNoEntryEdit;
}

void ListPage::DestroyEditor() { EvaluatorPage::DestroyEditor(); }

void ListPage::CreateEditor(HTREEITEM, const CodePageText&, const CodePageText&, bool, HWND, Evaluator*) {}

DialogTemplate& ListPage::GetDialogTemplate(DialogTemplate& out) { return out; }

INT_PTR CALLBACK ListPage::PageDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
