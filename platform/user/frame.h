// The frame of a window: where its border, caption, close box, scroll bars and
// client area lie, in window coordinates.
#pragma once

#include "platform/user/window_manager.h"

namespace winplat::user {

struct FrameLayout {
  RECT window{};
  int border = 0;
  bool thickFrame = false;
  bool hasCaption = false;
  RECT caption{};
  bool hasCloseBox = false;
  RECT closeBox{};
  RECT edge{};  // inside the border and caption; a client edge lies along it
  int edgeWidth = 0;
  bool hasVScroll = false;
  RECT vscroll{};
  bool hasHScroll = false;
  RECT hscroll{};
  RECT client{};
};

FrameLayout LayOutFrame(const Window& window);

// One scroll bar of the frame (window coordinates): its arrows, the track between them
// and the thumb on it (none when the bar cannot scroll or the track is too short).
struct BarLayout {
  bool shown = false;
  bool vertical = true;
  bool enabled = false;  // its page does not show the whole range
  bool hasThumb = false;
  RECT bar{};
  RECT back{};   // the up or left arrow
  RECT forth{};  // the down or right arrow
  RECT track{};
  RECT thumb{};
};

BarLayout LayOutBar(const Window& window, int bar);
BarPart PartAt(const BarLayout& layout, POINT windowPoint);
// Draws the window's scroll bars (and the corner between them) on a window DC.
void DrawScrollBars(const std::shared_ptr<Window>& window, HDC dc);
// Draws them again now, unless the frame is to be drawn anyway.
void RedrawScrollBars(const std::shared_ptr<Window>& window);
// A press on a scroll bar (HTVSCROLL, HTHSCROLL) at a screen point: an arrow or the
// track sends its scroll code; the bar takes the mouse until the release. True for a
// scroll bar's hit code.
bool StartScrollTrack(HWND window, int hit, POINT screen);
// A mouse message taken from the queue while a press on a scroll bar lasts: true when
// the press used it up (the window never sees it).
bool ContinueScrollTrack(const MSG& message);
// The system menu lets the window close (SC_CLOSE there, neither greyed nor disabled).
bool IsCloseAllowed(const Window& window);
// The sizes a window may take when nothing answers WM_GETMINMAXINFO.
void DefaultMinMax(const Window& window, MINMAXINFO* info);

// Sizing by a drag: a press on a sizing hit code (HTLEFT .. HTBOTTOMRIGHT) of a
// top-level window starts it under capture; true when it did.
bool StartSizing(HWND window, int hit, POINT screen);
// For WM_MOUSEMOVE and WM_LBUTTONUP (client coordinates in lParam) during the drag:
// the window takes the size the pointer gives it within its tracking sizes; the
// release or a lost capture ends the drag. False when no drag is on.
bool ContinueSizing(HWND window, UINT message, LPARAM lParam);

}  // namespace winplat::user
