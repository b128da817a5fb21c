// The tooltip's state, shared with the testing readers.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/common.h"

namespace winplat::comctl {

struct Tool {
  UINT flags = 0;
  HWND window = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  bool callback = false;  // LPSTR_TEXTCALLBACKA: the text is asked for when shown
  std::string text;
  LPARAM lParam = 0;
};

struct TooltipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;  // index of the current tool
  bool shown = false;
  bool tracking = false;
  POINT trackPosition{};
  int maxWidth = -1;
  std::string title;
  UINT_PTR icon = TTI_NONE;
  std::string shownText;  // the text of the current tool when it was shown
};

// The state of a live "tooltips_class32", else null.
TooltipState* TooltipOf(HWND window);

}  // namespace winplat::comctl
