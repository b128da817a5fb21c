// Colour conversions and the palette: the edge cases, every colour through RGB and
// back, python3's colorsys as the judge of HSL, and the screen queries.
#include "ui/colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace colors_test {

namespace {

using winplat::testing::FreshMachine;

TEST(Colors, EdgeCases) {
  // The braces take hue, lightness and saturation in that order, as the three checks below read
  // them; pure red comes out with hue 1, not 0.
  struct HslCase {
    const char* name;
    RgbColor rgb;
    HslColor hsl;
  } toHsl[] = {
      {"white", {1, 1, 1}, {0, 1, 0}},
      {"mid grey", {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}},
      {"pure red has hue 1", {1, 0, 0}, {1, 0.5f, 1}},
      {"black", {0, 0, 0}, {0, 0, 0}},
  };
  for (const HslCase& c : toHsl) {
    const HslColor hsl = RgbToHsl(c.rgb);
    EXPECT_FLOAT_EQ(hsl.hue, c.hsl.hue) << c.name;
    EXPECT_FLOAT_EQ(hsl.lightness, c.hsl.lightness) << c.name;
    EXPECT_FLOAT_EQ(hsl.saturation, c.hsl.saturation) << c.name;
  }
  // With zero saturation the hue is ignored and every channel equals the lightness.
  for (float hue : {0.0f, 0.3f, 0.99f}) {
    const RgbColor grey = HslToRgb({hue, 0.3f, 0});
    EXPECT_FLOAT_EQ(grey.red, 0.3f);
    EXPECT_FLOAT_EQ(grey.green, 0.3f);
    EXPECT_FLOAT_EQ(grey.blue, 0.3f);
  }
  HslColor hsl{0.2f, 0.4f, 0.6f};
  // 0.4 + 1 would be 1.4, but the lightness is held at 1; a step of −1 from there lands on 0.
  AdjustLightness(hsl, 1);
  EXPECT_FLOAT_EQ(hsl.lightness, 1);
  AdjustLightness(hsl, -1);
  EXPECT_FLOAT_EQ(hsl.lightness, 0);
  HslColor s{0.2f, 0.4f, 0.6f};
  s.Desaturate(0.5f);
  EXPECT_FLOAT_EQ(s.saturation, 0.3f);
  // With a zero share, unmixing gives white rather than a colour derived from the inputs.
  const RgbColor white = UnmixColors({0.2f, 0.3f, 0.4f}, {0.1f, 0.1f, 0.1f}, 0);
  EXPECT_EQ(white.ToColorRef(), RGB(255, 255, 255));
  const RgbColor a{0.2f, 0.6f, 1}, b{1, 0.4f, 0};
  // Mixing a into b at 0.25 and then unmixing with the same b and share recovers a to within 1e-5
  // on the channels checked.
  const RgbColor back = UnmixColors(MixColors(a, b, 0.25f), b, 0.25f);
  EXPECT_NEAR(back.red, a.red, 1e-5);
  EXPECT_NEAR(back.blue, a.blue, 1e-5);
  // Far out of range: through a signed 32-bit integer, then the low byte.
  EXPECT_EQ(RgbColor({-1, 2, 1e12f}).ToColorRef(), RGB(0x02, 0xFE, 0xFF));  // -254, 510, INT32_MAX
}

TEST(Colors, EveryColourComesBackThroughRgb) {
  // CLR_INVALID lies outside the 24-bit range, so it can mark that no colour failed. The loop
  // stops at the first colour whose round trip differs instead of walking all 16,777,216.
  COLORREF failed = CLR_INVALID;
  for (COLORREF c = 0; c < (1u << 24) && failed == CLR_INVALID; ++c)
    if (RgbColor::FromColorRef(c).ToColorRef() != c) failed = c;
  EXPECT_EQ(failed, CLR_INVALID);
}

TEST(Colors, HslAgreesWithColorsys) {
  std::vector<RgbColor> rgbs;
  std::vector<HslColor> hsls;
  std::vector<std::string> requests;
  // Red and green step by 51 (six values, 0 to 255) and blue by 17 (sixteen values), giving the
  // 576 cases counted at the end.
  for (int r = 0; r <= 255; r += 51)
    for (int g = 0; g <= 255; g += 51)
      for (int b = 0; b <= 255; b += 17) {
        rgbs.push_back(RgbColor::FromColorRef(RGB(r, g, b)));
        // The same fractions are reused as hue, lightness and saturation, so HslToRgb is judged on
        // a grid of its own inputs.
        hsls.push_back({r / 255.0f, g / 255.0f, b / 255.0f});
      }
  for (size_t i = 0; i < rgbs.size(); ++i) {
    char line[160];
    // %.9g prints enough digits for a float to read back exactly; each request holds the RGB
    // triple, then the HSL triple.
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g", rgbs[i].red, rgbs[i].green, rgbs[i].blue,
                  hsls[i].hue, hsls[i].lightness, hsls[i].saturation);
    requests.push_back(line);
  }
  int status = -1;
  // The script answers one line per request: hue, lightness and saturation, then red, green and
  // blue. Its exit status must be zero.
  const std::vector<std::string> answers = qtest::Python("colorsys_hls.py", requests, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(answers.size(), requests.size());
  int compared = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    std::istringstream in(answers[i]);
    double h, l, s, r, g, b;
    in >> h >> l >> s >> r >> g >> b;
    const HslColor ours = RgbToHsl(rgbs[i]);
    // Hue is compared around the circle, where 0 and 1 are the same hue: ours at 1 against
    // colorsys at 0 gives a gap of 1, and min(1, 0) = 0.
    const double hueGap = std::fabs(ours.hue - h);
    EXPECT_LT(std::fmin(hueGap, 1 - hueGap), 2e-5) << requests[i];
    EXPECT_NEAR(ours.lightness, l, 2e-5) << requests[i];
    EXPECT_NEAR(ours.saturation, s, 2e-5) << requests[i];
    const RgbColor rgb = HslToRgb(hsls[i]);
    EXPECT_NEAR(rgb.red, r, 2e-5) << requests[i];
    EXPECT_NEAR(rgb.green, g, 2e-5) << requests[i];
    EXPECT_NEAR(rgb.blue, b, 2e-5) << requests[i];
    ++compared;
  }
  EXPECT_EQ(compared, 6 * 6 * 16);
}

TEST(Colors, PaletteFromTheProfilesSystemColours) {
  // The fresh machine's default profile supplies the system colours the expected values rely on,
  // such as black menu text and a white window.
  FreshMachine machine;
  struct Case {
    const char* name;
    COLORREF got, expected;
  } cases[] = {
      {"SameColor", SameColor(RGB(1, 2, 3)), RGB(1, 2, 3)},
      {"CoolShade", CoolShade(RGB(255, 255, 255)), RGB(238, 238, 255)},
      {"WarmShade", WarmShade(RGB(255, 255, 255)), RGB(255, 249, 238)},
      {"MenuTextContrastColor of black text", MenuTextContrastColor(), RGB(127, 127, 127)},
      {"LightenStrongly of black", LightenStrongly(RGB(0, 0, 0)), RGB(217, 217, 217)},
      {"DarkenSlightly of white", DarkenSlightly(RGB(255, 255, 255)), RGB(204, 204, 204)},
      {"WindowBlendHalf of black on a white window", WindowBlendHalf(RGB(0, 0, 0)), RGB(127, 127, 127)},
      {"GetFaceColor", GetFaceColor(), GetSysColor(COLOR_BTNFACE)},
      {"GetMenuTextColor", GetMenuTextColor(), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  // The blended face lies between the window and the face colour, less saturated.
  const HslColor blended = HslColor::FromColorRef(BlendedFaceColor());
  const HslColor face = HslColor::FromColorRef(GetFaceColor());
  EXPECT_LE(blended.saturation, face.saturation);
  EXPECT_GE(blended.lightness, face.lightness);
}

TEST(Colors, DepthAndNearestColourOfAWindow) {
  FreshMachine machine;
  // A window made after each change of the profile, which starts the machine afresh.
  auto window = [] {
    return CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(GetColorDepth(window()), 32);
  EXPECT_EQ(GetNearestWindowColor(RGB(250, 1, 3), window()), RGB(250, 1, 3));
  machine.SetProfileValue("metrics", "bitspixel", "8");
  EXPECT_EQ(GetColorDepth(window()), 8);
  EXPECT_EQ(GetNearestWindowColor(RGB(250, 1, 3), window()), RGB(255, 0, 0));
  machine.SetProfileValue("metrics", "bitspixel", "16");
  EXPECT_EQ(GetColorDepth(window()), 16);
  // With GetWindowDC failing, the depth falls back to 8 and the nearest colour is returned
  // unchanged; the faults are cleared before the test ends.
  winplat::Faults().Add("GetWindowDC", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GetColorDepth(window()), 8) << "no DC";
  EXPECT_EQ(GetNearestWindowColor(RGB(250, 1, 3), window()), RGB(250, 1, 3));
  winplat::Faults().Clear();
}

}  // namespace

}  // namespace colors_test
