// What the common controls share beside winplat/control_state.h: focus notifications,
// notifications passed on from their own children, custom drawing, the row heights of
// the font model, the controls' class names and procedures.
#pragma once

#include <string>

#include "win/commctrl.h"
#include "win/win.h"
#include "winplat/control_state.h"
#include "winplat/draw.h"

namespace winplat::comctl {

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window's style and instance.
DWORD StyleOf(HWND window);
HINSTANCE InstanceOf(HWND window);
// A rectangle shrunk by `by` on every side.
RECT Inset(RECT rect, LONG by);

// For WM_SETFOCUS and WM_KILLFOCUS: NM_SETFOCUS or NM_KILLFOCUS, and a repaint.
void NotifyFocus(HWND control, UINT message);
// For WM_NOTIFY: a notification of the control's own child `from` goes on to the
// control's parent as it is, with the parent's answer; others get 0.
LRESULT PassNotification(HWND control, HWND from, WPARAM wParam, LPARAM lParam);
// Custom drawing: one NM_CUSTOMDRAW of `stage` (the rest of `draw` set by the
// caller), the parent's answer.
LRESULT CustomDraw(HWND control, NMCUSTOMDRAW* draw, DWORD stage);

// The cell of the font a control was given (the default entry for none).
FontCell CellOf(HFONT font);
// Row heights of the list view and the tree view, and the height of a header, by font.
LONG ListRowHeight(HFONT font);
LONG TreeRowHeight(HFONT font);
LONG HeaderHeight(HFONT font);

// Copies `text` into a caller's buffer of `size` bytes, cut to fit and terminated;
// the bytes copied.
int CopyText(const std::string& text, LPSTR buffer, int size);
// The text a caller passes (LPSTR_TEXTCALLBACKA and null give "").
std::string TextOf(LPCSTR text);

// Whether a key is down now (for Ctrl+Tab and Shift with arrows).
bool KeyDown(int key);

}  // namespace winplat::comctl
