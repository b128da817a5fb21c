// The anchor layout of resizable windows.
#include "ui/anchor_layout.h"

#include "ui/window_geometry.h"

namespace {

AnchorRect MakeRecord(const RECT& anchors, bool setRedraw, bool erase) {
  return AnchorRect{anchors.left, anchors.top, anchors.right, anchors.bottom, setRedraw ? (erase ? 1 : 0) : -1};
}

// The redraw value is not looked at: a record whose four distances are all negative has nothing to
// keep.
bool Unanchored(const AnchorRect& a) { return a.left < 0 && a.top < 0 && a.right < 0 && a.bottom < 0; }

// Moves one child for the parent's client size (width, height); false when the child
// is missing or its rectangle unreadable.
bool MoveChild(HWND parent, HWND child, const AnchorRect& a, int width, int height) {
  if (!child || !IsWindow(child)) return false;
  RECT r{};
  if (!GetWindowRect(child, &r)) return false;
  // The child's screen rectangle is made relative to the parent's client area, the frame the
  // distances are measured in.
  RectScreenToClient(parent, r);
  // Kept as the size on any axis anchored on one side only.
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT n = r;
  if (a.left >= 0) {
    n.left = a.left;
    if (a.right < 0) n.right = n.left + w;
  }
  if (a.top >= 0) {
    n.top = a.top;
    if (a.bottom < 0) n.bottom = n.top + h;
  }
  // With both edges anchored the child stretches. With only a right distance of 10 and a parent
  // 400 wide, an 80-wide child moves to span 310 to 390.
  if (a.right >= 0) {
    n.right = width - a.right;
    if (a.left < 0) n.left = n.right - w;
  }
  if (a.bottom >= 0) {
    n.bottom = height - a.bottom;
    if (a.top < 0) n.top = n.bottom - h;
  }
  MoveWindow(child, n.left, n.top, n.right - n.left, n.bottom - n.top, TRUE);
  if (a.redraw >= 0) InvalidateRect(child, nullptr, a.redraw > 0);
  return true;
}

// Drops the records without an anchor and moves the children of the others.
template <class Key, class ChildOf>
void LayOutMap(std::map<Key, AnchorRect>& records, HWND parent, int width, int height, ChildOf childOf) {
  for (auto it = records.begin(); it != records.end();) {
    if (Unanchored(it->second)) {
      // erase returns the next iterator, so the loop goes on without skipping a record.
      it = records.erase(it);
      continue;
    }
    // A missing child or control is skipped but its record kept, so a control created later is
    // laid out then.
    MoveChild(parent, childOf(it->first), it->second, width, height);
    ++it;
  }
}

}  // namespace

void AnchorLayoutSubclass::AddWindow(HWND child, const RECT& anchors, bool setRedraw, bool erase) {
  m_windows[child] = MakeRecord(anchors, setRedraw, erase);
}

void AnchorLayoutSubclass::AddControl(int id, const RECT& anchors, bool setRedraw, bool erase) {
  m_controls[id] = MakeRecord(anchors, setRedraw, erase);
}

void AnchorLayoutSubclass::Relayout(HWND parent) {
  RECT client{};
  if (!GetClientRect(parent, &client)) return;
  Layout(parent, client.right, client.bottom);
}

LRESULT AnchorLayoutSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The previous handler runs first; its result is returned unchanged after the layout.
  const LRESULT result = CallPrevious(window, message, wParam, lParam);
  // Minimizing is ignored so the children keep their places; LOWORD and HIWORD carry the new
  // client width and height.
  if (message == WM_SIZE && wParam != SIZE_MINIMIZED) Layout(window, LOWORD(lParam), HIWORD(lParam));
  return result;
}

void AnchorLayoutSubclass::Layout(HWND parent, int width, int height) {
  LayOutMap(m_windows, parent, width, height, [](HWND child) { return child; });
  LayOutMap(m_controls, parent, width, height, [parent](int id) { return GetDlgItem(parent, id); });
}
