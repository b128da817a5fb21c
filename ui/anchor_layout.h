// AnchorLayoutSubclass: stacked on a resizable parent, it moves and stretches the
// registered children whenever the parent changes size, each child keeping fixed
// distances to the parent edges it is anchored to.
#pragma once

#include <map>

#include "ui/subclass.h"
#include "win/win.h"

// The distances a child keeps from the parent's client edges (negative: not anchored
// to that edge) and how it is redrawn after a move: -1 not at all, 0 invalidated, 1
// invalidated and erased. A record first made by looking a key up has all five -1; one
// whose four distances are negative is dropped at the next layout.
struct AnchorRect {
  int left = -1;
  int top = -1;
  int right = -1;
  int bottom = -1;
  int redraw = -1;
};

class AnchorLayoutSubclass : public SubclassHandler, public RefCountedBase {
 public:
  // The child keeps the distances of `anchors`; a later call for the same child
  // replaces its record. Redraw: -1 without setRedraw, else 1 with erase and 0 without.
  void AddWindow(HWND child, const RECT& anchors, bool setRedraw, bool erase);
  // The same by control id, looked up with GetDlgItem at each layout, so the id may be
  // registered before its control exists.
  void AddControl(int id, const RECT& anchors, bool setRedraw, bool erase);
  // Lays out once for the parent's current client size; nothing when it is unreadable.
  void Relayout(HWND parent);

  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Layout(HWND parent, int width, int height);

  std::map<HWND, AnchorRect> m_windows;
  std::map<int, AnchorRect> m_controls;
};
