// The hyperlink handler, NoFocusHandler and HoverFontSubclass.
#include "ui/hyperlink.h"

#include <string>
#include <vector>

#include "ui/gdi_holders.h"
#include "ui/rich_edit_text.h"
#include "ui/text_measure.h"

namespace {

// COLORREF is 0x00BBGGRR, so this value is pure blue. SetDefaults gives it to the normal, hover
// and visited colours alike.
constexpr COLORREF kLinkBlue = 0xFF0000;

// The text in the ANSI code page.
CodePageText InAnsi(const CodePageText& text) {
  // A text already in the ANSI code page is returned as it is; any other is converted through
  // UTF-16.
  if (text.CodePage() == GetACP()) return text;
  return CodePageText(Utf16Text(text), GetACP());
}

// DrawTextA's format for the static control's style.
UINT FormatOfStyle(LONG style) {
  UINT format = 0;
  // Each test needs every bit of its mask. Style 0xB is simple but not noWrap (0xB & 0xC is 0x8)
  // and yields DT_NOCLIP only, while 0xF matches both. Alignment flags count only when neither
  // matches.
  const bool simple = (style & 0xB) == 0xB;
  const bool noWrap = (style & 0xC) == 0xC;
  if (simple)
    format |= DT_NOCLIP;
  else if (noWrap)
    ;
  else if (style & SS_CENTER)
    format |= DT_CENTER;
  else if (style & SS_RIGHT)
    format |= DT_RIGHT;
  // SS_CENTERIMAGE forces a single centred line whatever else is set. Otherwise only a style that
  // is neither simple nor noWrap wraps at words.
  if (style & SS_CENTERIMAGE)
    format |= DT_SINGLELINE | DT_VCENTER;
  else if (!noWrap && !simple)
    format |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  return format;
}

// Moves each side inward to the bounds independently, and only ever shrinks the rectangle.
void Clamp(RECT& r, const RECT& bounds) {
  if (r.left < bounds.left) r.left = bounds.left;
  if (r.top < bounds.top) r.top = bounds.top;
  if (r.right > bounds.right) r.right = bounds.right;
  if (r.bottom > bounds.bottom) r.bottom = bounds.bottom;
}

}  // namespace

// Both texts start empty in the ANSI code page; SetDefaults fills in everything else.
HyperlinkSubclass::HyperlinkSubclass() : m_tooltipText(GetACP()), m_target(GetACP()) { SetDefaults(); }

void HyperlinkSubclass::SetDefaults() {
  m_hover = m_visited = m_captured = m_focused = m_tooltipCreated = m_tooltipSuppressed = false;
  m_normalColor = m_hoverColor = m_visitedColor = kLinkBlue;
  m_tooltip = nullptr;
  m_hot = RECT{};
  m_hand = LoadCursorA(nullptr, IDC_HAND);
  m_arrow = LoadCursorA(nullptr, IDC_ARROW);
}

void HyperlinkSubclass::SetToolTip(const CodePageText& text) { m_tooltipText = InAnsi(text); }

void HyperlinkSubclass::SetTarget(const CodePageText& target, bool alsoTooltip) {
  m_target = InAnsi(target);
  if (alsoTooltip) m_tooltipText = m_target;
}

void HyperlinkSubclass::OnAttach(HWND window) {
  // Without SS_NOTIFY a static control lets mouse input pass through to its parent, so the hover
  // and click cases below would never run.
  SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | SS_NOTIFY);
  m_tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
  // Keeps the tooltip above other windows without moving, sizing or activating it.
  SetWindowPos(m_tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window;
  tool.uId = 0;
  // A single tool (id 0) covering the client area as it is at attach time.
  GetClientRect(window, &tool.rect);
  // The buffer is zero-filled and longer than the text, so the copy always ends in a NUL.
  std::vector<char> text(m_tooltipText.Length() + 10, '\0');
  m_tooltipText.Str().copy(text.data(), m_tooltipText.Length());
  tool.lpszText = text.data();
  SendMessageA(m_tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  m_tooltipCreated = true;
}

// After a click the tooltip stays off until the pointer leaves the hot area, because WM_MOUSEMOVE
// activates it only while this flag is clear.
void HyperlinkSubclass::SuppressToolTip() {
  m_tooltipSuppressed = true;
  SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
}

// Returns true only on a change, so callers repaint only when the pointer crosses the edge of
// m_hot, the text area measured by the last Paint.
bool HyperlinkSubclass::TrackHover(LPARAM point) {
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  const bool over = PtInRect(&m_hot, p) != FALSE;
  if (over == m_hover) return false;
  m_hover = over;
  return true;
}

LRESULT HyperlinkSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Paint draws the focus frame from m_focused, hence the repaint with erase.
      m_focused = message == WM_SETFOCUS;
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_SETCURSOR:
      // Returning TRUE keeps the default handler from resetting the cursor. The hand shows only
      // over the text, and the arrow shows if the hand failed to load.
      SetCursor(m_hover && m_hand ? m_hand : m_arrow);
      return TRUE;
    case WM_KEYDOWN:
      // Keys hide the tooltip and are not passed on; Space activates on the press.
      SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
      if (wParam == VK_SPACE) Activate(window);
      return 0;
    case WM_KEYUP:
      SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
      return 0;
    case WM_MOUSEMOVE:
      if (TrackHover(lParam)) InvalidateRect(window, nullptr, FALSE);
      if (!m_hover) {
        m_tooltipSuppressed = false;
        SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
      } else {
        // Asks for WM_MOUSELEAVE so the hover state is cleared once the pointer leaves the
        // control.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, HOVER_DEFAULT};
        TrackMouseEvent(&track);
        if (!m_tooltipSuppressed) {
          SendMessageA(m_tooltip, TTM_ACTIVATE, TRUE, 0);
          // The tooltip sees only the mouse messages relayed to it, together with the message time
          // and the cursor position in screen coordinates.
          MSG relayed{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
          GetCursorPos(&relayed.pt);
          SendMessageA(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        }
      }
      break;
    case WM_MOUSELEAVE:
      SendMessageA(m_tooltip, TTM_ACTIVATE, FALSE, 0);
      m_tooltipSuppressed = m_hover = false;
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      SuppressToolTip();
      break;
    case WM_LBUTTONDOWN:
      SuppressToolTip();
      // A press may come before any move has been seen, so hover is computed from the press point;
      // capture starts only over the text.
      if (!m_hover) TrackHover(lParam);
      if (m_hover) {
        m_captured = true;
        SetCapture(window);
      }
      return 0;
    case WM_LBUTTONUP:
      SuppressToolTip();
      // Activates only when the press began over the text and the release is still over it, since
      // moves under capture keep m_hover current.
      if (m_captured) {
        ReleaseCapture();
        m_captured = false;
        if (m_hover) Activate(window);
      }
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_DESTROY:
      // The tooltip's owner is the control's top-level window: it goes with the control.
      if (m_tooltip) DestroyWindow(m_tooltip);
      m_tooltip = nullptr;
      break;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

void HyperlinkSubclass::Paint(HWND window) {
  PaintDC paint(window);
  const HDC dc = paint.Dc();
  const bool enabled = IsWindowEnabled(window) != FALSE;
  RECT client{};
  GetClientRect(window, &client);

  const HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageA(
      GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  FillRect(dc, &client, background);

  LOGFONTA logFont{};
  GetWindowLogFont(logFont, window);
  // The window's own font, underlined only while enabled. Because the selection holder is declared
  // after the font, it ends first, so the font is deselected before it is deleted.
  logFont.lfUnderline = enabled ? TRUE : FALSE;
  GdiFont font(logFont);
  SelectObjectScope selected(dc, font.Handle());

  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const UINT format = FormatOfStyle(style);
  // Room for the text and its NUL, then cut to the count actually copied.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));

  m_hot = client;
  // DT_CALCRECT only measures. With the alignment flags removed, m_hot.right is the text's width,
  // since GetClientRect gives a left of 0.
  DrawTextA(dc, text.c_str(), -1, &m_hot, (format | DT_CALCRECT) & ~static_cast<UINT>(DT_CENTER | DT_RIGHT));
  const LONG width = m_hot.right;
  RECT textRect = client;
  // Text narrower than the client moves one pixel in from its right edge when right-aligned, or in
  // from the left edge when neither centred nor right-aligned.
  if (m_hot.right < client.right) {
    if (format & DT_RIGHT)
      textRect.right -= 1;
    else if (!(format & DT_CENTER))
      textRect.left += 1;
  }

  SetBkMode(dc, TRANSPARENT);
  if (!enabled) {
    // Disabled text is drawn twice: in the highlight colour one pixel down and right, then in the
    // shadow colour at the normal place by the DrawTextA below.
    RECT raised{textRect.left + 1, textRect.top + 1, textRect.right + 1, textRect.bottom + 1};
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextA(dc, text.c_str(), -1, &raised, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  } else {
    // Hover takes precedence over visited.
    SetTextColor(dc, m_hover ? m_hoverColor : m_visited ? m_visitedColor : m_normalColor);
  }
  DrawTextA(dc, text.c_str(), -1, &textRect, format);

  TEXTMETRICA metrics{};
  // With SS_CENTERIMAGE the hot height is cut to one line of the font, ending at the measured
  // bottom.
  if ((style & SS_CENTERIMAGE) && GetTextMetricsA(dc, &metrics)) m_hot.top = m_hot.bottom - metrics.tmHeight;
  // The hot area spans the drawn text plus a pixel. Right-aligned, it runs to the client's right
  // edge. Centred, it is width + 2 wide about the middle: in a client 100 wide, text 40 wide gives
  // left 29 and right 71.
  if (format & DT_RIGHT) {
    m_hot.left = textRect.right - width - 1;
    m_hot.right = client.right;
  } else if (format & DT_CENTER) {
    m_hot.left = (client.right - width) / 2 - 1;
    m_hot.right = m_hot.left + width + 2;
  } else {
    m_hot.left = client.left;
    m_hot.right = textRect.left + width + 1;
  }
  Clamp(m_hot, client);

  if (m_focused && enabled) {
    // A checkerboard of single dots, in the window-text colour.
    PatternBrush dots(8, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    // The pattern's clear bits take the text colour, which gives the dots this colour. The frame
    // covers the hot columns over the full client height.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const RECT frame{m_hot.left, client.top, m_hot.right, client.bottom};
    FrameRect(dc, &frame, dots.Brush());
  }
}

void HyperlinkSubclass::Activate(HWND window) {
  // An empty target falls back to notifying the parent, as a plain static control would.
  if (m_target.Length() != 0)
    ShellExecuteA(nullptr, "open", m_target.Data(), nullptr, nullptr, SW_SHOWNORMAL);
  else
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
  // Only the first activation repaints, to switch to the visited colour.
  if (!m_visited) {
    m_visited = true;
    InvalidateRect(window, nullptr, TRUE);
  }
}

void KeepArrowOrHandCursor() {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const HCURSOR current = GetCursor();
  // Compares against the shared arrow and hand handles, so any other cursor the control set
  // becomes the arrow.
  if (current != arrow && current != LoadCursorA(nullptr, IDC_HAND)) SetCursor(arrow);
}

LRESULT NoFocusHandler::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns before the previous procedure, so the control's own focus handling never runs.
  if (message == WM_SETFOCUS) return 0;
  const LRESULT result = CallPrevious(window, message, wParam, lParam);
  if (message == WM_SETCURSOR) KeepArrowOrHandCursor();
  return result;
}

void HoverFontSubclass::OnAttach(HWND window) {
  // Starts with the normal font and redraws at once.
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont), TRUE);
}

LRESULT HoverFontSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(m_cursor);
      return TRUE;
    case WM_MOUSEMOVE: {
      // Every move re-arms TME_LEAVE and sets the hover font again. The three handled messages
      // return TRUE without reaching the previous procedure.
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, HOVER_DEFAULT};
      TrackMouseEvent(&track);
      SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_hoverFont), TRUE);
      return TRUE;
    }
    case WM_MOUSELEAVE:
      SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_normalFont), TRUE);
      return TRUE;
    default:
      return CallPrevious(window, message, wParam, lParam);
  }
}

void RichEdit_OpenClickedLink(const ENLINK* link) {
  // EN_LINK arrives for every mouse message over a link; only the release of the left button is
  // acted on.
  if (!link || link->msg != WM_LBUTTONUP) return;
  CodePageText text(GetACP());
  // The link's character range is read as ANSI text; a zero return opens nothing.
  if (RichEdit_GetTextRange(link->nmhdr.hwndFrom, link->chrg.cpMin, link->chrg.cpMax, text) != 0)
    ShellExecuteA(nullptr, "open", text.Data(), nullptr, nullptr, SW_SHOWNORMAL);
}
