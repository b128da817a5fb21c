// What the access-list tests do as a user in the settings window and its entry
// dialogs: select a page in a navigation tree, type over a member's control.
#pragma once

#include <string>

#include "editor/list_page.h"
#include "editor/member_map_page.h"
#include "evaluators/root_evaluator.h"
#include "win/commctrl.h"
#include "winplat/ui.h"

namespace access_lists {

// A window for a failure message: its class and text.
inline std::string Describe(HWND window) {
  if (window == nullptr) return "none";
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return std::string(name) + " \"" + winplat::Ui().Text(window) + "\"";
}

// A member's control or label on its element's page.
inline HWND MemberControl(Evaluator& element, const char16_t* member) {
  return GetMemberWindow(dynamic_cast<MemberMapEvaluator&>(element).AccessMemberInfo(member), kControlWindow);
}
inline HWND MemberLabelWindow(Evaluator& element, const char16_t* member) {
  return GetMemberWindow(dynamic_cast<MemberMapEvaluator&>(element).AccessMemberInfo(member), kLabelWindow);
}

// Focuses the control, selects its whole text, types over it and leaves it.
inline void TypeOver(HWND control, const std::string& text) {
  SetFocus(control);
  winplat::Ui().PumpUntilIdle();
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  winplat::Ui().Type(text);
  winplat::Ui().Press(VK_TAB);
}

// Selects a page in the navigation tree of a settings window or entry dialog.
inline void SelectIn(RootEvaluator& root, Evaluator& page) {
  SendMessageA(root.Window().m_navTree, TVM_SELECTITEM, TVGN_CARET,
               reinterpret_cast<LPARAM>(page.EditorState().m_navItem));
  winplat::Ui().PumpUntilIdle();
}
inline ListPage& SelectList(RootEvaluator& root, SortedListEvaluatorBase& list) {
  SelectIn(root, list);
  return *ListPage::Of(list);
}

}  // namespace access_lists
