// The framework's message box: a modal dialog with an optional system icon, the message
// in a read-only rich edit (plain or RTF text) and a row of buttons, sized to its text
// within the work area. It takes the MB_ flags of the system's message box.
#pragma once

#include <vector>

#include "VoRarEzu/critical_section.h"
#include "VoRarEzu/text/text.h"
#include "ui/dialog.h"
#include "ui/dialog_items.h"
#include "win/win.h"

class MessageBoxDialog : public Dialog {
 public:
  // The control ids of the icon and the text.
  static constexpr WORD kIconId = 254;
  static constexpr WORD kTextId = 255;

  MessageBoxDialog();

  // Icon, beep, buttons, default button, cancel rule and window styles from MB_ flags;
  // once per box (the buttons are appended).
  void SetStyle(UINT flags);
  void SetText(const Utf16Text& text) { m_text.SetTitle(text); }
  // Set: the text pane gets the text as given, in UTF-16 and plain, so characters
  // outside the ANSI code page stay. Clear (the default): the pane's window text is
  // read back in the ANSI code page and streamed, RTF when it starts as RTF.
  void SetUtf16Text(bool utf16) { m_utf16Text = utf16; }

  void PrepareTemplate() override { BuildItems(); }
  void PrepareModelessTemplate() override { BuildItems(); }
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr DWORD kNoBeep = 0xFFFFFFFE;

  void BuildItems();
  bool HasIcon() const { return m_icon.IsTitleOrdinal(); }
  // Lays the box out for its text; the result of WM_INITDIALOG.
  INT_PTR Layout(HWND window);
  // The width the caption needs: its text in the caption font and the caption buttons.
  int CaptionWidth(HWND window);
  // The height the text asks for at its current width.
  LONG RequestedHeight();

  StaticItem m_icon;
  RichEditItem m_text;
  std::vector<ButtonItem> m_buttons;
  WORD m_defaultId = 0;
  bool m_cancelAllowed = true;
  bool m_utf16Text = false;
  DWORD m_beep = kNoBeep;
  RECT m_requested{};
  CriticalSection m_requestLock;
};

// Runs the box for the parent; the id of the button that ended it, or -1 when it could
// not be created. The first box of a run whose rich-edit library cannot be loaded
// throws the loader's error instead.
int ShowMessageBox(HWND parent, const Utf16Text& text, const Utf16Text& caption, UINT flags);
