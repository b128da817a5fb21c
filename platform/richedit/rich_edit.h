// The rich edit control's state, shared with the testing readers.
#pragma once

#include "platform/richedit/rich_text.h"
#include "win/richedit.h"
#include "win/win.h"
#include "winplat/control_state.h"

namespace winplat::richedit {

struct RichEditState : ControlState {
  RichText doc;
  HFONT font = nullptr;
  size_t selStart = 0;
  size_t selEnd = 0;
  CharFormat insertion;  // the format typed or replaced text takes
  bool autoUrl = false;
  DWORD eventMask = 0;
  COLORREF background = CLR_INVALID;  // CLR_INVALID: the system's window colour
  RECT insets{};                      // of the formatting rectangle within the client area
  int firstLine = 0;
  int linkUnder = -1;  // the link the mouse is over
};

// The state of a live "RichEdit20A", else null.
RichEditState* RichEditOf(HWND window);
// The formatting rectangle in client coordinates.
RECT FormatRect(HWND window, const RichEditState& s);

LRESULT CALLBACK RichEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace winplat::richedit
