// The list page's rows, layout, buttons' state, saved widths and Load Defaults.
#include "editor/list_page.h"

void ListPage::ShowEditor() {}

int ListPage::OnSize(int, int) { return 0; }

void ListPage::RefreshControls(int mode) {
  if (mode != 0) m_list.SetDefaults(true);
}

void ListPage::EnableControls(bool) {}

bool ListPage::UpdateButtons() { return true; }

void ListPage::GetControlRect(RECT&) {}

void ListPage::ConfirmSetDefaults() {}

bool ListPage::SaveLayout() { return false; }

void ListPage::DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                               const WString& caption) {
  if (prefix.empty()) return;
  paths.push_back(prefix);
  headers.push_back(caption + u" entries");
}

void ListPage::GetColumnText(WString& result, const WString&) { m_list.GetSummary(result); }

void ListPage::InsertListItem(Evaluator&) {}
