// The text of a window as narrow text.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/win.h"

// Reads the window's text (WM_GETTEXTLENGTH, WM_GETTEXT) into `text`. False when
// the length cannot be read (0 with a last error) or WM_GETTEXT gives nothing;
// an empty text is cleared and true.
bool GetWindowTextString(HWND window, CodePageText& text);

// The window's text in the ANSI code page; "" when it cannot be read.
CodePageText WindowTextToCodePageText(HWND window);
