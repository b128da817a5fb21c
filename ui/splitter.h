// SplitterSubclass: a thin child window becomes a vertical bar that the user drags
// sideways. During the drag a hatched XOR bar on the parent shows where it goes; at the
// end the splitter moves there and the parent gets WM_COMMAND with
// MAKEWPARAM(0, kSplitterMoved) and the splitter, and reads the new position from the
// splitter's window rectangle.
#pragma once

#include <optional>

#include "ui/gdi_holders.h"
#include "ui/subclass.h"
#include "win/win.h"

inline constexpr WORD kSplitterMoved = 0x5A4;

class SplitterSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // The bar stays |distance| pixels from the parent's left edge and from its right edge.
  explicit SplitterSubclass(int distance);

  void OnAttach(HWND window) override;
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The bar at x on the parent; drawn twice at the same x, it is gone again.
  void DrawBar(int x);
  void EndDrag(HWND window);

  HWND m_splitter = nullptr;
  HWND m_parent = nullptr;
  int m_minimum;
  int m_margin;
  int m_current = 0;
  bool m_dragging = false;
  bool m_clipRemoved = false;
  HCURSOR m_westEast = nullptr;
  HCURSOR m_northSouth = nullptr;
  std::optional<PatternBrush> m_hatch;  // brush and bitmap, deleted with the handler
};
