// A read-only rich edit shown as a help pane: a one-pixel border in a colour of its
// own, its background and text colours and font, links detected and reported to the
// owner (EN_LINK, opened with RichEdit_OpenClickedLink), the text inset by 8 pixels.
// The pane never takes the focus, keeps the arrow pointer except over links and does
// not scroll with the wheel.
#pragma once

#include "VoRarEzu/containers/ref_counted.h"
#include "VoRarEzu/text/text.h"
#include "ui/subclass.h"

class HelpPaneSubclass : public SubclassHandler, public RefCountedBase {
 public:
  HelpPaneSubclass(HFONT font, COLORREF backgroundColor, COLORREF borderColor, COLORREF textColor);
  ~HelpPaneSubclass() override;
  HelpPaneSubclass(const HelpPaneSubclass&) = delete;
  HelpPaneSubclass& operator=(const HelpPaneSubclass&) = delete;

  // Makes the border pen, turns on link detection with the EN_LINK and
  // EN_REQUESTRESIZE notices, sets the colours and font, keeps the handler in the
  // pane's GWLP_USERDATA and insets the formatting rectangle by 8 pixels a side.
  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The formatting rectangle's insets, both sides together, as last set with
  // EM_SETRECT: 16 and 16 after attaching.
  int HorizontalMargins() const { return m_horizontalMargins; }
  int VerticalMargins() const { return m_verticalMargins; }
  // The text last set with WM_SETTEXT, in the ANSI code page.
  const CodePageText& Text() const { return m_text; }
  HWND Window() const { return m_window; }

  // The height of the pane's content as it last asked for it (EN_REQUESTRESIZE); 0
  // until the owner records it.
  int RequestedHeight() const { return m_requestedHeight; }
  void SetRequestedHeight(int height) { m_requestedHeight = height; }
  // Whether the pane is shown expanded under its row; starts cleared.
  bool Expanded() const { return m_expanded; }
  void SetExpanded(bool expanded) { m_expanded = expanded; }

 private:
  void RecordMargins(HWND window, WPARAM relative, const RECT* rect);
  void DrawBorder(HWND window);

  COLORREF m_borderColor;
  COLORREF m_backgroundColor;
  COLORREF m_textColor;
  HPEN m_borderPen = nullptr;
  int m_horizontalMargins = 0;
  int m_verticalMargins = 0;
  int m_requestedHeight = 0;
  bool m_expanded = false;
  CodePageText m_text;
  HWND m_window = nullptr;
  HFONT m_font;
};
