// The arithmetic of a member page's scrolling and stretching, free of windows: what a
// WM_VSCROLL does with the bar, the scroll offset and the content height, and how wide
// a stretched control becomes.
#pragma once

// The vertical bar as GetScrollInfo reads it.
struct ScrollBarState {
  int minimum = 0;
  int maximum = 0;
  int position = 0;
};

// What one WM_VSCROLL does.
struct ScrollPlan {
  enum Kind {
    // Nothing at all.
    kNothing,
    // Scroll the window by `delta`, add it to the offset, the bar to its maximum
    // (`toMaximum`) or its minimum.
    kJump,
    // Ask the bar for `position`; the window follows by what the bar allowed.
    kMove,
  };
  Kind kind = kNothing;
  int delta = 0;
  bool toMaximum = false;
  int position = 0;
};

// Pixels a line and a page (or a wheel notch) scroll.
inline constexpr int kScrollLine = 10;
inline constexpr int kScrollPage = 20;

// The plan of a WM_VSCROLL with `code` (SB_LINEUP ...) and the 16-bit signed track
// position of SB_THUMBTRACK, over content `contentHeight` high seen through a client
// area `clientHeight` high and scrolled by `offset` (negative when scrolled down).
ScrollPlan PlanVerticalScroll(int code, int trackPosition, const ScrollBarState& bar, int contentHeight, int offset,
                              int clientHeight);

// What a stretched control leaves free right of it, for its side control.
inline constexpr int kStretchedRightMargin = 70;

// The width of a stretched control whose left edge is at `controlLeft` in a page whose
// client area ends at `pageRight`: kStretchedRightMargin short of the right edge, never
// under `minimumWidth`.
int StretchedWidth(int pageRight, int controlLeft, int currentWidth, int minimumWidth);
