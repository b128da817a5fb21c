// The list page's commands: buttons, notifications, keys and header sorting.
#include "editor/list_page.h"

void ListPage::ExecuteCommand(int) {}

void ListPage::OnEnterKey() {}

bool ListPage::OnCommand(HWND, WPARAM, HWND) { return false; }

int ListPage::OnNotify(HWND, int, LPARAM) { return 0; }
