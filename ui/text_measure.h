// The font of a window and text measured with it.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/win.h"

// The window's font (WM_GETFONT), else its parent's, else DEFAULT_GUI_FONT.
HFONT GetWindowFont(HWND window);
// The LOGFONTA of GetWindowFont; false when it cannot be read.
bool GetWindowLogFont(LOGFONTA& font, HWND window);

// The extent of all units of the text in the font on the window's DC; (0, 0) when the
// DC or the measure fails.
SIZE GetTextExtentW(const Utf16Text& text, HWND window, HFONT font);
// Resizes the window, without moving it, to the extent of its own text in the font
// plus 2 pixels of width. False when the text or its extent cannot be read.
bool SizeWindowToText(HWND window, HFONT font);
