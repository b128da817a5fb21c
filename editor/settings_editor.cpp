#include "editor/settings_editor.h"

#include "editor/error_balloons.h"
#include "editor/member_map_page.h"
#include "evaluators/evaluator.h"
#include "win/win.h"

void InstallSettingsEditor() {
  static SettingsEditor editor;
  InstallSettingsWindowOps(&editor);
  // A host (or a test) that installed pages of its own keeps them.
  static EditorPages pages;
  if (InstalledEditorPageFactory() == nullptr) InstallEditorPageFactory(&pages);
}

void SettingsEditor::SetModified(RootEvaluator& root, bool modified) {
  SettingsWindowState& w = root.Window();
  if (w.m_okButton != nullptr) EnableWindow(w.m_okButton, modified);
  w.m_modified = modified;
}

void SettingsEditor::EnableEditing(RootEvaluator& root, bool enable) {
  SettingsWindowState& w = root.Window();
  w.m_editingEnabled = enable;
  if (w.m_loadDefaults != nullptr) EnableWindow(w.m_loadDefaults, enable);
  if (w.m_okButton != nullptr) EnableWindow(w.m_okButton, w.m_modified && enable);
  if (w.m_kind == 0) {
    if (w.m_owner != nullptr) w.m_owner->EnableControls(enable);
    if (w.m_queryInput != nullptr) EnableWindow(w.m_queryInput, enable);
  } else if (w.m_entry != nullptr) {
    w.m_entry->EnableControls(enable);
  }
  if (w.m_currentPage != nullptr) w.m_currentPage->UpdateButtons();
}

void SettingsEditor::ShowBalloonTip(RootEvaluator& root, HWND control, const WString& message, const WString& title) {
  ::ShowBalloonTip(root.Window(), control, message, title);
}

bool SettingsEditor::HideBalloonTip(RootEvaluator& root) { return ::HideBalloonTip(root.Window()); }

void SettingsEditor::PositionBalloonTip(RootEvaluator& root, HWND control) {
  ::PositionBalloonTip(root.Window(), control);
}
