// The small owner-drawn button left of a member's label that shows or hides its help
// pane. Each press (BM_SETSTATE with a non-zero wParam) flips it and, unless lParam is
// non-zero (a change of look only), sends the parent BM_SETSTATE (expanded, button).
// It paints one of its seven images through a mask, the focus cue only when the focus
// came by keyboard, and a highlighted collapsed image while the mouse is over it.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "editor/help_toggle_images.h"
#include "ui/subclass.h"

class HelpToggleSubclass : public SubclassHandler, public RefCountedBase {
 public:
  HelpToggleSubclass() = default;
  ~HelpToggleSubclass() override;
  HelpToggleSubclass(const HelpToggleSubclass&) = delete;
  HelpToggleSubclass& operator=(const HelpToggleSubclass&) = delete;

  // Loads the cursor and makes the seven bitmaps; throws CryptoPP::Exception
  // (OTHER_ERROR) when a bitmap cannot be made.
  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  bool Expanded() const { return m_expanded; }
  bool Hot() const { return m_hot; }

 private:
  void Paint(HWND window);

  bool m_expanded = false;
  bool m_focused = false;
  bool m_keyboardCue = false;
  bool m_hot = false;
  HCURSOR m_cursor = nullptr;
  HBITMAP m_bitmaps[kHelpToggleImageCount] = {};
};
