/*
 * Gathers thin helpers over Windows calls for dialogs and windows. The dialog font is chosen by
 * Windows version, and rectangles and points are converted from dialog units to pixels through
 * MapDialogRect. Twips are converted to pixels and back by the screen's DPI, which is read afresh
 * on every call. Most other functions pass a single message or call through unchanged, so their
 * results and failures are those of Windows.
 */
#include "ui/window_metrics.h"

namespace {

// The cbSize that GetNonClientMetrics writes, fixed here rather than taken from sizeof.
constexpr UINT kNonClientMetricsSize = 340;

int ScreenDpi(bool vertical) {
  // A screen DC is taken and released on every conversion.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// Zeroed on failure, so the width and height functions then report 0.
RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT ClientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

}  // namespace

VersionTriple GetComctl32Version() { return OsVersion::GetDllVersion(Utf16Text(u"Comctl32.dll")); }

void SetDefaultDialogFont(DialogTemplate& dialogTemplate) {
  dialogTemplate.SetFont(8, Utf16Text(IsNt5OrLater() ? u"MS Shell Dlg 2" : u"MS Shell Dlg"));
}

bool IsSystemCloseEnabled(HWND window) {
  const UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
  // GetMenuState gives 0xFFFFFFFF when SC_CLOSE is not in the menu, and that case counts as not
  // enabled.
  return state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

RECT DialogUnitsToPixels(HWND dialog, RECT rect) {
  RECT mapped = rect;
  MapDialogRect(dialog, &mapped);
  // Each field that was 0 on input is forced to 0, whatever MapDialogRect produced for it.
  return {rect.left ? mapped.left : 0, rect.top ? mapped.top : 0, rect.right ? mapped.right : 0,
          rect.bottom ? mapped.bottom : 0};
}

POINT DialogPointToPixels(HWND dialog, POINT point) {
  // The point travels as the left and top of a rectangle whose right and bottom are 0.
  const RECT mapped = DialogUnitsToPixels(dialog, {point.x, point.y, 0, 0});
  return {mapped.left, mapped.top};
}

int DialogXToPixels(HWND dialog, int x) { return DialogPointToPixels(dialog, {x, 0}).x; }

int DialogYToPixels(HWND dialog, int y) { return DialogPointToPixels(dialog, {0, y}).y; }

// At 96 DPI, 1440 twips give 96 pixels and 720 give 48; the product is taken before dividing, so
// small values truncate to 0.
int TwipsToPixels(int value, bool vertical) { return value * ScreenDpi(vertical) / 1440; }

int PixelsToTwips(int value, bool vertical) {
  const int dpi = ScreenDpi(vertical);
  // A DPI of 0 gives 0 instead of dividing by zero.
  return dpi ? value * 1440 / dpi : 0;
}

int GetWindowWidth(HWND window) {
  const RECT r = WindowRect(window);
  return r.right - r.left;
}

int GetWindowHeight(HWND window) {
  const RECT r = WindowRect(window);
  return r.bottom - r.top;
}

int GetClientWidth(HWND window) {
  const RECT r = ClientRect(window);
  return r.right - r.left;
}

int GetClientHeight(HWND window) {
  const RECT r = ClientRect(window);
  return r.bottom - r.top;
}

BOOL GetNonClientMetrics(NONCLIENTMETRICSA& metrics) {
  metrics.cbSize = kNonClientMetricsSize;
  return SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0);
}

BOOL QueryWorkArea(RECT& rect) { return SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0); }

HINSTANCE GetWindowInstance(HWND window) {
  return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
}

LONG GetWindowStyle(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

HFONT QueryWindowFont(HWND window) { return reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)); }

BOOL SetWindowSize(HWND window, SIZE size) {
  return SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOMOVE);
}

SIZE ResizeInDialogUnits(HWND dialog, HWND control, int width, int height) {
  // A width or height of 0 stays 0 pixels, as DialogUnitsToPixels keeps zero fields.
  const POINT pixels = DialogPointToPixels(dialog, POINT{width, height});
  const SIZE size{pixels.x, pixels.y};
  // The result of SetWindowSize is not checked: the computed size is returned either way.
  SetWindowSize(control, size);
  return size;
}

BOOL MoveWindowToRect(HWND window, const RECT& rect, BOOL repaint) {
  return MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL MoveWindowTo(HWND window, POINT point, SIZE size, BOOL repaint) {
  return MoveWindow(window, point.x, point.y, size.cx, size.cy, repaint);
}

LRESULT GetComboSelection(HWND window) { return SendMessageA(window, CB_GETCURSEL, 0, 0); }

DWORD RichEdit_GetEventMask(HWND window) { return static_cast<DWORD>(SendMessageA(window, EM_GETEVENTMASK, 0, 0)); }

DWORD RichEdit_SetEventMask(HWND window, DWORD mask) {
  // Returns the previous mask that the control reports.
  return static_cast<DWORD>(SendMessageA(window, EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}

void RichEdit_RequestResize(HWND window) { SendMessageA(window, EM_REQUESTRESIZE, 0, 0); }
