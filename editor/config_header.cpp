// The header over the Configuration tab's page area: title, path, description and the
// "Load Defaults" link.
#include <string>

#include "editor/config_tab.h"
#include "editor/settings_editor.h"
#include "ui/window_metrics.h"
#include "win/richedit.h"

namespace {

// Resizes `label` to the extent of `text` in `font` on the tab page's DC (no move) and
// sets the text.
void SetMeasuredText(HWND page, HWND label, HFONT font, const CodePageText& text) {
  SIZE extent = {};
  if (HDC dc = GetDC(page)) {
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, text.Data(), static_cast<int>(text.Length()), &extent);
    SelectObject(dc, old);
    ReleaseDC(page, dc);
  }
  SetWindowPos(label, nullptr, 0, 0, extent.cx, extent.cy, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowTextA(label, text.Data());
}

}  // namespace

void SettingsEditor::SetPageTitle(RootEvaluator& root, const CodePageText& text) {
  SettingsWindowState& w = root.Window();
  SetMeasuredText(w.m_tabPages[0], w.m_pageTitle, w.m_titleFont, text);
}

void SettingsEditor::SetPagePath(RootEvaluator& root, const CodePageText& text) {
  SettingsWindowState& w = root.Window();
  SetMeasuredText(w.m_tabPages[0], w.m_pathLabel, w.m_pathFont, text);
}

namespace {

// The description's extent wrapped at `width`, in the dialog font.
SIZE MeasureDescription(const SettingsWindowState& w, const CodePageText& narrow, int width) {
  RECT measured = {0, 0, width, 0};
  if (HDC dc = GetDC(w.m_description)) {
    HGDIOBJ old = SelectObject(dc, w.m_dialogFont);
    DrawTextA(dc, narrow.Data(), static_cast<int>(narrow.Length()), &measured, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(w.m_description, dc);
  }
  return SIZE{measured.right - measured.left, measured.bottom - measured.top};
}

}  // namespace

int DescriptionHeight(const SettingsWindowState& w, const WString& text, int width) {
  if (text.empty()) return 0;
  return MeasureDescription(w, CodePageText(text, GetACP()), width).cy;
}

int SettingsEditor::ShowHeaderText(RootEvaluator& root, const WString& text, int width) {
  SettingsWindowState& w = root.Window();
  if (text.empty()) {
    ShowWindow(w.m_description, SW_HIDE);
    return 0;
  }
  ShowWindow(w.m_description, SW_SHOW);
  if (w.m_currentPage == nullptr) return 0;
  const CodePageText narrow(text, GetACP());
  SetWindowTextA(w.m_description, narrow.Data());
  SendMessageA(w.m_description, EM_AUTOURLDETECT, TRUE, 0);
  const SIZE measured = MeasureDescription(w, narrow, width);
  SetWindowPos(w.m_description, nullptr, 0, 0, measured.cx + 4, measured.cy, SWP_NOMOVE | SWP_NOZORDER);
  return measured.cy;
}

void SettingsEditor::PositionLoadDefaultsLink(RootEvaluator& root) {
  SettingsWindowState& w = root.Window();
  const int x = LoadDefaultsLinkX(GetWindowWidth(w.m_loadDefaults), GetWindowWidth(w.m_navTree),
                                  GetWindowWidth(w.m_pageTitle), GetWindowWidth(w.m_tabPages[0]));
  SetWindowPos(w.m_loadDefaults, nullptr, x, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
