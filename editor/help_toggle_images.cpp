/*
 * Builds the seven toggle bitmaps at compile time from character art. MakeBmp writes the file and
 * info headers, then maps each art character to a pixel through Pixel, which gives either the
 * character's colour or a mask value. The collapsed image and the hot collapsed image share one
 * mask, because their art marks the same non-background pixels.
 */
#include "editor/help_toggle_images.h"

namespace {

constexpr int kW = kHelpToggleImageWidth;
constexpr int kH = kHelpToggleImageHeight;
// Each 24-bit row of 18 pixels takes 54 bytes and is rounded up to a multiple of four: (54 + 3) /
// 4 * 4 = 56.
constexpr size_t kRowBytes = (kW * 3 + 3) / 4 * 4;
// 14 bytes of file header plus 40 bytes of info header; 54 + 56 * 17 = 1006, which the assertion
// ties to the declared file size.
constexpr size_t kPixelOffset = 14 + 40;
static_assert(kRowBytes == 56 && kPixelOffset + kRowBytes * kH == kHelpToggleBmpSize);

using Art = const char* const[kH];

// '.' background, 'B' border, 'F' fill, 'S' sign; 'H' and 'h' the hot border and fill.
constexpr Art kCollapsedArt = {
    "..................", "..................", "...BBBBBBBBBBB....", "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...",
    "..BFFFFFSFFFFFB...", "..BFFFFFSFFFFFB...", "..BFFFFFSFFFFFB...", "..BFFSSSSSSSFFB...", "..BFFFFFSFFFFFB...",
    "..BFFFFFSFFFFFB...", "..BFFFFFSFFFFFB...", "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...", "...BBBBBBBBBBB....",
    "..................", "..................",
};
constexpr Art kCollapsedHotArt = {
    "..................", "..................", "...HHHHHHHHHHH....", "..HhhhhhhhhhhhH...", "..HhhhhhhhhhhhH...",
    "..HhhhhhShhhhhH...", "..HhhhhhShhhhhH...", "..HhhhhhShhhhhH...", "..HhhSSSSSSShhH...", "..HhhhhhShhhhhH...",
    "..HhhhhhShhhhhH...", "..HhhhhhShhhhhH...", "..HhhhhhhhhhhhH...", "..HhhhhhhhhhhhH...", "...HHHHHHHHHHH....",
    "..................", "..................",
};
constexpr Art kExpandedArt = {
    "..................", "..................", "...BBBBBBBBBBB....", "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...",
    "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...", "..BFFSSSSSSSFFB...", "..BFFFFFFFFFFFB...",
    "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...", "..BFFFFFFFFFFFB...", "...BBBBBBBBBBB....",
    "..................", "..................",
};

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb Colour(char c) {
  switch (c) {
    case 'B':
      return {49, 106, 197};
    case 'F':
      return {232, 240, 252};
    case 'S':
      return {25, 55, 120};
    case 'H':
      return {230, 139, 44};
    case 'h':
      return {255, 244, 214};
    default:
      // Background '.' and any unknown character are black, which SRCPAINT leaves unchanged over
      // the masked background.
      return {0, 0, 0};
  }
}

enum class Form { kImage, kMask, kCueMask };

constexpr Rgb Pixel(const Art& art, Form form, int x, int y) {
  const char c = art[y][x];
  if (form == Form::kImage) return Colour(c);
  // Frame dots lie on the outermost ring of pixels where x + y is even, so the frame alternates
  // pixel by pixel: (0,0) is on, (1,0) is off.
  const bool frame = (x == 0 || x == kW - 1 || y == 0 || y == kH - 1) && (x + y) % 2 == 0;
  // Any art character other than '.' is black in a mask, so the image shows there. The cue mask
  // also blacks out the frame dots, and the image, being black on '.', leaves them black.
  if (c != '.' || (form == Form::kCueMask && frame)) return {0, 0, 0};
  return {255, 255, 255};
}

constexpr void Put32(std::array<uint8_t, kHelpToggleBmpSize>& bmp, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr std::array<uint8_t, kHelpToggleBmpSize> MakeBmp(const Art& art, Form form) {
  std::array<uint8_t, kHelpToggleBmpSize> bmp{};
  // BITMAPFILEHEADER.
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 2, kHelpToggleBmpSize);
  Put32(bmp, 10, kPixelOffset);
  // BITMAPINFOHEADER: size, width, height (bottom-up), 1 plane, 24 bits, BI_RGB, image size.
  Put32(bmp, 14, 40);
  Put32(bmp, 18, kW);
  Put32(bmp, 22, kH);
  bmp[26] = 1;
  bmp[28] = 24;
  Put32(bmp, 34, kRowBytes * kH);
  for (int y = 0; y < kH; ++y) {
    // BMP rows run bottom-up, so art row 0 goes into the last stored row.
    const size_t row = kPixelOffset + kRowBytes * static_cast<size_t>(kH - 1 - y);
    for (int x = 0; x < kW; ++x) {
      const Rgb p = Pixel(art, form, x, y);
      // Pixels are stored in the order blue, green, red.
      bmp[row + 3 * x] = p.b;
      bmp[row + 3 * x + 1] = p.g;
      bmp[row + 3 * x + 2] = p.r;
    }
  }
  return bmp;
}

constexpr std::array<uint8_t, kHelpToggleBmpSize> kImages[kHelpToggleImageCount] = {
    MakeBmp(kCollapsedArt, Form::kImage),  MakeBmp(kCollapsedHotArt, Form::kImage),
    MakeBmp(kCollapsedArt, Form::kMask),   MakeBmp(kCollapsedArt, Form::kCueMask),
    MakeBmp(kExpandedArt, Form::kImage),   MakeBmp(kExpandedArt, Form::kMask),
    MakeBmp(kExpandedArt, Form::kCueMask),
};

}  // namespace

const std::array<uint8_t, kHelpToggleBmpSize>& HelpToggleBmp(HelpToggleImage image) { return kImages[image]; }
