/*
 * Tests the image helpers against the platform and against ImageMagick: shared system icons and
 * the sizes reported for them, the two header fields read from a BMP file's first bytes, and
 * bitmaps built from BMP files that convert writes at several bit depths, whose pixels must match
 * what convert itself reports. The last test also requires that no GDI object is left alive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image_judge.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "ui/images.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace images_test {

namespace {

using winplat::testing::FreshMachine;

TEST(Images, SharedIconsAndTheirSizes) {
  FreshMachine machine;
  struct Case {
    LPCSTR name;
    int cx, cy;
    LONG width, height;
  } cases[] = {
      {IDI_HAND, 0, 0, 32, 32},
      {IDI_ASTERISK, 16, 16, 16, 16},
      {IDI_EXCLAMATION, 32, 32, 32, 32},
  };
  for (const Case& c : cases) {
    // A requested size of 0 x 0 gives the 32 x 32 default.
    HICON icon = LoadSharedIcon(nullptr, c.name, c.cx, c.cy);
    ASSERT_NE(icon, nullptr);
    const SIZE size = GetIconSize(icon);
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
  }
  // The same arguments give the same handle, so the icon is shared rather than loaded anew.
  EXPECT_EQ(LoadSharedIcon(nullptr, IDI_HAND, 0, 0), LoadSharedIcon(nullptr, IDI_HAND, 0, 0));
  const SIZE none = GetIconSize(nullptr);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 0);
  // A handle value that was never loaded gives a zero size, the same as null.
  const SIZE bad = GetIconSize(reinterpret_cast<HICON>(0x7777));
  EXPECT_EQ(bad.cx, 0);
  EXPECT_EQ(bad.cy, 0);
}

TEST(Images, BmpFileHeaderFields) {
  // "BM", size 0x00012346, reserved, offset 0x436.
  const std::vector<uint8_t> bmp = {'B', 'M', 0x46, 0x23, 0x01, 0x00, 0, 0, 0, 0, 0x36, 0x04, 0, 0};
  // The size bytes are little-endian: 46 23 01 00 read as 0x00012346.
  EXPECT_EQ(BmpFileSize(bmp.data()), 0x12346u);
  EXPECT_EQ(BmpPixelOffset(bmp.data()), 0x436u);
  std::vector<uint8_t> other = bmp;
  // With the signature's second byte changed, both fields read 0.
  other[1] = 'A';
  EXPECT_EQ(BmpFileSize(other.data()), 0u);
  EXPECT_EQ(BmpPixelOffset(other.data()), 0u);
  EXPECT_EQ(BmpFileSize(nullptr), 0u);
  EXPECT_EQ(BmpPixelOffset(nullptr), 0u);
}

TEST(Images, BitmapsFromBmpFilesShowWhatImageMagickReads) {
  FreshMachine machine;
  qtest::TempDir folder("bmp");
  struct Case {
    const char* name;
    const char* source;  // convert's arguments before the output
    int bits;            // of the file ImageMagick writes
    bool made;
  } cases[] = {
      {"one", "-size 13x7 xc:white -fill black -draw 'line 0,6 12,0' -draw 'point 1,1' -type bilevel", 1, true},
      {"four", "-seed 35 -size 13x7 plasma:red-blue -colors 12", 4, true},
      {"eight", "-seed 35 -size 13x7 plasma:green-yellow -colors 200 -compress none", 8, true},
      {"rgb", "-seed 35 -size 13x7 plasma: -type truecolor", 24, true},
      {"sixteen", "-size 13x7 xc:red -define bmp:subtype=RGB555", 16, false},
      {"alpha", "-size 13x7 xc:red -alpha set -channel A -evaluate set 50% -define bmp3:alpha=true", 32, false},
  };
  for (const Case& c : cases) {
    const std::string file = folder.File(std::string(c.name) + ".bmp");
    qtest::Shell("/usr/bin/convert " + std::string(c.source) + " BMP3:" + qtest::Quote(file));
    // At an odd address, as a BMP image inside a larger block may be.
    const std::string bytes = " " + qtest::ReadFile(file);
    const void* bmp = bytes.data() + 1;
    // Byte 28 is the low byte of the bit count: 14 bytes of file header, then 14 into the info
    // header.
    ASSERT_EQ(static_cast<uint8_t>(bytes[1 + 28]), c.bits) << c.name << ": the file ImageMagick wrote";
    EXPECT_EQ(BmpFileSize(bmp), bytes.size() - 1) << c.name;
    HBITMAP bitmap = CreateBitmapFromBmpData(bmp);
    // The 16-bit and 32-bit files are expected to give no bitmap at all.
    if (!c.made) {
      EXPECT_EQ(bitmap, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(bitmap, nullptr) << c.name;
    int width = 0, height = 0;
    const std::vector<COLORREF> expected = ConvertPixels(file, &width, &height);
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, width) << c.name;
    EXPECT_EQ(info.bmHeight, height) << c.name;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (GetPixel(dc, x, y) != expected[static_cast<size_t>(y * width + x)] && wrong++ < 3)
          ADD_FAILURE() << c.name << " at " << x << "," << y;
    EXPECT_EQ(wrong, 0) << c.name;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  const std::string notBmp = "XM" + std::string(60, '\0');
  EXPECT_EQ(CreateBitmapFromBmpData(notBmp.data()), nullptr);
  EXPECT_EQ(BmpFileSize(notBmp.data()), 0u);
  // Counted after every bitmap and DC has been deleted.
  EXPECT_EQ(winplat::LiveGdiObjectCount(), 0u) << "the palettes are deleted";
}

}  // namespace

}  // namespace images_test
