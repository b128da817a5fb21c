// The splitter's drag.
#include "ui/splitter.h"

#include <cstdint>
#include <cstdlib>

#include "ui/window_geometry.h"

// A negative distance counts as its absolute value: -8 keeps the bar 8 pixels from both edges.
SplitterSubclass::SplitterSubclass(int distance) : m_minimum(std::abs(distance)), m_margin(std::abs(distance)) {}

void SplitterSubclass::OnAttach(HWND window) {
  m_splitter = window;
  m_parent = GetParent(window);
  m_westEast = LoadCursorA(nullptr, IDC_SIZEWE);
  m_northSouth = LoadCursorA(nullptr, IDC_SIZENS);
  // A diagonal hatch.
  m_hatch.emplace(4, std::initializer_list<WORD>{0x11, 0x22, 0x44, 0x88});
  RECT r{};
  GetWindowRect(window, &r);
  // m_current starts at the splitter's left edge, in the parent's client coordinates.
  RectScreenToClient(m_parent, r);
  m_current = r.left;
}

// The bar is drawn with R2_XORPEN, so a second draw at the same x restores the pixels. It is 5
// pixels wide, from x - 3 to x + 2, and spans the splitter's client height shifted down 5 pixels.
void SplitterSubclass::DrawBar(int x) {
  RECT own{};
  GetClientRect(m_splitter, &own);
  ClientDC dc(m_parent);
  SetROP2(dc.Dc(), R2_XORPEN);
  SetBkMode(dc.Dc(), TRANSPARENT);
  SelectObjectScope brush(dc.Dc(), m_hatch->Brush());
  Rectangle(dc.Dc(), x - 3, own.top + 5, x + 2, own.bottom + 5);
}

void SplitterSubclass::EndDrag(HWND window) {
  // WS_CLIPCHILDREN is put back only when the button-down removed it and it is not already back.
  if (m_clipRemoved && !(GetWindowLongA(m_parent, GWL_STYLE) & WS_CLIPCHILDREN))
    SetWindowLongA(m_parent, GWL_STYLE, GetWindowLongA(m_parent, GWL_STYLE) | WS_CLIPCHILDREN);
  m_clipRemoved = false;
  ReleaseCapture();
  m_dragging = false;
  // The last bar is erased before the splitter moves. The splitter's left edge then goes to
  // m_current - 2 at y 5, and only after that is the parent told, so it reads the final rectangle.
  DrawBar(m_current);
  SetWindowPos(window, HWND_TOP, m_current - 2, 5, 0, 0, SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOCOPYBITS);
  SendMessageA(m_parent, WM_COMMAND, MAKEWPARAM(0, kSplitterMoved), reinterpret_cast<LPARAM>(window));
}

LRESULT SplitterSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(m_westEast);
      return TRUE;
    case WM_LBUTTONDOWN: {
      const LONG style = GetWindowLongA(m_parent, GWL_STYLE);
      // Without WS_CLIPCHILDREN the parent's DC also paints over its child windows, so the XOR bar
      // shows across them during the drag.
      if (style & WS_CLIPCHILDREN) {
        SetWindowLongA(m_parent, GWL_STYLE, style & ~WS_CLIPCHILDREN);
        m_clipRemoved = true;
      }
      m_dragging = true;
      SetCapture(window);
      RECT own{};
      GetClientRect(window, &own);
      POINT edge{own.right, 0};
      MapWindowPoints(window, m_parent, &edge, 1);
      DrawBar(edge.x);
      m_current = edge.x;
      return 0;
    }
    case WM_MOUSEMOVE: {
      // A point above the splitter (a negative y) is ignored.
      if (static_cast<int32_t>(static_cast<uint32_t>(lParam)) < 0) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      MapWindowPoints(window, m_parent, &p, 1);
      // wParam must be exactly MK_LBUTTON. A move with Shift or Ctrl held, or with another button
      // down, leaves the bar where it is.
      if (wParam != MK_LBUTTON || !m_dragging) return 0;
      DrawBar(m_current);
      int x = p.x;
      // Clamp example: with both limits 8 and a parent 500 wide, x 10 becomes 8 (10 - 3 <= 8), and
      // x 496 becomes 492 (493 >= 492).
      if (x - 3 <= m_minimum) x = m_minimum;
      RECT parent{};
      GetClientRect(m_parent, &parent);
      if (x - 3 >= parent.right - m_margin) x = parent.right - m_margin;
      DrawBar(x);
      m_current = x;
      return 0;
    }
    case WM_LBUTTONUP:
      // Without a drag of its own (pressed elsewhere) there is no bar to remove and
      // nothing to move.
      if (m_dragging) EndDrag(window);
      return 0;
    default:
      return CallPrevious(window, message, wParam, lParam);
  }
}
