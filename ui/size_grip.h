// SizeGripSubclass: paints the triangle of dots in the lower-right corner of a
// resizable window.
#pragma once

#include "ui/subclass.h"
#include "win/win.h"

class SizeGripSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // WM_PAINT only; everything else goes on.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
