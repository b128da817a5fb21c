// The editor's window operations of a RootEvaluator. A host calls
// InstallSettingsEditor once before it creates a settings window.
#pragma once

#include <cstdint>

#include "evaluators/root_evaluator.h"

class SettingsEditor : public SettingsWindowOps {
 public:
  HWND CreateDialog(RootEvaluator& root, HWND parent) override;
  void SetModified(RootEvaluator& root, bool modified) override;
  void EnableEditing(RootEvaluator& root, bool enable) override;
  bool LoadWindowSize(RootEvaluator& root, const CodePageText& name, int32_t& width, int32_t& height) override;
  bool SaveWindowSize(RootEvaluator& root, const CodePageText& name, int32_t width, int32_t height) override;

  void ShowBalloonTip(RootEvaluator& root, HWND control, const WString& message, const WString& title) override;
  bool HideBalloonTip(RootEvaluator& root) override;
  void PositionBalloonTip(RootEvaluator& root, HWND control) override;

  HTREEITEM AddNavigationItem(RootEvaluator& root, HTREEITEM parent, const CodePageText& label,
                              Evaluator* evaluator) override;
  void SetPageTitle(RootEvaluator& root, const CodePageText& text) override;
  void SetPagePath(RootEvaluator& root, const CodePageText& text) override;
  int ShowHeaderText(RootEvaluator& root, const WString& text, int width) override;
  void PositionLoadDefaultsLink(RootEvaluator& root) override;
};

// Installs the editor's operations and, unless pages are installed, its pages for the
// process (idempotent).
void InstallSettingsEditor();
