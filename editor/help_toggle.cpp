/*
 * Implements the help toggle's window procedure. Focus, mouse and press messages update four
 * flags, and WM_PAINT picks a mask bitmap and an image bitmap from those flags and combines them.
 * OnAttach must run before the first paint, because it makes the bitmaps that Paint and the
 * destructor use; the destructor frees whichever of them exist.
 */
#include "editor/help_toggle.h"

#include <cryptopp/cryptlib.h>

#include "ui/gdi_holders.h"
#include "ui/images.h"
#include "zizer/win_security.h"

namespace {

void Redraw(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

// GetKeyState sets the high bit, which makes the value negative, while the key is down.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

}  // namespace

HelpToggleSubclass::~HelpToggleSubclass() {
  for (HBITMAP& bitmap : m_bitmaps) {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
  }
}

void HelpToggleSubclass::OnAttach(HWND) {
  m_cursor = LoadCursorA(nullptr, IDC_HAND);
  if (!m_cursor) m_cursor = LoadCursorA(nullptr, IDC_ARROW);
  for (int i = 0; i < kHelpToggleImageCount; ++i) {
    m_bitmaps[i] = CreateBitmapFromBmpData(HelpToggleBmp(static_cast<HelpToggleImage>(i)).data());
    if (!m_bitmaps[i])
      throw CryptoPP::Exception(CryptoPP::Exception::OTHER_ERROR, "CreateBitmapFromByteArray call failed");
  }
}

LRESULT HelpToggleSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      m_focused = true;
      // Focus gained while Tab, Enter or Space is held counts as keyboard focus and turns the cue
      // on; focus gained by a click leaves the cue off.
      m_keyboardCue = KeyHeld(VK_TAB) || KeyHeld(VK_RETURN) || KeyHeld(VK_SPACE);
      Redraw(window);
      break;
    case WM_KILLFOCUS:
      m_focused = false;
      m_keyboardCue = false;
      Redraw(window);
      break;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_SETCURSOR:
      // The hand cursor is set only when IsNt5OrLater() holds; returning 1 stops the default
      // cursor handling either way.
      if (IsNt5OrLater()) SetCursor(m_cursor);
      return 1;
    case BM_SETSTATE:
      // A release (wParam zero) changes nothing, so one click flips the state once.
      if (wParam == 0) return 0;
      m_expanded = !m_expanded;
      // Losing and then regaining focus redraws the button and recomputes the keyboard cue from
      // the keys held now.
      SendMessageA(window, WM_KILLFOCUS, 0, 0);
      SendMessageA(window, WM_SETFOCUS, 0, 0);
      if (lParam == 0)
        SendMessageA(GetParent(window), BM_SETSTATE, m_expanded ? 1 : 0, reinterpret_cast<LPARAM>(window));
      return 0;
    case WM_MOUSEMOVE:
      // Leave tracking is requested once per entry; WM_MOUSELEAVE clears m_hot, so the next move
      // requests it again.
      if (!m_hot) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        m_hot = true;
      }
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_MOUSELEAVE:
      m_hot = false;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    default:
      break;
  }
  return CallPrevious(window, message, wParam, lParam);
}

void HelpToggleSubclass::Paint(HWND window) {
  PaintDC paint(window);
  const bool cue = m_focused && m_keyboardCue;
  HBITMAP mask, image;
  if (m_expanded) {
    mask = m_bitmaps[cue ? kExpandedCueMask : kExpandedMask];
    image = m_bitmaps[kExpandedImage];
  } else {
    mask = m_bitmaps[cue ? kCollapsedCueMask : kCollapsedMask];
    image = m_bitmaps[m_hot ? kCollapsedHotImage : kCollapsedImage];
  }
  HDC source = CreateCompatibleDC(paint.Dc());
  if (!source) return;
  {
    SelectObjectScope selected(source, mask);
    BitBlt(paint.Dc(), 0, 0, kHelpToggleImageWidth, kHelpToggleImageHeight, source, 0, 0, SRCAND);
    SelectObject(source, image);
    BitBlt(paint.Dc(), 0, 0, kHelpToggleImageWidth, kHelpToggleImageHeight, source, 0, 0, SRCPAINT);
  }
  DeleteDC(source);
}
