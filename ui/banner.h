// A static painted as a banner: a fill colour that fades in from the parent's
// background over the top 30% of the height and out again from the middle to the
// bottom row, rounded upper corners, the window text centred vertically. Flat, without
// fades or smoothed corners, below 16 bits per pixel.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/text/text.h"
#include "ui/colors.h"
#include "ui/subclass.h"

class BannerSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // The creator fills the members before stacking the handler.
  BannerSubclass() : m_faceName(CP_ACP) {}

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  CodePageText m_faceName;  // at most 31 characters are used
  int m_fontWeight = FW_NORMAL;
  UINT m_textFormat = 0;  // DrawTextA flags besides DT_SINGLELINE | DT_VCENTER
  RgbColor m_fillColor;
  bool m_fillFromSystem = false;
  int m_fillIndex = 0;
  RgbColor m_textColor;
  bool m_textFromSystem = false;
  int m_textIndex = 0;
  bool m_roundedCorners = true;

 private:
  void Paint(HWND window);
};
