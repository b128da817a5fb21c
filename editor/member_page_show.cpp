/*
 * Shows a member page and keeps its commands, control area and scroll range. ShowEditor lays the
 * page out, sets the range, and shows the help panes and embedded pages before the page window
 * itself.
 */
#include "editor/member_map_page.h"
#include "evaluators/root_evaluator.h"
#include "win/win.h"

void MemberMapPage::ShowEditor() {
  const EvaluatorEditorState& state = m_section.EditorState();
  LayoutPage();
  UpdateScrollRange();
  RootEvaluator* root = SettingsWindow();
  if (root != nullptr) {
    InvalidateRect(root->Window().m_description, nullptr, FALSE);
    // An embedded page shows inside its parent, under the parent's header.
    if (state.m_nested == 0) {
      root->SetPageTitle(state.m_displayName);
      root->SetPagePath(state.m_pathText);
    }
  }
  m_section.UpdateButtons();
  if (root != nullptr) root->PositionLoadDefaultsLink();
  ShowHelpPanes();
  // Embedded pages are shown after this page's panes, and the page window appears last.
  for (Evaluator* embedded : m_embeddedPages) embedded->ShowEditor();
  ShowWindow(PageWindow(), SW_SHOW);
}

bool MemberMapPage::OnCommand(HWND page, WPARAM wParam, HWND control) {
  // The all-help link goes to the section's ToggleAllHelp; other commands go to OnMemberCommand.
  if (control != nullptr && control == m_allHelpLink) {
    m_section.ToggleAllHelp();
    return false;
  }
  return OnMemberCommand(page, wParam, control);
}

void MemberMapPage::GetControlRect(RECT& rect) {
  RECT client{};
  GetClientRect(PageWindow(), &client);
  // The height is the content height, not the client's; an embedded page's OnSize caps its own
  // height with this value.
  rect = RECT{client.left, client.top, client.right, m_contentHeight};
}

void MemberMapPage::UpdateScrollRange() {
  HWND page = PageWindow();
  RECT client{};
  GetClientRect(page, &client);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_PAGE | SIF_RANGE;
  info.nMin = 0;
  // Content of 300 gives a range of 0 to 320. A client 400 high then shows it all, so any scroll
  // offset is undone.
  info.nMax = m_contentHeight + 20;
  info.nPage = static_cast<UINT>(client.bottom - client.top);
  SetScrollInfo(page, SB_VERT, &info, TRUE);
  // The content fits: back to the top.
  if (static_cast<int>(info.nPage) >= info.nMax && m_scrollOffset != 0) {
    ScrollWindowEx(page, 0, -m_scrollOffset, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
    m_scrollOffset = 0;
  }
}
