// The list page's rows, layout, buttons' state, saved widths and Load Defaults.
#include <set>
#include <vector>

#include "editor/list_layout.h"
#include "editor/list_page.h"
#include "editor/list_sort.h"
#include "evaluators/root_evaluator.h"
#include "ui/window_metrics.h"
#include "win/commctrl.h"

namespace {

HWND HeaderOf(HWND listView) { return reinterpret_cast<HWND>(SendMessageA(listView, LVM_GETHEADER, 0, 0)); }

int RowCount(HWND listView) { return static_cast<int>(SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0)); }

int FirstSelectedRow(HWND listView) {
  return static_cast<int>(SendMessageA(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The element a row shows (its LPARAM); null for a row out of range.
Evaluator* RowElement(HWND listView, int row) {
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<Evaluator*>(item.lParam);
}

}  // namespace

void ListPage::ShowEditor() {
  LayoutPage();
  ShowStoredRows();
  EvaluatorPage::ShowEditor();
  m_list.UpdateButtons();
  if (FirstSelectedRow(m_listView) != -1) return;
  LVITEMA item = {};
  item.state = LVIS_SELECTED;
  item.stateMask = LVIS_SELECTED;
  SendMessageA(m_listView, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
}

int ListPage::RequiredClientHeight() const {
  if (m_listView == nullptr || m_buttons[kAddButton] == nullptr) return 0;
  // A row as the list view draws one, else its text's height with a row's margin.
  int rowHeight = 0;
  if (auto font = reinterpret_cast<HFONT>(SendMessageA(m_listView, WM_GETFONT, 0, 0)); HDC dc = GetDC(m_listView)) {
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(dc, &metrics)) rowHeight = metrics.tmHeight + 4;
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(m_listView, dc);
  }
  RECT row{};
  row.left = LVIR_BOUNDS;
  if (RowCount(m_listView) > 0 && SendMessageA(m_listView, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)))
    rowHeight = row.bottom - row.top;
  HWND header = HeaderOf(m_listView);
  const bool headerShown = header != nullptr && (GetWindowLongA(header, GWL_STYLE) & WS_VISIBLE) != 0;
  const int headerHeight = headerShown ? GetWindowHeight(header) : 0;
  int frame = GetWindowHeight(m_listView) - GetClientHeight(m_listView);
  if ((GetWindowLongA(m_listView, GWL_STYLE) & WS_HSCROLL) == 0) frame += GetSystemMetrics(SM_CYHSCROLL);
  return ListPageHeightFor(frame + headerHeight + kMinimumRows * rowHeight, GetWindowHeight(m_buttons[kAddButton]));
}

int ListPage::OnSize(int, int) {
  RootEvaluator* root = SettingsWindow();
  if (root != nullptr) root->PositionLoadDefaultsLink();
  if (m_listView == nullptr || m_buttons[kAddButton] == nullptr) return 0;
  RECT client{};
  GetClientRect(PageWindow(), &client);
  const int buttonHeight = GetWindowHeight(m_buttons[kAddButton]);
  RECT splitter{};
  if (root == nullptr || !GetWindowRect(root->Window().m_splitter, &splitter)) return 0;

  const ListPageBoxes boxes =
      LayOutListPage(client, buttonHeight, GetWindowWidth(m_buttons[kAddButton]),
                     GetWindowWidth(m_buttons[kCopyButton]), GetWindowWidth(m_buttons[kEditButton]));
  const PageBox& list = boxes.listView;
  SetWindowPos(m_listView, nullptr, list.x, list.y, list.width, list.height, SWP_NOZORDER);
  const std::pair<Button, int> row[] = {{kAddButton, boxes.addLeft},
                                        {kCopyButton, boxes.copyLeft},
                                        {kEditButton, boxes.editLeft},
                                        {kRemoveButton, boxes.removeLeft}};
  for (const auto& [button, left] : row)
    SetWindowPos(m_buttons[button], m_listView, left, boxes.buttonTop, 0, 0, SWP_NOSIZE);
  return 0;
}

void ListPage::RefreshControls(int mode) {
  if (mode != 0) {
    m_list.Clear();
    if (m_list.HasDefaultEntry()) m_list.NewCommit();
  }
  if (m_listView == nullptr) return;
  // The selected entry stays selected while it is listed; mode 0 keeps the entries.
  const int selectedRow = FirstSelectedRow(m_listView);
  const Evaluator* selected = mode == 0 && selectedRow != -1 ? RowElement(m_listView, selectedRow) : nullptr;
  SendMessageA(m_listView, LVM_DELETEALLITEMS, 0, 0);
  const uint32_t count = m_list.EntryCount();
  for (uint32_t i = 0; i < count; ++i) InsertListItem(m_list.EntryAt(i));
  if (m_sortState.hdr.hwndFrom != nullptr) {
    // SortListViewColumn flips the column's direction: flip it first to keep it.
    HDITEMA column = {};
    column.mask = HDI_LPARAM;
    SendMessageA(m_sortState.hdr.hwndFrom, HDM_GETITEMA, m_sortState.iItem, reinterpret_cast<LPARAM>(&column));
    column.lParam = ~column.lParam;
    SendMessageA(m_sortState.hdr.hwndFrom, HDM_SETITEMA, m_sortState.iItem, reinterpret_cast<LPARAM>(&column));
    SortListViewColumn(m_sortState, m_listView, CompareListViewRows, true);
  }
  for (int row = 0; selected != nullptr && row < RowCount(m_listView); ++row) {
    if (RowElement(m_listView, row) != selected) continue;
    LVITEMA item = {};
    item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(m_listView, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    break;
  }
  UpdateButtons();
}

void ListPage::ShowStoredRows() {
  if (m_listView == nullptr) return;
  std::set<const Evaluator*> entries;
  for (uint32_t i = 0; i < m_list.EntryCount(); ++i) entries.insert(&m_list.EntryAt(i));
  std::vector<Evaluator*> rows;
  for (int row = 0; row < RowCount(m_listView); ++row) rows.push_back(RowElement(m_listView, row));
  // Entries another change added or took out: the rows are made again.
  if (rows.size() != entries.size() || std::set<const Evaluator*>(rows.begin(), rows.end()) != entries) {
    RefreshControls(0);
    return;
  }
  for (size_t row = 0; row < rows.size(); ++row) WriteListItem(*rows[row], static_cast<int>(row));
}

void ListPage::InsertListItem(Evaluator& element) { WriteListItem(element, -1); }

void ListPage::WriteListItem(Evaluator& element, int row) {
  std::vector<WString> columns;
  std::vector<WString> headers;
  element.DescribeColumns(columns, headers, WString(), WString());
  for (size_t i = 0; i < columns.size(); ++i) {
    WString text;
    element.GetColumnText(text, columns[i]);
    LVITEMW item = {};
    item.iSubItem = static_cast<int>(i);
    item.pszText = text.data();
    if (i == 0 && row < 0) {
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = RowCount(m_listView);
      item.lParam = reinterpret_cast<LPARAM>(&element);
      row = static_cast<int>(SendMessageW(m_listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    } else {
      SendMessageW(m_listView, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
  }
}

void ListPage::EnableControls(bool enable) {
  for (HWND button : m_buttons) EnableWindow(button, enable);
  InvalidateRect(m_listView, nullptr, FALSE);
}

bool ListPage::UpdateButtons() {
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr || !root->Window().m_editingEnabled) return false;
  const bool chosen = RowCount(m_listView) > 0 && FirstSelectedRow(m_listView) != -1;
  for (Button button : {kEditButton, kRemoveButton, kCopyButton}) EnableWindow(m_buttons[button], chosen);
  return true;
}

void ListPage::GetControlRect(RECT& rect) {
  GetClientRect(m_listView, &rect);
  rect.right += 15;
  rect.bottom += 5;
}

void ListPage::ConfirmSetDefaults() {
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr || !root->Window().m_editingEnabled) return;
  const bool withDefault = m_list.HasDefaultEntry();
  const int answer = MessageBoxW(PageWindow(),
                                 withDefault ? u"Do you want to replace all current entries with a default entry?"
                                             : u"Do you want to remove all current entries?",
                                 withDefault ? u"Confirm Set Default Entry" : u"Confirm Remove Entries",
                                 MB_ICONQUESTION | MB_OKCANCEL);
  if (answer == IDOK) {
    m_list.RefreshControls(2);
    RunChangeHooks(m_list);
    root->SetModified(true);
  }
  m_list.UpdateButtons();
}

bool ListPage::SaveLayout() {
  RootEvaluator* root = SettingsWindow();
  if (root == nullptr || !root->Window().m_rememberLayout) return false;
  HWND header = HeaderOf(m_listView);
  const int count = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  std::vector<int> widths;
  for (int i = 0; i < count; ++i) {
    RECT rect{};
    if (SendMessageA(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rect)))
      widths.push_back(rect.right - rect.left);
  }
  return StoreSavedLayout(EncodeColumnWidths(widths));
}

void ListPage::DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                               const WString& caption) {
  if (prefix.empty()) return;
  paths.push_back(prefix);
  headers.push_back(caption + u" entries");
}

void ListPage::GetColumnText(WString& result, const WString&) { m_list.GetSummary(result); }
