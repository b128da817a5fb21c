// The question before a member-map page is set to its default values ("Load
// Defaults"): the modal "Confirm Default Set" dialog with a question icon, OK and
// Cancel and, when the page has sub-pages, a check box that resets every descendant
// page too. Ticking the box grows the dialog by a bold warning; clearing it shrinks it
// back.
#pragma once

#include <cstdint>
#include <exception>

#include "ui/dialog.h"
#include "win/win.h"

class MemberMapEvaluator;

class ConfirmDefaultsDialog : public Dialog {
 public:
  static constexpr int kCheckBoxId = 1000;

  // Owned by the page window, its controls in the page's font; the check box only
  // with `hasSubPages`.
  ConfirmDefaultsDialog(HWND pageWindow, HFONT pageFont, bool hasSubPages);

  // 1 OK, 2 Cancel, -1 when the dialog cannot be made. Throws CryptoPP::OS_Error
  // "Error creating messagebox content." (operation "CreateWindow") when one of its
  // windows cannot be made; the dialog is gone by then.
  INT_PTR Run();
  // The box was ticked when the dialog ended with OK; false after any other end, so
  // a box ticked in a cancelled dialog never reaches a later one.
  bool ResetDescendants() const { return m_resetDescendants; }
  // Pixels the warning adds: its line count times the height of "A" in the page font,
  // and 5. Set when the dialog opens.
  int32_t WarningHeight() const { return m_confirmWarningHeight; }

  // 236 x 62 dialog units with the check box, 236 x 52 without.
  void PrepareTemplate() override;
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog(HWND window);
  void OnCheckBox(HWND window, HWND box);

  HFONT m_pageFont;
  bool m_hasSubPages;
  HWND m_confirmWarning = nullptr;
  int32_t m_confirmWarningHeight = 0;
  // The box's state while the dialog is open.
  bool m_boxTicked = false;
  bool m_resetDescendants = false;
  std::exception_ptr m_initError;
};

// The page's "Load Defaults": MessageBeep(MB_ICONQUESTION), then the dialog over the
// page. On OK the evaluator's RefreshControls resets and shows the defaults, in mode 3
// (descendant pages too) when the box was ticked, else in mode 2, and the settings
// window is marked modified. Returns the dialog's result.
INT_PTR ConfirmSetDefaults(MemberMapEvaluator& evaluator, HWND pageWindow, HFONT pageFont);
