// SizeGripSubclass: paints the triangle of dots in the lower-right corner of a
// resizable window.
#pragma once

#include "ui/subclass.h"
#include "win/win.h"

// The reach of a resizable dialog's grip corner, in pixels from its lower-right edges.
inline constexpr int kGripCornerReach = 20;

// WM_NCHITTEST of a resizable dialog: inside the grip corner HTBOTTOMRIGHT goes to
// DWLP_MSGRESULT and the answer is TRUE; elsewhere FALSE (the default hit test).
INT_PTR AnswerGripCorner(HWND dialog, LPARAM point);

class SizeGripSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // WM_PAINT only; everything else goes on.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
