// The list page's entries: Add, Copy, Edit and Remove, and the entry dialogs.
#include "editor/list_page.h"

bool ListPage::OnAdd() { return false; }

bool ListPage::OnCopy() { return false; }

bool ListPage::OnEdit() { return false; }

bool ListPage::OnRemove() { return false; }

bool ListPage::OnEntryOk() { return false; }

bool ListPage::OnEntryCancel() { return false; }
