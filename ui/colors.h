// Colours derived from the system colours: RGB and HSL in 32-bit floats from 0 to 1,
// blending, lightening, darkening, and a small palette.
#pragma once

#include "win/win.h"

struct RgbColor {
  float red = 0;
  float green = 0;
  float blue = 0;

  static RgbColor FromColorRef(COLORREF color);
  // Each channel x 255 + 0.49, truncated, its low 8 bits.
  COLORREF ToColorRef() const;
};

// Hue 0 and 1 are both red.
struct HslColor {
  float hue = 0;
  float lightness = 0;
  float saturation = 0;

  static HslColor FromColorRef(COLORREF color);
  COLORREF ToColorRef() const;
  void Lighten(float f);
  void Darken(float f);
  void Desaturate(float f);
  bool IsLight() const { return lightness > 0.5f; }
  bool IsDark() const { return lightness < 0.5f; }
};

HslColor RgbToHsl(const RgbColor& rgb);
RgbColor HslToRgb(const HslColor& hsl);

// a x t + b x (1 - t), channel by channel.
RgbColor MixColors(const RgbColor& a, const RgbColor& b, float t);
// The a with MixColors(a, b, t) == c; white when t is not above 0.
RgbColor UnmixColors(const RgbColor& c, const RgbColor& b, float t);
// f > 0 moves towards 1 by that share of the distance, else towards 0.
void AdjustLightness(HslColor& hsl, float f);
void AdjustSaturation(HslColor& hsl, float f);

// BITSPIXEL of the window's DC; 8 when there is no DC.
int GetColorDepth(HWND window);
// GetNearestColor on the window's DC; the colour itself when there is no DC.
COLORREF GetNearestWindowColor(COLORREF color, HWND window);

COLORREF GetFaceColor();             // COLOR_BTNFACE
COLORREF GetButtonHighlightColor();  // COLOR_BTNHIGHLIGHT
COLORREF GetButtonShadowColor();     // COLOR_BTNSHADOW
COLORREF GetWindowTextColor();       // COLOR_WINDOWTEXT
COLORREF GetWindowColor();           // COLOR_WINDOW
COLORREF GetMenuTextColor();         // COLOR_MENUTEXT

COLORREF BlendedFaceColor();
COLORREF FaceTintColor();
COLORREF MenuTextContrastColor();
COLORREF WindowBlendHalf(COLORREF c);
COLORREF WindowBlendSeventy(COLORREF c);
COLORREF PaleWindowBlend(COLORREF c);
COLORREF LightenSlightly(COLORREF c);
COLORREF LightenStrongly(COLORREF c);
COLORREF DarkenSlightly(COLORREF c);
COLORREF CoolShade(COLORREF c);
COLORREF WarmShade(COLORREF c);
COLORREF SameColor(COLORREF c);

inline constexpr COLORREF kOrangeColor = RGB(190, 90, 0);
inline constexpr COLORREF kGreenColor = RGB(0, 160, 0);
inline constexpr COLORREF kBlueColor = RGB(0, 120, 210);
inline constexpr COLORREF kDarkPurpleColor = RGB(30, 15, 30);
inline constexpr COLORREF kDeepBlueColor = RGB(30, 15, 200);
inline constexpr COLORREF kDeepRedColor = RGB(200, 15, 30);
