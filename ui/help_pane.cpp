/*
 * A subclass handler that turns a rich edit into a help pane. OnAttach configures the control: the
 * border pen, link and resize notices, colours, font, and an inset formatting rectangle. It also
 * stores the handler in GWLP_USERDATA. WndProc then handles a few messages before passing the rest
 * on: EM_SETRECT is recorded as margins, WM_SETTEXT keeps a copy of the text and recolours it, and
 * WM_NCPAINT adds a border around the client area. The pen is created on the first attach only and
 * deleted with the handler.
 */
#include "ui/help_pane.h"

#include <cstring>

#include "ui/gdi_holders.h"
#include "ui/hyperlink.h"
#include "win/richedit.h"

namespace {

constexpr int kTextInset = 8;

}  // namespace

HelpPaneSubclass::HelpPaneSubclass(HFONT font, COLORREF backgroundColor, COLORREF borderColor, COLORREF textColor)
    : m_borderColor(borderColor),
      m_backgroundColor(backgroundColor),
      m_textColor(textColor),
      m_text(GetACP()),
      m_font(font) {}

HelpPaneSubclass::~HelpPaneSubclass() {
  if (m_borderPen) DeleteObject(m_borderPen);
}

void HelpPaneSubclass::OnAttach(HWND window) {
  SubclassHandler::OnAttach(window);
  // Created once: a second attach reuses the existing pen, so the destructor has only one pen to
  // delete.
  if (!m_borderPen) m_borderPen = CreatePen(PS_SOLID, 1, m_borderColor);
  SendMessageA(window, EM_AUTOURLDETECT, TRUE, 0);
  SendMessageA(window, EM_SETEVENTMASK, 0, ENM_LINK | ENM_REQUESTRESIZE);
  SendMessageA(window, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(m_backgroundColor));
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RECT client{};
  GetClientRect(window, &client);
  // A 200 x 100 client gives (8, 8, 192, 92).
  RECT rect{client.left + kTextInset, client.top + kTextInset, client.right - kTextInset, client.bottom - kTextInset};
  // A wParam of 1 takes the branch of RecordMargins that reads the rectangle against the client
  // edges.
  SendMessageA(window, EM_SETRECT, 1, reinterpret_cast<LPARAM>(&rect));
  m_window = window;
}

// With a zero relative flag the sides are summed as given. Otherwise each side is measured from
// its client edge. For the attach rectangle above: (8 - 0) - (192 - 200) = 16 across, and likewise
// 16 down.
void HelpPaneSubclass::RecordMargins(HWND window, WPARAM relative, const RECT* rect) {
  if (!rect) return;
  if (!relative) {
    m_horizontalMargins = rect->left + rect->right;
    m_verticalMargins = rect->top + rect->bottom;
    return;
  }
  RECT client{};
  GetClientRect(window, &client);
  m_horizontalMargins = (rect->left - client.left) - (rect->right - client.right);
  m_verticalMargins = (rect->top - client.top) - (rect->bottom - client.bottom);
}

void HelpPaneSubclass::DrawBorder(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  ClientDC dc(window);
  if (!dc.Dc()) return;
  SelectObjectScope pen(dc.Dc(), m_borderPen);
  // The corners lie one pixel outside the client rectangle on every side (left - 1, top - 1, and
  // right and bottom, which are already past the last client pixel), so the frame encloses the
  // client area.
  MoveToEx(dc.Dc(), client.left - 1, client.top - 1, nullptr);
  LineTo(dc.Dc(), client.right, client.top - 1);
  LineTo(dc.Dc(), client.right, client.bottom);
  LineTo(dc.Dc(), client.left - 1, client.bottom);
  LineTo(dc.Dc(), client.left - 1, client.top - 1);
}

LRESULT HelpPaneSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Recorded before the rich edit sees the message, which is then passed on unchanged.
    case EM_SETRECT:
      RecordMargins(window, wParam, reinterpret_cast<const RECT*>(lParam));
      break;
    // Returning 0 without calling the previous procedure keeps the focus and the wheel from ever
    // reaching the rich edit.
    case WM_SETFOCUS:
    case WM_MOUSEWHEEL:
      return 0;
    case WM_SETCURSOR: {
      const LRESULT result = CallPrevious(window, message, wParam, lParam);
      // Runs after the rich edit has set its own cursor, so only a pointer other than the arrow or
      // the hand is replaced.
      KeepArrowOrHandCursor();
      return result;
    }
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // Copied before the control gets the text; a null pointer is stored as an empty text.
      m_text.AssignChars(text, text ? std::strlen(text) : 0);
      const LRESULT result = CallPrevious(window, message, wParam, lParam);
      // Selects all the new text so the colour covers every character, then sends EM_AUTOURLDETECT
      // again so links in it are detected.
      SendMessageA(window, EM_SETSEL, 0, -1);
      CHARFORMATA format{};
      format.cbSize = sizeof format;
      format.dwMask = CFM_COLOR;
      format.crTextColor = m_textColor;
      SendMessageA(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
      SendMessageA(window, EM_AUTOURLDETECT, TRUE, 0);
      return result;
    }
    case WM_NCPAINT:
      CallPrevious(window, message, wParam, lParam);
      DrawBorder(window);
      // With a nonzero wParam the whole client area is also invalidated and its background erased.
      if (wParam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}
