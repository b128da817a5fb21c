// The seven images of a help toggle: complete 24-bit BMP files of 18 x 17 pixels
// (1,006 bytes each, rows of 56 bytes, bottom row first), drawn here. A toggle paints a
// mask with SRCAND and then its image with SRCPAINT: mask pixels are white where the
// button's background shows and black under the symbol; image pixels are black where
// the background shows. The keyboard-cue masks add a dotted black frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int kHelpToggleImageWidth = 18;
inline constexpr int kHelpToggleImageHeight = 17;
inline constexpr size_t kHelpToggleBmpSize = 1006;

enum HelpToggleImage : int {
  kCollapsedImage = 0,
  kCollapsedHotImage = 1,
  kCollapsedMask = 2,
  kCollapsedCueMask = 3,
  kExpandedImage = 4,
  kExpandedMask = 5,
  kExpandedCueMask = 6,
  kHelpToggleImageCount = 7,
};

// The BMP file of one image; kept for the program's life.
const std::array<uint8_t, kHelpToggleBmpSize>& HelpToggleBmp(HelpToggleImage image);
