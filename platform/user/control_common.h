// What the standard controls share: their state, notifications, colours and fonts.
#pragma once

#include <memory>

#include "platform/user/window_manager.h"

namespace winplat::user {

// The control state of type T of a window, made on first use (WM_NCCREATE).
template <typename T>
T* StateOf(HWND window) {
  std::shared_ptr<Window> w = Find(window);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_shared<T>();
  return static_cast<T*>(w->control.get());
}

// WM_COMMAND (id, code) from the control to its parent.
void NotifyParent(HWND control, WORD code);
// The brush and colours the parent gives for painting the control (WM_CTLCOLOR...),
// else the system's.
HBRUSH ControlBrush(HWND control, HDC dc, UINT message);

// Selects a font into a DC for a scope.
class SelectFont {
 public:
  SelectFont(HDC dc, HFONT font) : m_dc(dc), m_old(font ? SelectObject(dc, font) : nullptr) {}
  ~SelectFont() {
    if (m_old) SelectObject(m_dc, m_old);
  }

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// A paint pass on a control: BeginPaint to EndPaint.
class Paint {
 public:
  explicit Paint(HWND window) : m_window(window) { m_dc = BeginPaint(window, &m_paint); }
  ~Paint() { EndPaint(m_window, &m_paint); }
  HDC dc() const { return m_dc; }

 private:
  HWND m_window;
  PAINTSTRUCT m_paint{};
  HDC m_dc = nullptr;
};

RECT Inset(RECT rect, LONG by);
void OffsetRectBy(RECT* rect, LONG dx, LONG dy);

}  // namespace winplat::user
