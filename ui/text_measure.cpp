// GetWindowFont, GetWindowLogFont, GetTextExtentW and SizeWindowToText.
#include "ui/text_measure.h"

#include <string>

#include "zizer/window/window_text.h"

namespace {

// The extent of `count` units measured by `measure` on the window's DC with the font
// selected; false when the DC cannot be had or the measure fails.
template <class Measure>
bool MeasureOnWindow(HWND window, HFONT font, SIZE& size, Measure measure) {
  HDC dc = GetDC(window);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font);
  const bool measured = measure(dc, size);
  if (old) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return measured;
}

}  // namespace

HFONT GetWindowFont(HWND window) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (font) return font;
  if (HWND parent = GetParent(window)) font = reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0));
  if (font) return font;
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool GetWindowLogFont(LOGFONTA& font, HWND window) {
  return GetObjectA(GetWindowFont(window), sizeof(font), &font) != 0;
}

SIZE GetTextExtentW(const Utf16Text& text, HWND window, HFONT font) {
  SIZE size{};
  const bool measured = MeasureOnWindow(window, font, size, [&](HDC dc, SIZE& out) {
    return GetTextExtentPoint32W(dc, text.Data(), static_cast<int>(text.Length()), &out) != FALSE;
  });
  return measured ? size : SIZE{};
}

bool SizeWindowToText(HWND window, HFONT font) {
  CodePageText text(GetACP());
  if (!GetWindowTextString(window, text)) return false;
  SIZE size{};
  // Every byte of the text: a double-byte character is two bytes wide.
  const bool measured = MeasureOnWindow(window, font, size, [&](HDC dc, SIZE& out) {
    return GetTextExtentPoint32A(dc, text.Data(), static_cast<int>(text.Length()), &out) != FALSE;
  });
  if (!measured) return false;
  return SetWindowPos(window, nullptr, 0, 0, size.cx + 2, size.cy, SWP_NOZORDER | SWP_NOMOVE) != FALSE;
}
