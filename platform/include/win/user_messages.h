// user32: sending messages to windows.
#pragma once

#include "win/types.h"

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E

// The window procedure's answer; 0 with 1400 for a window that does not exist.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
