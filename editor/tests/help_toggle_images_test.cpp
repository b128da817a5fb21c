/*
 * Checks the seven embedded BMP images of the help toggle: three pictures (collapsed, collapsed
 * hot, expanded) and four masks, two of them with a keyboard-cue frame. The first test checks each
 * file's header, has ImageMagick identify decode it, loads it as a GDI bitmap and compares sample
 * pixels from both readers. The second reads the raw pixel bytes directly. It proves each mask is
 * the inverse of its image, and that the expanded cue mask differs from the plain mask only on a
 * dotted frame.
 */
#include "editor/help_toggle_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "ui/images.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace help_toggle_images_test {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBorder = RGB(49, 106, 197);
constexpr COLORREF kFill = RGB(232, 240, 252);
constexpr COLORREF kSign = RGB(25, 55, 120);
constexpr COLORREF kHotBorder = RGB(230, 139, 44);

// ImageMagick's reading of one pixel.
COLORREF JudgedPixel(const std::string& file, int x, int y) {
  // Builds an fx expression for pixel (x, y); each channel is scaled from 0..1 to 0..255 and
  // rounded to the nearest integer.
  const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  const std::string out = qtest::Shell("/usr/bin/identify -format '%[fx:int(255*" + p + ".r+0.5)] %[fx:int(255*" + p +
                                       ".g+0.5)] %[fx:int(255*" + p + ".b+0.5)]' " + qtest::Quote(file));
  int r = -1, g = -1, b = -1;
  std::sscanf(out.c_str(), "%d %d %d", &r, &g, &b);
  return RGB(r, g, b);
}

TEST(HelpToggleImages, SevenBmpFilesDecodeToTheirPixels) {
  winplat::testing::FreshMachine machine;
  qtest::TempDir folder("toggle");
  struct Point {
    int x, y;
    COLORREF colour;
  };
  struct Case {
    HelpToggleImage image;
    Point points[4];
  } cases[] = {
      // Background, border, fill, sign (the plus's vertical bar, then the bar of both).
      {kCollapsedImage, {{0, 0, kBlack}, {2, 5, kBorder}, {4, 4, kFill}, {8, 5, kSign}}},
      {kCollapsedHotImage, {{16, 15, kBlack}, {14, 5, kHotBorder}, {4, 4, RGB(255, 244, 214)}, {8, 11, kSign}}},
      {kExpandedImage, {{2, 2, kBlack}, {5, 14, kBorder}, {8, 5, kFill}, {11, 8, kSign}}},
      // Masks: white where the background shows, black under the symbol; the cue masks
      // add a dotted frame.
      {kCollapsedMask, {{0, 0, kWhite}, {2, 5, kBlack}, {8, 8, kBlack}, {2, 2, kWhite}}},
      {kCollapsedCueMask, {{0, 0, kBlack}, {1, 0, kWhite}, {17, 1, kBlack}, {8, 8, kBlack}}},
      {kExpandedMask, {{17, 16, kWhite}, {4, 4, kBlack}, {14, 14, kWhite}, {1, 1, kWhite}}},
      {kExpandedCueMask, {{0, 16, kBlack}, {17, 16, kWhite}, {16, 16, kBlack}, {1, 1, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.image));
    const auto& bmp = HelpToggleBmp(c.image);
    // 1006 bytes is the 54-byte header plus 17 rows of 56 bytes: 18 pixels times 3 bytes is 54,
    // padded to a multiple of four.
    ASSERT_EQ(BmpFileSize(bmp.data()), 1006u);
    EXPECT_EQ(BmpPixelOffset(bmp.data()), 54u);
    // Byte 28 is the info header's bit count; 24 means three bytes per pixel and no palette.
    EXPECT_EQ(bmp[28], 24) << "bits per pixel";
    const std::string file = folder.Write("toggle" + std::to_string(c.image) + ".bmp",
                                          std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
    EXPECT_EQ(qtest::Shell("/usr/bin/identify -format '%m %w %h' " + qtest::Quote(file)), "BMP3 18 17");

    HBITMAP bitmap = CreateBitmapFromBmpData(bmp.data());
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 18);
    EXPECT_EQ(info.bmHeight, 17);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (const Point& p : c.points) {
      EXPECT_EQ(GetPixel(dc, p.x, p.y), p.colour) << p.x << "," << p.y;
      EXPECT_EQ(JudgedPixel(file, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Every bitmap and DC made in the loop is deleted again, so no GDI object may remain live.
  EXPECT_EQ(winplat::LiveGdiObjectCount(), 0u);
}

TEST(HelpToggleImages, MasksCoverExactlyTheirSymbols) {
  // A mask is black exactly where its image is not, so SRCAND then SRCPAINT leaves the
  // background around the symbol; the hot image shares the collapsed mask.
  auto pixel = [](HelpToggleImage image, int x, int y) {
    const auto& bmp = HelpToggleBmp(image);
    // Rows are stored bottom-up, so row y sits at row 16 - y in the data; for example, (8, 5)
    // starts at 54 + 56 * 11 + 3 * 8 = 694.
    const size_t at = 54 + 56 * static_cast<size_t>(16 - y) + 3 * static_cast<size_t>(x);
    // Pixels are stored blue, green, red, hence the reversed byte order.
    return RGB(bmp[at + 2], bmp[at + 1], bmp[at]);
  };
  struct Pair {
    HelpToggleImage image, mask;
  } pairs[] = {
      {kCollapsedImage, kCollapsedMask}, {kCollapsedHotImage, kCollapsedMask}, {kExpandedImage, kExpandedMask}};
  for (const Pair& p : pairs)
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 18; ++x)
        EXPECT_EQ(pixel(p.mask, x, y), pixel(p.image, x, y) == kBlack ? kWhite : kBlack)
            << p.image << " at " << x << "," << y;
  int frame = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 18; ++x)
      if (pixel(kExpandedCueMask, x, y) != pixel(kExpandedMask, x, y)) ++frame;
  // The border of an 18 x 17 image has 2 * 18 + 2 * 17 - 4 = 66 pixels, corners counted once; a
  // dotted frame changes half of them, 33.
  EXPECT_EQ(frame, (2 * 18 + 2 * 17 - 4) / 2);
}

}  // namespace

}  // namespace help_toggle_images_test
