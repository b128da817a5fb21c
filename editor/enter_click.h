// A button that clicks itself when Enter is pressed while it has the focus: the dialog
// asks the focused control for its dialog code before it handles the key, and the
// handler answers that question with BM_CLICK.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "ui/subclass.h"

class EnterClickSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // WM_GETDLGCODE for a WM_KEYDOWN of VK_RETURN clicks the button; every message then
  // goes on to the previous procedure.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
