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
