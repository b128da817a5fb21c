// Types of the window side that pages and dialogs keep: fonts, tree items, menus,
// icons, window procedures, points, rectangles, colours.
#pragma once

#include "win/types.h"

WINPLAT_DECLARE_HANDLE(HFONT);
WINPLAT_DECLARE_HANDLE(HTREEITEM);
WINPLAT_DECLARE_HANDLE(HMENU);
WINPLAT_DECLARE_HANDLE(HICON);

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef DWORD COLORREF;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
