/*
 * Replaces a button's painting and press handling with an expander toggle. WndProc tracks focus
 * and the collapsed flag, forwards a press to the partner, and repaints through Paint. Paint draws
 * the frame, then either the theme glyph or plain lines, plus a focus frame.
 */
#include "ui/expand_toggle.h"

#include <memory>

#include "ui/gdi_holders.h"
#include "ui/theme.h"

namespace {

// The theme data every expander shares, reopened for each themed paint.
std::unique_ptr<ThemeData>& ExpanderTheme() {
  // Kept for the whole run; Paint replaces it before each themed draw.
  static std::unique_ptr<ThemeData> theme(new ThemeData);
  return theme;
}

constexpr int kTreeGlyphPart = 2;
constexpr int kGlyphClosed = 1, kGlyphOpen = 2;

}  // namespace

LRESULT ExpandToggleSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      m_focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_SETCURSOR:
      SetCursor(m_cursor);
      return TRUE;
    case BM_SETSTATE:
      if (wParam) {
        m_collapsed = !m_collapsed;
        // The two focus messages set m_focused and invalidate, so the flipped glyph is redrawn
        // with a focus frame.
        SendMessageA(window, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(window), 0);
        // The partner gets this window in lParam, so it flips without sending the press back.
        if (lParam == 0 && m_partner)
          SendMessageA(m_partner, BM_SETSTATE, m_collapsed ? 1 : 0, reinterpret_cast<LPARAM>(window));
      }
      // A release (wParam 0) is swallowed too; the previous procedure sees no BM_SETSTATE.
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

void ExpandToggleSubclass::Paint(HWND window) {
  PaintDC paint(window);
  HDC dc = paint.Dc();
  RECT r{};
  GetClientRect(window, &r);
  {
    GdiObject pen(CreatePen(PS_SOLID, 1, m_glyphColor));
    SelectObjectScope selected(dc, pen.Handle());
    RoundRect(dc, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3, 3, 3);
  }
  if (AreThemesActive() && Uxtheme::IsAppThemed() && Uxtheme::IsThemeActive()) {
    std::unique_ptr<ThemeData>& theme = ExpanderTheme();
    // The old theme data is freed before the new one is opened for this window.
    theme.reset();
    theme.reset(new ThemeData(window, u"TREEVIEW"));
    if (theme->Handle())
      theme->DrawBackground(dc, kTreeGlyphPart, m_collapsed ? kGlyphClosed : kGlyphOpen, &r, nullptr);
  } else {
    MoveToEx(dc, r.left + 2, r.bottom / 2, nullptr);
    LineTo(dc, r.right - 2, r.bottom / 2);
    if (m_collapsed) {
      MoveToEx(dc, r.right / 2, r.top + 5, nullptr);
      LineTo(dc, r.right / 2, r.bottom - 5);
    }
  }
  if (m_focused) {
    // A monochrome pattern brush draws in the DC's text and background colours, so the text colour
    // is set first.
    PatternBrush brush(8, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT frame{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FrameRect(dc, &frame, brush.Brush());
  }
}
