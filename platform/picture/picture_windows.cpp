/*
 * Chooses which windows a picture shows and in what order. PictureWindows gives the window
 * followed by the visible windows it owns, PictureArea the screen rectangle around them, and
 * VisibleChildren each window's visible children. Both lists run from the bottom of the z-order
 * up, and the drawing and the checks both walk windows through these, so they see the same
 * stacking.
 */
#include "platform/picture/picture_windows.h"

#include <algorithm>

namespace winplat::picture {

namespace {

bool OwnedBy(HWND window, HWND owner) {
  // Follows the whole owner chain, so a window owned by an owned window also counts.
  for (HWND o = GetWindow(window, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (o == owner) return true;
  return false;
}

}  // namespace

std::vector<HWND> PictureWindows(HWND window) {
  std::vector<HWND> windows{window};
  // A child window is pictured alone; only a top-level window brings the windows it owns.
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) return windows;
  std::vector<HWND> owned;
  // The walk runs from the top of the z-order down, so the list is added in reverse.
  for (HWND w = GetWindow(window, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != window && IsWindowVisible(w) && OwnedBy(w, window)) owned.push_back(w);
  windows.insert(windows.end(), owned.rbegin(), owned.rend());
  return windows;
}

RECT PictureArea(const std::vector<HWND>& windows) {
  // With no window whose rect can be read, the area stays all zero.
  RECT area{};
  bool first = true;
  for (HWND w : windows) {
    RECT r{};
    if (!GetWindowRect(w, &r)) continue;
    if (first) {
      area = r;
      first = false;
      continue;
    }
    area.left = std::min(area.left, r.left);
    area.top = std::min(area.top, r.top);
    area.right = std::max(area.right, r.right);
    area.bottom = std::max(area.bottom, r.bottom);
  }
  return area;
}

std::vector<HWND> VisibleChildren(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) children.push_back(child);
  std::reverse(children.begin(), children.end());
  return children;
}

}  // namespace winplat::picture
