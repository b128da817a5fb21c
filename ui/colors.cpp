/*
 * Converts between COLORREF, RGB and HSL colours held as floats from 0 to 1, and derives shades of
 * the system colours. Each derived colour reads its inputs into RgbColor or HslColor, blends with
 * MixColors or moves lightness and saturation through Adjusted, and returns through ToColorRef, so
 * all results share ChannelByte's rounding.
 */
#include "ui/colors.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr float kSixth = 1.0f / 6.0f;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

// Through a signed 32-bit integer (out of its range: the nearest end), then the low byte.
BYTE ChannelByte(float channel) {
  // 0.5 gives 127.99, truncated to 127; 1 gives 255.49, so 255. A channel of 1.1 gives 280.99, so
  // 280, whose low byte is 24.
  const float scaled = channel * 255.0f + 0.49f;
  int32_t whole = 0;
  if (std::isnan(scaled))
    whole = 0;
  else if (scaled >= 2147483647.0f)
    whole = INT32_MAX;
  else if (scaled <= -2147483648.0f)
    whole = INT32_MIN;
  else
    whole = static_cast<int32_t>(scaled);
  return static_cast<BYTE>(static_cast<uint32_t>(whole) & 0xFF);
}

float Channel(float p, float q, float t) {
  // One step brings t into 0 to 1, which is enough for hue plus or minus one third when hue lies
  // in 0 to 1.
  if (t > 1)
    t -= 1;
  else if (t < 0)
    t += 1;
  // A piecewise ramp: t rises from p to q over the first sixth, stays at q up to one half, falls
  // back to p by two thirds, then stays at p.
  if (t < 0.5f) return t < kSixth ? p + (q - p) * t * 6 : q;
  return t < kTwoThirds ? p + (q - p) * (kTwoThirds - t) * 6 : p;
}

// f 0.5 takes 0.2 to 0.6; f -0.5 takes it to 0.1.
float Adjusted(float value, float f) { return f > 0 ? value + f * (1 - value) : value + f * value; }

HslColor HslOf(COLORREF c) { return HslColor::FromColorRef(c); }
RgbColor RgbOf(COLORREF c) { return RgbColor::FromColorRef(c); }

}  // namespace

RgbColor RgbColor::FromColorRef(COLORREF color) {
  return {GetRValue(color) / 255.0f, GetGValue(color) / 255.0f, GetBValue(color) / 255.0f};
}

COLORREF RgbColor::ToColorRef() const { return RGB(ChannelByte(red), ChannelByte(green), ChannelByte(blue)); }

HslColor HslColor::FromColorRef(COLORREF color) { return RgbToHsl(RgbColor::FromColorRef(color)); }

COLORREF HslColor::ToColorRef() const { return HslToRgb(*this).ToColorRef(); }

void HslColor::Lighten(float f) { AdjustLightness(*this, f); }
void HslColor::Darken(float f) { AdjustLightness(*this, -f); }
void HslColor::Desaturate(float f) { AdjustSaturation(*this, -f); }

HslColor RgbToHsl(const RgbColor& rgb) {
  const float r = rgb.red, g = rgb.green, b = rgb.blue;
  const float max = std::fmax(r, std::fmax(g, b));
  const float min = std::fmin(r, std::fmin(g, b));
  const float delta = max - min;
  const float sum = max + min;
  HslColor hsl;
  hsl.lightness = sum * 0.5f;
  // Greys (delta 0) keep hue and saturation 0. For pure red (1, 0, 0), lightness is 0.5 and
  // saturation 1 / 1 = 1; with bc = gc = 1, the hue is 6 / 6 = 1, which also counts as red.
  if (delta > 0 && sum > 0) {
    hsl.saturation = hsl.lightness > 0.5f ? delta / (2 - sum) : delta / sum;
    const float rc = (max - r) / delta, gc = (max - g) / delta, bc = (max - b) / delta;
    if (r == max)
      hsl.hue = (6 + bc - gc) * kSixth;
    else if (g == max)
      hsl.hue = (2 + rc - bc) * kSixth;
    else
      hsl.hue = (4 + gc - rc) * kSixth;
    // Only the red branch goes above 1, when green exceeds blue; it then wraps to a small hue.
    if (hsl.hue > 1) hsl.hue -= 1;
  }
  return hsl;
}

RgbColor HslToRgb(const HslColor& hsl) {
  const float h = hsl.hue, l = hsl.lightness, s = hsl.saturation;
  // Saturation not above 0, NaN included, gives the grey of the lightness.
  if (!(s > 0)) return {l, l, l};
  const float q = l > 0.5f ? l + s - l * s : l * (1 + s);
  const float p = 2 * l - q;
  // With l 0.5 and s 1, q is 1 and p is 0. Hue 1 then gives red 1 (t 1/3 after wrapping), green 0
  // and blue 0.
  return {Channel(p, q, h + kThird), Channel(p, q, h), Channel(p, q, h - kThird)};
}

RgbColor MixColors(const RgbColor& a, const RgbColor& b, float t) {
  return {a.red * t + b.red * (1 - t), a.green * t + b.green * (1 - t), a.blue * t + b.blue * (1 - t)};
}

RgbColor UnmixColors(const RgbColor& c, const RgbColor& b, float t) {
  // t not above 0, NaN included, has no inverse and gives white.
  if (!(t > 0)) return {1, 1, 1};
  return {(c.red - (1 - t) * b.red) / t, (c.green - (1 - t) * b.green) / t, (c.blue - (1 - t) * b.blue) / t};
}

void AdjustLightness(HslColor& hsl, float f) { hsl.lightness = Adjusted(hsl.lightness, f); }

void AdjustSaturation(HslColor& hsl, float f) { hsl.saturation = Adjusted(hsl.saturation, f); }

int GetColorDepth(HWND window) {
  HDC dc = GetWindowDC(window);
  if (dc == nullptr) return 8;
  const int depth = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(window, dc);
  return depth;
}

COLORREF GetNearestWindowColor(COLORREF color, HWND window) {
  HDC dc = GetWindowDC(window);
  if (dc == nullptr) return color;
  const COLORREF nearest = GetNearestColor(dc, color);
  ReleaseDC(window, dc);
  return nearest;
}

COLORREF GetFaceColor() { return GetSysColor(COLOR_BTNFACE); }
COLORREF GetButtonHighlightColor() { return GetSysColor(COLOR_BTNHIGHLIGHT); }
COLORREF GetButtonShadowColor() { return GetSysColor(COLOR_BTNSHADOW); }
COLORREF GetWindowTextColor() { return GetSysColor(COLOR_WINDOWTEXT); }
COLORREF GetWindowColor() { return GetSysColor(COLOR_WINDOW); }
COLORREF GetMenuTextColor() { return GetSysColor(COLOR_MENUTEXT); }

COLORREF BlendedFaceColor() {
  // 60% window colour and 40% face colour, then the saturation is cut by 66% of itself.
  HslColor hsl = RgbToHsl(MixColors(RgbOf(GetWindowColor()), RgbOf(GetFaceColor()), 0.6f));
  hsl.Desaturate(0.66f);
  return hsl.ToColorRef();
}

COLORREF FaceTintColor() {
  HslColor hsl = HslOf(GetFaceColor());
  hsl.Darken(0.15f);
  // Saturation from 0 to 1 is squeezed into 0.075 to 0.15.
  hsl.saturation = hsl.saturation * 0.075f + 0.075f;
  return hsl.ToColorRef();
}

COLORREF MenuTextContrastColor() {
  HslColor hsl = HslOf(GetMenuTextColor());
  // Lightness of exactly 0.5 is neither light nor dark and stays as it is.
  if (hsl.IsLight())
    hsl.Darken(0.5f);
  else if (hsl.IsDark())
    hsl.Lighten(0.5f);
  return hsl.ToColorRef();
}

COLORREF WindowBlendHalf(COLORREF c) { return MixColors(RgbOf(GetWindowColor()), RgbOf(c), 0.5f).ToColorRef(); }

COLORREF WindowBlendSeventy(COLORREF c) { return MixColors(RgbOf(GetWindowColor()), RgbOf(c), 0.7f).ToColorRef(); }

COLORREF PaleWindowBlend(COLORREF c) {
  HslColor hsl = HslOf(WindowBlendSeventy(c));
  // Lightness goes half way to 1 and saturation is halved.
  hsl.Lighten(0.5f);
  hsl.Desaturate(0.5f);
  return hsl.ToColorRef();
}

COLORREF LightenSlightly(COLORREF c) {
  HslColor hsl = HslOf(c);
  hsl.Lighten(0.16f);
  return hsl.ToColorRef();
}

COLORREF LightenStrongly(COLORREF c) {
  HslColor hsl = HslOf(c);
  hsl.Lighten(0.85f);
  return hsl.ToColorRef();
}

COLORREF DarkenSlightly(COLORREF c) {
  HslColor hsl = HslOf(c);
  hsl.Darken(0.2f);
  return hsl.ToColorRef();
}

COLORREF CoolShade(COLORREF c) {
  RgbColor rgb = RgbOf(c);
  rgb.red *= 0.933f;
  rgb.green *= 0.933f;
  return rgb.ToColorRef();
}

COLORREF WarmShade(COLORREF c) {
  RgbColor rgb = RgbOf(c);
  rgb.blue *= 0.933f;
  rgb.green *= 0.978f;
  return rgb.ToColorRef();
}

COLORREF SameColor(COLORREF c) { return c; }
