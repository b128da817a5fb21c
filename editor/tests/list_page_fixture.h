// The settings window over the default server settings tree on a fresh machine, for
// tests of list pages: a list's page selected from the navigation tree, its list view
// and buttons, its columns and rows as the list view holds them (ANSI texts).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/sections/settings_root.h"
#include "editor/list_page.h"
#include "evaluators/root_evaluator.h"
#include "settings_host.h"
#include "testing/hex.h"
#include "win/commctrl.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

// Opens the window at construction; closes it first at destruction. The machine (and
// so HKCU) lives as long as the object, across Reopen.
class ListPageWindow {
 public:
  explicit ListPageWindow(const HostOptions& options = {}) { Reopen(options); }
  ~ListPageWindow() { m_host.reset(); }
  ListPageWindow(const ListPageWindow&) = delete;
  ListPageWindow& operator=(const ListPageWindow&) = delete;

  // Closes the window (the pages save their widths) and opens a new one over a new
  // default tree with these options.
  void Reopen(const HostOptions& options = {}) {
    m_host.reset();
    m_host = std::make_unique<SettingsHost>();
    window = m_host->Open(options);
    winplat::Ui().PumpUntilIdle();
  }
  // Closes the window; the tree stays until Reopen.
  void Close() {
    m_host->Close();
    window = nullptr;
    winplat::Ui().PumpUntilIdle();
  }

  SettingsHost& Host() { return *m_host; }
  SettingsRoot& Settings() { return dynamic_cast<SettingsRoot&>(m_host->Store().RootNode()); }
  RootEvaluator& Root() { return m_host->Root(); }
  const SettingsWindowState& State() const { return m_host->State(); }

  // Selects the list's page in the navigation tree and returns it.
  ListPage& Select(SortedListEvaluatorBase& list) {
    SendMessageA(State().m_navTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(list.EditorState().m_navItem));
    winplat::Ui().PumpUntilIdle();
    return *ListPage::Of(list);
  }
  // Runs instruction lines on the tree as the Query tab would, then shows the values
  // again in every page.
  void Run(const std::vector<std::u16string>& lines) {
    for (const std::u16string& line : lines) Root().Process(WString(line));
    Root().RootNode().RefreshControls(0);
    winplat::Ui().PumpUntilIdle();
  }

 private:
  winplat::testing::FreshMachine m_machine;
  std::unique_ptr<SettingsHost> m_host;

 public:
  HWND window = nullptr;
};

// The list view's column headers and widths, and its rows' texts.
inline std::vector<std::string> ColumnHeaders(HWND listView) {
  std::vector<std::string> headers;
  for (const winplat::HeaderItemInfo& column : winplat::Ui().ListView(listView).columns) headers.push_back(column.text);
  return headers;
}
inline std::vector<int> ColumnWidths(HWND listView) {
  std::vector<int> widths;
  for (const winplat::HeaderItemInfo& column : winplat::Ui().ListView(listView).columns) widths.push_back(column.width);
  return widths;
}
inline std::vector<std::vector<std::string>> RowTexts(HWND listView) {
  std::vector<std::vector<std::string>> rows;
  for (const winplat::ListRowInfo& row : winplat::Ui().ListView(listView).rows) rows.push_back(row.texts);
  return rows;
}
// The first selected row; -1 when none.
inline int SelectedRow(HWND listView) {
  return static_cast<int>(SendMessageA(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}
// Selects exactly one row, or none with -1.
inline void SelectRow(HWND listView, int row) {
  LVITEMA item = {};
  item.stateMask = LVIS_SELECTED;
  SendMessageA(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  if (row < 0) return;
  item.state = LVIS_SELECTED;
  SendMessageA(listView, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}
// The enabled state of the page's buttons Add, Copy, Edit and Remove, in that order.
inline std::vector<bool> ButtonsEnabled(const ListPage& page) {
  std::vector<bool> enabled;
  for (ListPage::Button button :
       {ListPage::kAddButton, ListPage::kCopyButton, ListPage::kEditButton, ListPage::kRemoveButton})
    enabled.push_back(IsWindowEnabled(page.ButtonWindow(button)) != FALSE);
  return enabled;
}
// A rectangle's edges (left, top, right, bottom), comparable in expectations.
inline std::array<LONG, 4> Edges(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// The REG_BINARY value `name` under HKCU "Software\Quarvel\Evaluators" as hex; "no
// key", "absent" or "type N" when there is none.
inline std::string SavedLayoutHex(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return "no key";
  BYTE data[256] = {};
  DWORD size = sizeof(data);
  DWORD type = 0;
  const LONG status = RegQueryValueExA(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return "absent";
  if (type != REG_BINARY) return "type " + std::to_string(type);
  return qtest::Hex(data, size);
}
// Writes that value from hex; false when it cannot.
inline bool SaveLayoutHex(const char* name, const std::string& hex) {
  const std::vector<uint8_t> bytes = qtest::UnhexBytes(hex);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quarvel\\Evaluators", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const bool written =
      RegSetValueExA(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}
