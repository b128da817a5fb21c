// The list view's state, shared with the testing readers.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/common.h"

namespace winplat::comctl {

struct ListRow {
  std::vector<std::string> texts;  // by sub-item; missing ones are empty
  LPARAM lParam = 0;
  UINT state = 0;
};

struct ListViewState : ControlState {
  HFONT font = nullptr;
  HWND header = nullptr;
  std::vector<ListRow> rows;
  DWORD exStyle = 0;
  COLORREF back = CLR_INVALID;  // CLR_INVALID: the system's window colour
  COLORREF textBack = CLR_INVALID;
  int top = 0;  // first visible row
};

// The state of a live "SysListView32", else null.
ListViewState* ListViewOf(HWND window);

}  // namespace winplat::comctl
