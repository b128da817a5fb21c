// The combo box and its list share these.
#pragma once

#include <string>
#include <vector>

#include "platform/user/window_manager.h"

namespace winplat::user {

struct ComboItem {
  WString text;
  LPARAM data = 0;
};

struct ComboListState : ControlState {
  HWND combo = nullptr;
  std::vector<ComboItem> items;
  long selected = -1;
  long top = 0;
  bool sorted = false;
  HFONT font = nullptr;
};

// The list tells its combo box which item a click picked (wParam). A layer-private
// message, outside the range the system's own controls use.
constexpr UINT kComboPicked = WM_USER + 0x600;

}  // namespace winplat::user
