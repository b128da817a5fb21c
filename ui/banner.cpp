/*
 * Paints a static as a banner. WndProc invalidates the whole client on each resize, since every
 * row's colour depends on the height, and handles WM_PAINT itself without the previous handler.
 * Paint fills the parent's background, draws the fill row by row blended into it at top and
 * bottom, smooths the corners, then draws the text.
 */
#include "ui/banner.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/gdi_holders.h"

namespace {

// Indents of the first rows for the rounded corners.
constexpr int kCornerIndents[] = {5, 3, 2, 1, 1};

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  SolidBrush brush(color);
  FillRect(dc, &rect, brush.Brush());
}

std::string WindowText(HWND window) {
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  // The buffer holds the terminator; the resize keeps only the characters copied.
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

LRESULT BannerSubclass::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    RECT client{};
    GetClientRect(window, &client);
    InvalidateRect(window, &client, TRUE);
  } else if (message == WM_PAINT) {
    Paint(window);
    return 0;
  }
  return CallPrevious(window, message, wParam, lParam);
}

void BannerSubclass::Paint(HWND window) {
  PaintDC paint(window);
  RECT client{};
  GetClientRect(window, &client);
  MemoryDC memory(paint.Dc(), &client);
  HDC dc = memory.Dc();
  const int height = client.bottom - client.top;

  // The parent answers WM_CTLCOLORSTATIC with the brush it paints statics with; the system face
  // brush is used when it answers none.
  auto background = reinterpret_cast<HBRUSH>(SendMessageA(
      GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
  FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));

  RgbColor fill = m_fillFromSystem ? RgbColor::FromColorRef(GetSysColor(m_fillIndex)) : m_fillColor;
  RgbColor text = m_textFromSystem ? RgbColor::FromColorRef(GetSysColor(m_textIndex)) : m_textColor;
  fill = RgbColor::FromColorRef(GetNearestColor(dc, fill.ToColorRef()));
  text = RgbColor::FromColorRef(GetNearestColor(dc, text.ToColorRef()));

  LOGFONTA logFont{};
  logFont.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  logFont.lfWeight = m_fontWeight;
  logFont.lfQuality = 6;  // CLEARTYPE_NATURAL_QUALITY
  // logFont was zeroed, so copying at most 31 bytes leaves the face name terminated.
  std::memcpy(logFont.lfFaceName, m_faceName.Data(), std::min<size_t>(m_faceName.Length(), 31));
  GdiFont font(logFont);
  SelectObjectScope selectFont(dc, font.Handle());

  const int fadeIn = static_cast<int>(height * 0.3);
  // For height 20, fadeIn is 6 and fadeOut 9. Rows 0 to 5 take the fill by y/6, starting at the
  // parent's colour; rows 6 to 8 are pure fill; rows 9 to 18 mix by (19 - y)/10, from 1 down to
  // 0.1.
  const int fadeOut = static_cast<int>(height - height * 0.5 - 1.0);
  const bool lowColor = GetDeviceCaps(dc, BITSPIXEL) < 16;
  for (int y = 0; y < height - 1; ++y) {
    const int indent = m_roundedCorners && y < 5 ? kCornerIndents[y] : 0;
    const RECT row{indent, y, client.right - indent, y + 1};
    if (lowColor) {
      FillSolid(dc, row, GetNearestColor(dc, fill.ToColorRef()));
      continue;
    }
    RgbColor color = fill;
    // The middle column still shows the background just filled, so the fades blend into the
    // parent's colour.
    const RgbColor parent = RgbColor::FromColorRef(GetPixel(dc, (client.left + client.right) / 2, y));
    if (y < fadeIn && fadeIn > 0)
      color = MixColors(color, parent, static_cast<float>(y) / static_cast<float>(fadeIn));
    else if (y >= fadeOut && fadeOut + 1 < height)
      color = MixColors(color, parent, static_cast<float>(height - y - 1) / static_cast<float>(height - fadeOut - 1));
    FillSolid(dc, row, GetNearestWindowColor(color.ToColorRef(), window));
    if (indent) {
      // The pixels just outside each end of a rounded row get half fill and half of what is there,
      // softening the corner.
      for (const int x : {indent - 1, static_cast<int>(client.right) - indent}) {
        const RgbColor present = RgbColor::FromColorRef(GetPixel(dc, x, y));
        SetPixel(dc, x, y, MixColors(color, present, 0.5f).ToColorRef());
      }
    }
  }

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text.ToColorRef());
  const std::string title = WindowText(window);
  RECT box{0, 0, client.right, client.bottom};
  DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &box, m_textFormat | DT_SINGLELINE | DT_VCENTER);
}
