// PathLabelSubclass: the Configuration tab's path label copies its text to the clipboard
// when clicked, with a hand pointer and a "Click to copy" tooltip.
#pragma once

#include "ui/subclass.h"
#include "win/win.h"

class PathLabelSubclass : public SubclassHandler, public RefCountedBase {
 public:
  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND m_tooltip = nullptr;
};

// Puts the label's text on the clipboard as CF_TEXT, the label owning the data. Nothing
// when the clipboard cannot be opened or emptied or the block made; throws the text
// "Error setting clipboard data" (the clipboard closed, the block freed) or "Error
// closing clipboard".
void CopyLabelText(HWND label);
