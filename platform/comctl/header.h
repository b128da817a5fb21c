// The header's state, shared with the list view's readers.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/common.h"

namespace winplat::comctl {

struct HeaderItem {
  int width = 0;
  std::string text;
  int format = 0;
  HBITMAP bitmap = nullptr;
  LPARAM lParam = 0;
};

struct HeaderState : ControlState {
  HFONT font = nullptr;
  std::vector<HeaderItem> items;
  int pressed = -1;
};

// The state of a live "SysHeader32", else null.
HeaderState* HeaderOf(HWND window);

}  // namespace winplat::comctl
