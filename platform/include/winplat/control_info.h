// What the testing API reads back from the common controls and the rich edit
// (winplat::Ui()). Layer-only.
#pragma once

#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/user.h"

namespace winplat {

struct TooltipInfo {
  bool valid = false;  // the window is a live tooltip
  size_t tools = 0;
  bool active = true;  // TTM_ACTIVATE
  bool current = false;
  HWND toolWindow = nullptr;  // the current tool's window and id
  UINT_PTR toolId = 0;
  UINT toolFlags = 0;
  bool shown = false;
  bool tracking = false;
  std::string text;  // of the current tool, as shown
  std::string title;
  UINT_PTR icon = 0;  // TTI_ value or icon handle
  POINT position{};   // TTM_TRACKPOSITION
  int maxWidth = -1;  // TTM_SETMAXTIPWIDTH
};

struct HeaderItemInfo {
  std::string text;
  int width = 0;
  int format = 0;
  LPARAM lParam = 0;
  HBITMAP bitmap = nullptr;
};

struct ListRowInfo {
  std::vector<std::string> texts;  // one per column, in the ANSI code page
  UINT state = 0;
  LPARAM lParam = 0;
};

struct ListViewInfo {
  bool valid = false;
  DWORD exStyle = 0;
  HWND header = nullptr;
  std::vector<HeaderItemInfo> columns;
  std::vector<ListRowInfo> rows;
  int top = 0;
};

struct TreeItemInfo {
  HTREEITEM item = nullptr;
  HTREEITEM parent = nullptr;
  int depth = 0;
  std::string text;
  LPARAM lParam = 0;
  int children = 0;
  bool expanded = false;
};

struct TreeViewInfo {
  bool valid = false;
  std::vector<TreeItemInfo> items;  // depth first, expanded or not
  HTREEITEM selected = nullptr;
};

struct TabInfo {
  bool valid = false;
  std::vector<std::string> labels;
  int selected = -1;
  HWND tooltip = nullptr;
};

struct RichRunInfo {
  LONG start = 0;  // character positions, "\r" counting one
  LONG length = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool link = false;
  COLORREF color = 0;
  bool autoColor = true;
};

struct RichEditInfo {
  bool valid = false;
  std::string text;  // UTF-8, paragraphs ending in "\r"
  std::vector<RichRunInfo> runs;
  COLORREF background = 0;
  DWORD eventMask = 0;
  RECT formatRect{};
};

}  // namespace winplat
