/*
 * Implements the member-page control handler. WndProc reads the page's MemberMapEvaluator from the
 * page window on each message and reaches the settings window through the page's editor state.
 * Focus arrival calls the local scroll helper and then FollowBalloon. Every path ends in
 * CallPrevious, so the control's own behaviour is kept.
 */
#include "editor/member_control.h"

#include "evaluators/member_map.h"
#include "evaluators/root_evaluator.h"

namespace {

// The high bit of GetKeyState is set while the key is down.
bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

void ScrollFocusedIntoView(MemberMapEvaluator& page, HWND control) {
  // InsertControl stores the member here for help toggles and for member controls that are not
  // nested sections.
  const auto* member = reinterpret_cast<const MemberInfo*>(GetWindowLongPtrA(control, GWLP_USERDATA));
  if (member == nullptr) {
    page.ScrollIntoView(control);
    return;
  }
  const MemberMapEvaluator::HelpRow* row = page.FindHelpRow(member);
  if (row == nullptr) return;
  // An expanded toggle scrolls to its pane, so the opened help text comes into view as well.
  page.ScrollIntoView(row->toggle == control && row->expanded ? row->pane : control);
}

}  // namespace

void FollowBalloon(RootEvaluator& root) {
  HWND balloon = root.Window().m_balloon;
  // The first call passes no TOOLINFO and only asks whether a tool is current. The second call
  // fills `tool` to learn that tool's window.
  if (balloon == nullptr || !SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, 0)) return;
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  if (SendMessageA(balloon, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&tool)))
    root.PositionBalloonTip(tool.hwnd);
}

LRESULT MemberControlSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* page = reinterpret_cast<MemberMapEvaluator*>(GetWindowLongPtrA(m_pageWindow, DWLP_USER));
  if (page == nullptr) return CallPrevious(window, message, wParam, lParam);
  RootEvaluator* root = page->EditorState().m_settingsWindow;
  switch (message) {
    case WM_KEYDOWN:
    case WM_PASTE:
      if (root != nullptr) {
        EnableWindow(root->Window().m_okButton, TRUE);
        root->Window().m_modified = true;
      }
      break;
    case WM_SETFOCUS:
      // The key check keeps a mouse click from scrolling the page; only focus moved by Tab or
      // Enter does.
      if (GetFocus() == window && (IsDown(VK_RETURN) || IsDown(VK_TAB))) ScrollFocusedIntoView(*page, window);
      if (root != nullptr) FollowBalloon(*root);
      break;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}
