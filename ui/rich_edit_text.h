// Rich-edit text transfer through EM_STREAMIN and EM_STREAMOUT (plain ANSI, UTF-16 or
// RTF text, with the "{\r " shorthand of RTF), text ranges and small message wrappers.
// The control is named by its window; nothing here throws except the text classes'
// allocation failures.
#pragma once

#include "VoRarEzu/text/text.h"
#include "win/richedit.h"
#include "win/win.h"

// The format argument of the setters and getters: 0 detects RTF from the text's
// start, else SF_TEXT (1) or SF_RTF (2) as given.
inline constexpr int kRichEditDetectFormat = 0;

// The cookie of RichEditStreamInCallback (EDITSTREAM.dwCookie): the direction and
// exactly one text, the source (into the control) or the target (out of it).
struct RichEditStreamCookie {
  bool intoControl = true;
  CodePageText* narrow = nullptr;
  Utf16Text* wide = nullptr;
};

// The class name (read into 16 bytes) is "RICHEDIT" in any case. False when it cannot
// be read; the last error is cleared after a successful read.
bool IsRichEditClass(HWND control);
// The class name is not "RICHEDIT" and ends in 'W' or 'w'; otherwise as above.
bool IsUnicodeRichEdit(HWND control);

// A text starting "{\r " starts "{\rtf " afterwards; any other text is left alone.
void ExpandRtfShorthand(CodePageText& text);

// The stream callback of both directions. Into the control it hands over at most `cb`
// bytes from the front of the source (whole UTF-16 units), removing them; out of the
// control it appends at most 100,000 bytes (200,000 of whole UTF-16 units) to the
// target. With no text in the cookie it reports 0 bytes and returns -1, which stops
// the transfer.
DWORD CALLBACK RichEditStreamInCallback(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb);

// Replace the whole content and scroll to the first line. Plain text goes to a
// Unicode control as UTF-16; everything else in the ANSI code page.
void SetRichEditTextW(HWND control, const Utf16Text& text, int format);
void SetRichEditText(HWND control, const CodePageText& text, int format);
// Read the whole content into the caller's text, converted to its class and code page.
void GetRichEditTextW(HWND control, Utf16Text& text, int format);
void GetRichEditText(HWND control, CodePageText& text, int format);

// The characters [first, last) into the caller's text (cleared first); the result is
// the text's length afterwards, 0 when first > last.
long RichEdit_GetTextRangeW(HWND control, long first, long last, Utf16Text& text);
long RichEdit_GetTextRange(HWND control, long first, long last, CodePageText& text);

// EM_SETTEXTMODE and EM_AUTOURLDETECT: true when the control answers 0.
bool RichEdit_SetTextMode(HWND control, int mode);
bool RichEdit_SetAutoUrlDetect(HWND control, bool detect);
// EM_LINESCROLL by `lines` vertically; EM_GETFIRSTVISIBLELINE.
LRESULT RichEdit_LineScroll(HWND control, int lines);
int RichEdit_GetFirstVisibleLine(HWND control);
// EM_SETBKGNDCOLOR with a colour, or with the system's window colour; the previous
// colour.
COLORREF RichEdit_SetBackgroundColor(HWND control, COLORREF color);
COLORREF RichEdit_SetSystemBackgroundColor(HWND control);
