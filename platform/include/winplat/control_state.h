// The state the layer's controls of other areas (the common controls, the rich edit)
// keep for each of their windows, and the notifications, colours and painting scopes
// they share. Layer-only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "win/gdi.h"
#include "win/user.h"

namespace winplat {

struct ControlState {
  virtual ~ControlState() = default;
};

// The window's state, made by `make` on first use; null for a window that is not
// live. Kept until DropControlState or the machine's reset.
ControlState* ControlStateOf(HWND window, const std::function<std::unique_ptr<ControlState>()>& make);
void DropControlState(HWND window);
// DefWindowProcA for what a control leaves to it; WM_NCDESTROY drops its state first.
LRESULT DefControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_NOTIFY with `header` (the first member of a record) to the control's parent,
// filling in the sender, its id and the code; the parent's answer (a dialog's
// DWLP_MSGRESULT), 0 without a parent.
LRESULT Notify(HWND control, UINT code, NMHDR* header);
// The same with a bare NMHDR.
LRESULT Notify(HWND control, UINT code);

// The state of type T of a control window (its class makes only that type).
template <typename T>
T* StateOf(HWND window) {
  return static_cast<T*>(ControlStateOf(window, [] { return std::make_unique<T>(); }));
}

// The state of type T when `window` is a live window of the class `className`, else
// null: a reader never misreads another control's state.
template <typename T>
T* StateIf(HWND window, const char* className) {
  char name[64] = {};
  if (!GetClassNameA(window, name, sizeof name) || std::string(name) != className) return nullptr;
  return StateOf<T>(window);
}

// A colour a control keeps, or the system colour `index` where it keeps CLR_INVALID.
COLORREF ColorOr(COLORREF color, int index);
// Fills `rect` with one colour.
void FillSolid(HDC dc, const RECT& rect, COLORREF color);

// A paint pass: BeginPaint to EndPaint.
class PaintPass {
 public:
  explicit PaintPass(HWND window) : m_window(window) { m_dc = BeginPaint(window, &m_paint); }
  ~PaintPass() { EndPaint(m_window, &m_paint); }
  PaintPass(const PaintPass&) = delete;
  PaintPass& operator=(const PaintPass&) = delete;
  HDC dc() const { return m_dc; }

 private:
  HWND m_window;
  PAINTSTRUCT m_paint{};
  HDC m_dc = nullptr;
};

// A font selected into a DC for a scope (none for a null font).
class FontScope {
 public:
  FontScope(HDC dc, HFONT font) : m_dc(dc), m_old(font ? SelectObject(dc, font) : nullptr) {}
  ~FontScope() {
    if (m_old) SelectObject(m_dc, m_old);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

}  // namespace winplat
