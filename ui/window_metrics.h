// What dialogs share: the dialog font by Windows version, conversions from dialog
// units and twips to pixels, window sizes and the one-line window calls.
#pragma once

#include "VoRarEzu/text/text.h"
#include "ui/dialog_template.h"
#include "win/win.h"
#include "zizer/os_version.h"
#include "zizer/win_security.h"

// Comctl32.dll's own version; (0, 0, 0) when it reports none.
VersionTriple GetComctl32Version();
// 8 points of "MS Shell Dlg 2" from Windows 2000 on, else of "MS Shell Dlg".
void SetDefaultDialogFont(DialogTemplate& dialogTemplate);
// The system menu's SC_CLOSE is there and neither greyed nor disabled.
bool IsSystemCloseEnabled(HWND window);

// MapDialogRect on the dialog; a field that is 0 stays 0.
RECT DialogUnitsToPixels(HWND dialog, RECT rect);
POINT DialogPointToPixels(HWND dialog, POINT point);
int DialogXToPixels(HWND dialog, int x);
int DialogYToPixels(HWND dialog, int y);
// Resizes a control (no move, no z-order change) to a size in dialog units of its
// dialog; returns the size in pixels.
SIZE ResizeInDialogUnits(HWND dialog, HWND control, int width, int height);
// By the screen's LOGPIXELSY (vertical) or LOGPIXELSX, truncating towards zero.
int TwipsToPixels(int value, bool vertical);
int PixelsToTwips(int value, bool vertical);

int GetWindowWidth(HWND window);
int GetWindowHeight(HWND window);
int GetClientWidth(HWND window);
int GetClientHeight(HWND window);

// cbSize 340, then SPI_GETNONCLIENTMETRICS.
BOOL GetNonClientMetrics(NONCLIENTMETRICSA& metrics);
BOOL QueryWorkArea(RECT& rect);
HINSTANCE GetWindowInstance(HWND window);
LONG GetWindowStyle(HWND window);
HFONT QueryWindowFont(HWND window);
// Size only: no move, no change of z-order.
BOOL SetWindowSize(HWND window, SIZE size);
BOOL MoveWindowToRect(HWND window, const RECT& rect, BOOL repaint);
BOOL MoveWindowTo(HWND window, POINT point, SIZE size, BOOL repaint);
LRESULT GetComboSelection(HWND window);
// EM_GETEVENTMASK; EM_SETEVENTMASK (the previous mask); EM_REQUESTRESIZE.
DWORD RichEdit_GetEventMask(HWND window);
DWORD RichEdit_SetEventMask(HWND window, DWORD mask);
void RichEdit_RequestResize(HWND window);
