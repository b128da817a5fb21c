// Links on static controls: HyperlinkSubclass draws the control's text underlined in a
// link colour with a hand pointer and a tooltip, and a click (or Space) opens its target
// with the shell or reports STN_CLICKED to the parent. NoFocusHandler keeps a pane from
// taking the focus; HoverFontSubclass switches fonts while the pointer is over a window.
#pragma once

#include "VoRarEzu/text/text.h"
#include "ui/subclass.h"
#include "win/richedit.h"
#include "win/win.h"

class HyperlinkSubclass : public SubclassHandler, public RefCountedBase {
 public:
  HyperlinkSubclass();

  // The tooltip is made when the handler is stacked, with the text of that moment.
  void SetToolTip(const CodePageText& text);
  // What Activate opens; with alsoTooltip the tooltip shows the same text.
  void SetTarget(const CodePageText& target, bool alsoTooltip);
  // Opens the target ("open" through the shell) or, without one, sends the parent
  // WM_COMMAND (id, STN_CLICKED) with the control; the link is then visited.
  virtual void Activate(HWND window);

  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void SetDefaults();
  void SuppressToolTip();
  void Paint(HWND window);
  // Flips the hover state when the point's place (in the hot rectangle or not) differs.
  bool TrackHover(LPARAM point);

  bool m_hover = false;
  bool m_visited = false;
  COLORREF m_normalColor = 0;
  COLORREF m_hoverColor = 0;
  COLORREF m_visitedColor = 0;
  HWND m_tooltip = nullptr;
  CodePageText m_tooltipText;
  bool m_tooltipSuppressed = false;
  CodePageText m_target;
  RECT m_hot{};
  HCURSOR m_hand = nullptr;
  HCURSOR m_arrow = nullptr;
  bool m_captured = false;
  bool m_focused = false;
  bool m_tooltipCreated = false;
};

// After a window's own WM_SETCURSOR: the arrow unless the pointer is the arrow or the
// hand (over a link).
void KeepArrowOrHandCursor();

// Refuses the focus (so the window shows no caret) and keeps the arrow or hand pointer.
class NoFocusHandler : public SubclassHandler, public RefCountedBase {
 public:
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The hover font while the pointer is over the window, else the normal font; the cursor
// always.
class HoverFontSubclass : public SubclassHandler, public RefCountedBase {
 public:
  HoverFontSubclass(HFONT normalFont, HFONT hoverFont, HCURSOR cursor)
      : m_normalFont(normalFont), m_hoverFont(hoverFont), m_cursor(cursor) {}

  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HFONT m_normalFont;
  HFONT m_hoverFont;
  HCURSOR m_cursor;
};

// For EN_LINK: on the button's release over a link, opens the link's text ("open"
// through the shell); other mouse messages over a link do nothing.
void RichEdit_OpenClickedLink(const ENLINK* link);
