// A static painted as an etched separator: on the parent's static background, a
// shadow line with a highlight line beside it along the longer side, the highlight
// also closing the shadow line's far end.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "ui/subclass.h"

class EtchedLineSubclass : public SubclassHandler, public RefCountedBase {
 public:
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};
