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
// The font's average character width: a line of horizontal scrolling.
LONG CharWidth(HFONT font);

// Scrolling of the list view and the tree view: `rows` rows of `rowHeight` pixels
// below `above` pixels (a header), `width` pixels wide; the first row shown and the
// pixels scrolled off to the left.
struct ViewExtent {
  int rows = 0;
  LONG rowHeight = 1;
  LONG above = 0;
  LONG width = 0;
};
struct ViewPosition {
  int top = 0;
  LONG x = 0;
};
// Sets the view's scroll bars: rows vertically (a page is the whole rows the client
// area holds), pixels horizontally (a page is the client area's width); each bar shown
// only while its view does not fit. `at` comes back within the ranges.
void SetViewBars(HWND window, const ViewExtent& extent, ViewPosition* at);
// The position a WM_VSCROLL or WM_HSCROLL request asks of the window's bar: lines of
// `line`, pages, the thumb's position, the ends; within the range.
int ScrollRequest(HWND window, int bar, WPARAM request, int line);

// Copies `text` into a caller's buffer of `size` bytes, cut to fit and terminated;
// the bytes copied.
int CopyText(const std::string& text, LPSTR buffer, int size);
// The text a caller passes (LPSTR_TEXTCALLBACKA and null give "").
std::string TextOf(LPCSTR text);

// Whether a key is down now (for Ctrl+Tab and Shift with arrows).
bool KeyDown(int key);

}  // namespace winplat::comctl
