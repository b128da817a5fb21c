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

}  // namespace winplat::user
