// The list page's entries: Add, Copy, Edit and Remove, and the entry dialogs.
#include "editor/entry_editor.h"
#include "editor/list_page.h"
#include "evaluators/root_evaluator.h"
#include "win/commctrl.h"
#include "win/win.h"

// The entry dialogs' windows: the list's entry root over the page, the page's rows and
// buttons, the settings window that shows the page.
class ListPage::EntryHost final : public EntryDialogHost {
 public:
  explicit EntryHost(ListPage& page) : m_page(page), m_entryRoot(page.m_list.EntryRoot()) {}

  void OpenDialog(Evaluator& element, const CodePageText& title) override {
    HWND page = m_page.PageWindow();
    m_entryRoot.InitFromParent(*m_page.SettingsWindow(), &element, page);
    HWND dialog = m_entryRoot.CreateDialog(page);
    SetWindowTextA(dialog, title.Data());
  }
  void RaiseDialog(bool okEnabled) override {
    SetWindowPos(m_entryRoot.Window().m_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (okEnabled) m_entryRoot.SetModified(true);
  }
  void OpenOwnEditor(Evaluator& element) override {
    const EvaluatorEditorState& list = m_page.m_list.EditorState();
    element.CreateEditor(nullptr, list.m_displayName, list.m_pathText, false, nullptr, &m_page.m_list);
    element.ShowEditor();
  }
  void CloseDialog() override {
    HWND& dialog = m_entryRoot.Window().m_window;
    if (dialog != nullptr && IsWindow(dialog)) DestroyWindow(dialog);
    dialog = nullptr;
  }
  void ShowBalloon(const WString& title, const WString& text) override {
    m_entryRoot.ShowBalloonTip(m_entryRoot.Window().m_okButton, text, title);
  }

  void AppendRow(Evaluator& element) override { m_page.InsertListItem(element); }
  void RewriteRow(int32_t row, Evaluator& element) override { m_page.WriteListItem(element, row); }
  bool DeleteRow(int32_t row) override { return SendMessageA(m_page.m_listView, LVM_DELETEITEM, row, 0) != 0; }
  int32_t SelectedRow() override { return m_page.m_selectedItem; }
  void FocusRows() override { SetFocus(m_page.m_listView); }
  void EnableControls(bool enable) override { m_page.EnableControls(enable); }
  void UpdateButtons() override { m_page.UpdateButtons(); }

  void EnableEditing(bool enable) override {
    if (RootEvaluator* settings = m_page.SettingsWindow()) settings->EnableEditing(enable);
  }
  void MarkModified() override {
    RunChangeHooks(m_page.m_list);
    if (RootEvaluator* settings = m_page.SettingsWindow()) settings->SetModified(true);
  }

 private:
  ListPage& m_page;
  RootEvaluator& m_entryRoot;
};

Evaluator* ListPage::SelectedElement(int32_t& row) {
  row = static_cast<int32_t>(SendMessageA(m_listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0) return nullptr;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageA(m_listView, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<Evaluator*>(item.lParam);
}

bool ListPage::OnAdd() {
  if (SettingsWindow() == nullptr) return false;
  EntryHost host(*this);
  return EntryEditor(m_list, host).Add();
}

bool ListPage::OnCopy() {
  Evaluator* element = SelectedElement(m_selectedItem);
  if (element == nullptr || SettingsWindow() == nullptr) return false;
  EntryHost host(*this);
  return EntryEditor(m_list, host).Copy(*element);
}

bool ListPage::OnEdit() {
  Evaluator* element = SelectedElement(m_selectedItem);
  if (element == nullptr || SettingsWindow() == nullptr) return false;
  EntryHost host(*this);
  return EntryEditor(m_list, host).Edit(*element);
}

bool ListPage::OnRemove() {
  int32_t row = -1;
  Evaluator* element = SelectedElement(row);
  if (element == nullptr) return false;
  EntryHost host(*this);
  return EntryEditor(m_list, host).Remove(*element, row);
}

bool ListPage::OnEntryOk() {
  EntryHost host(*this);
  return EntryEditor(m_list, host).Ok();
}

bool ListPage::OnEntryCancel() {
  EntryHost host(*this);
  return EntryEditor(m_list, host).Cancel();
}
