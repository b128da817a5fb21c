// The tree view's state, shared with the testing readers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/comctl/common.h"

namespace winplat::comctl {

struct TreeNode {
  std::string text;
  LPARAM lParam = 0;
  int children = 0;  // cChildren: 0, 1 or I_CHILDRENCALLBACK
  HTREEITEM parent = nullptr;
  std::vector<HTREEITEM> kids;
  bool expanded = false;
};

struct TreeViewState : ControlState {
  HFONT font = nullptr;
  std::map<ULONG_PTR, TreeNode> nodes;
  std::vector<HTREEITEM> roots;
  ULONG_PTR next = 0x100;  // item handles: small numbers, never reused by the control
  HTREEITEM selected = nullptr;
  int top = 0;               // first visible row
  LONG scrollX = 0;          // pixels scrolled off to the left
  bool rescrolling = false;  // its scroll bars are being set (they resize it)
  COLORREF back = CLR_INVALID;
  COLORREF text = CLR_INVALID;
};

// The state of a live "SysTreeView32", else null.
TreeViewState* TreeViewOf(HWND window);
// The items shown (the roots and the children of expanded items), in order, with
// their depth.
std::vector<std::pair<HTREEITEM, int>> VisibleItems(const TreeViewState& s);

}  // namespace winplat::comctl
