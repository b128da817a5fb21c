// The state the layer's controls of other areas (the common controls, the rich edit)
// keep for each of their windows, and the painting scopes they share. Layer-only.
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
