// A small button drawn as an expander: a minus (open) or plus (collapsed) in a rounded
// frame, or the tree view's themed glyph with visual styles. Each press (BM_SETSTATE
// with a non-zero wParam) flips it; when it becomes collapsed its partner button is
// pressed too (a partner does not press back).
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "ui/subclass.h"

class ExpandToggleSubclass : public SubclassHandler, public RefCountedBase {
 public:
  ExpandToggleSubclass(COLORREF glyphColor, HWND partner, HCURSOR cursor, bool collapsed = false)
      : m_glyphColor(glyphColor), m_partner(partner), m_cursor(cursor), m_collapsed(collapsed) {}

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  bool Collapsed() const { return m_collapsed; }

 private:
  void Paint(HWND window);

  COLORREF m_glyphColor;
  HWND m_partner;
  HCURSOR m_cursor;
  bool m_collapsed;
  bool m_focused = false;
};
