// A text's width on a device context and a text shortened with "..." to fit a pixel
// width: the base library's text helpers that measure, apart from the others because
// they call the window system's text extent (programs without windows do not link it).
#pragma once

#include <string>

#include "win/types.h"

// Width in pixels of the whole text on the device (GetTextExtentPoint32W, or
// GetTextExtentPoint32A for narrow text; a null pointer reads as ""); 0 when the call
// fails.
int GetTextSize(HDC device, const WString& text);
int GetTextSize(HDC device, const std::string& text);
int GetTextSize(HDC device, const char* text);
// `out` becomes the text, shortened when it is wider than `maxWidth` pixels on the
// device: the part before the last `separator` unit (not cut inside a two-unit
// character) keeps the longest prefix for which prefix + "..." + the rest stays
// narrower than `maxWidth`; "..." + the rest when no prefix fits. A text without the
// separator, or one that fits whole, is kept.
// The narrow form does the same with bytes of the ANSI code page.
void CompactTextToWidth(WString& out, HDC device, int maxWidth, const WString& text, WCHAR separator);
void CompactTextToWidth(std::string& out, HDC device, int maxWidth, const std::string& text, char separator);
