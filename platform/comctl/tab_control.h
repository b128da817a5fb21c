// The tab control's state, shared with the testing readers.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/common.h"

namespace winplat::comctl {

struct TabItem {
  std::string text;
  LPARAM lParam = 0;
};

struct TabControlState : ControlState {
  HFONT font = nullptr;
  std::vector<TabItem> items;
  int current = -1;
  HWND tooltip = nullptr;  // with TCS_TOOLTIPS
  int hover = -1;
};

// The state of a live "SysTabControl32", else null.
TabControlState* TabControlOf(HWND window);

}  // namespace winplat::comctl
