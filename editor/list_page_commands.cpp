// The list page's commands: buttons, notifications, keys and header sorting. While an
// entry dialog is open the settings window has editing disabled, and every command of
// the page but the dialog's own OK and Cancel is ignored.
#include "editor/keyboard_hooks.h"
#include "editor/list_page.h"
#include "editor/list_sort.h"
#include "editor/striped_rows.h"
#include "evaluators/root_evaluator.h"

namespace {

bool EditingEnabled(const RootEvaluator* settings) {
  return settings != nullptr && settings->Window().m_editingEnabled;
}

}  // namespace

void ListPage::ExecuteCommand(int command) {
  if (!EditingEnabled(SettingsWindow())) return;
  switch (command) {
    case kAddCommand:
      OnAdd();
      break;
    case kRemoveCommand:
      OnRemove();
      break;
    case kEditCommand:
      OnEdit();
      break;
    default:
      break;
  }
}

void ListPage::OnEnterKey() {
  // An Edit while a dialog is open would replace the open dialog's entry and backup.
  if (!EditingEnabled(SettingsWindow())) return;
  if (m_listView != nullptr && GetFocus() == m_listView) OnEdit();
}

bool ListPage::OnCommand(HWND, WPARAM wParam, HWND control) {
  if (HIWORD(wParam) != 0 || control == nullptr) return false;
  if (EditingEnabled(SettingsWindow())) {
    if (control == m_buttons[kAddButton]) return OnAdd();
    if (control == m_buttons[kEditButton]) return OnEdit();
    if (control == m_buttons[kRemoveButton]) return OnRemove();
    if (control == m_buttons[kCopyButton]) return OnCopy();
  }
  // The entry dialog sends its OK and Cancel here; they are the only commands that
  // count while it is open.
  if (m_list.EntryEdit().mode == SortedListEvaluatorBase::kNoEntryEdit) return false;
  const SettingsWindowState& dialog = m_list.EntryRoot().Window();
  if (control == dialog.m_okButton) return OnEntryOk();
  if (control == dialog.m_cancelButton) return OnEntryCancel();
  return false;
}

int ListPage::OnNotify(HWND page, int, LPARAM notification) {
  auto* header = reinterpret_cast<NMHDR*>(notification);
  if (header == nullptr || !EditingEnabled(SettingsWindow())) return 0;
  switch (header->code) {
    case NM_DBLCLK:
      if (m_listView == nullptr || header->hwndFrom != m_listView) return 0;
      if (reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem == -1) {
        OnAdd();
      } else {
        OnEdit();
      }
      return 0;
    case LVN_ITEMCHANGED:
      UpdateButtons();
      return 0;
    case HDN_ITEMCLICKA: {
      const auto& click = *reinterpret_cast<const NMHEADERA*>(header);
      // Only a left click sorts; another button keeps the order a refresh restores.
      if (click.iButton != 0) return 0;
      SortListViewColumn(click, m_listView, CompareListViewRows, true);
      m_sortState = click;
      return 0;
    }
    case LVN_KEYDOWN:
      switch (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey) {
        case VK_INSERT:
          OnAdd();
          break;
        case VK_RETURN:
          OnEdit();
          break;
        case VK_DELETE:
          OnRemove();
          break;
        default:
          break;
      }
      return 0;
    case NM_CUSTOMDRAW:
      return DrawStripedListRow(page, *reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    default:
      return 0;
  }
}
