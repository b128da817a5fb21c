// Bitmaps, pixels, copies between DCs, the window origin and the nearest colours.
#include <gtest/gtest.h>

#include <vector>

#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace pixels_test {

namespace {

using winplat::testing::FreshMachine;

// A memory DC with a 32-bit bitmap of the screen's depth selected; released at the end.
struct Canvas {
  // Members are initialised in declaration order, so the screen DC exists before dc and bitmap are
  // made from it, and the selection uses both.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // Puts the previous bitmap back before deleting the DC and the bitmap, and releases the screen
  // DC last.
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
  }
};

TEST(GdiPixels, MemoryDcsDrawOnTheirBitmapAtLogicalCoordinates) {
  FreshMachine machine;
  // Both counts are taken before the Canvas scope, so the checks at the end can see whether
  // anything leaked.
  const size_t dcs = winplat::LiveDcCount(), objects = winplat::LiveGdiObjectCount();
  {
    Canvas c;
    ASSERT_NE(c.bitmap, nullptr);
    // The DC made here is never deleted, which is the one extra DC counted at the end.
    EXPECT_EQ(c.previous, GetCurrentObject(CreateCompatibleDC(nullptr), OBJ_BITMAP)) << "the default bitmap";
    BITMAP info{};
    // GetObjectA returns the number of bytes written, the whole BITMAP.
    ASSERT_EQ(GetObjectA(c.bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(GetObjectType(c.bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0)) << "a new bitmap is black";

    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT fill{2, 2, 5, 4};
    // The fill covers columns 2 to 4 and rows 2 to 3, with right and bottom excluded. So (4, 3) is
    // red and (5, 3) is still black.
    EXPECT_EQ(FillRect(c.dc, &fill, red), 1);
    RECT frame{10, 0, 14, 4};
    // FrameRect paints only the one-pixel border of 10..14 x 0..4, so (10, 2) and (13, 3) are red
    // and the inside (11, 1) stays black.
    EXPECT_EQ(FrameRect(c.dc, &frame, red), 1);
    DeleteObject(red);
    struct Case {
      int x, y;
      COLORREF color;
    } cases[] = {{2, 2, RGB(255, 0, 0)},  {4, 3, RGB(255, 0, 0)},  {5, 3, 0},
                 {10, 2, RGB(255, 0, 0)}, {13, 3, RGB(255, 0, 0)}, {11, 1, 0},
                 {20, 0, CLR_INVALID},    {-1, 0, CLR_INVALID}};
    for (const Case& k : cases) EXPECT_EQ(GetPixel(c.dc, k.x, k.y), k.color) << k.x << "," << k.y;

    // With the origin at (100, 50) the logical point (102, 52) is the device's (2, 2).
    POINT old{-1, -1};
    ASSERT_TRUE(SetWindowOrgEx(c.dc, 100, 50, &old));
    EXPECT_EQ(old.x, 0);
    EXPECT_EQ(GetPixel(c.dc, 102, 52), RGB(255, 0, 0));
    // Logical (119, 59) is device (19, 9), the last pixel, so the call succeeds.
    EXPECT_EQ(SetPixel(c.dc, 119, 59, RGB(1, 2, 3)), RGB(0, 0, 0));
    // Logical x 120 maps to device x 20, one past the width, so the pixel is refused with
    // CLR_INVALID.
    EXPECT_EQ(SetPixel(c.dc, 120, 59, RGB(1, 2, 3)), CLR_INVALID);
    POINT points[2] = {{102, 52}, {0, 0}};
    // Logical to device subtracts the origin: (102, 52) becomes (2, 2) and (0, 0) becomes (-100,
    // -50). DPtoLP then adds the origin back.
    ASSERT_TRUE(LPtoDP(c.dc, points, 2));
    EXPECT_EQ(points[0].x, 2);
    EXPECT_EQ(points[1].y, -50);
    ASSERT_TRUE(DPtoLP(c.dc, points, 2));
    EXPECT_EQ(points[0].y, 52);
    RECT box{};
    // The clip box is reported in logical coordinates: device 0..20 x 0..10 becomes 100..120 x
    // 50..60.
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.bottom, 60);
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    // With the origin back at 0, the colour set at logical (119, 59) is found at device (19, 9).
    EXPECT_EQ(GetPixel(c.dc, 19, 9), RGB(1, 2, 3));
  }
  EXPECT_EQ(winplat::LiveDcCount(), dcs + 1) << "the one DC the case leaked on purpose";
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objects);
}

TEST(GdiPixels, BitBltCopiesBetweenSurfacesClipped) {
  FreshMachine machine;
  Canvas from, to;
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 20, 10};
  FillRect(from.dc, &all, blue);
  SetPixel(from.dc, 0, 0, RGB(9, 9, 9));
  DeleteObject(blue);
  // The 10 x 10 copy at (15, 5) only fits 5 x 5 into the 20 x 10 target. Source (0, 0) lands at
  // (15, 5) and source (4, 4) at (19, 9); the rest is cut.
  ASSERT_TRUE(BitBlt(to.dc, 15, 5, 10, 10, from.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(to.dc, 15, 5), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(to.dc, 19, 9), RGB(0, 0, 255));
  // Pixels left of the copy keep the new bitmap's black.
  EXPECT_EQ(GetPixel(to.dc, 14, 5), RGB(0, 0, 0));
  // Within one surface, overlapping.
  ASSERT_TRUE(BitBlt(from.dc, 1, 0, 5, 1, from.dc, 0, 0, SRCCOPY));
  // The copy acts as if taken from the source before writing. (2, 0) gets the old blue of (1, 0),
  // not the 9,9,9 just written there.
  EXPECT_EQ(GetPixel(from.dc, 1, 0), RGB(9, 9, 9));
  EXPECT_EQ(GetPixel(from.dc, 2, 0), RGB(0, 0, 255));
  SetLastError(0);
  // That raster operation is refused with ERROR_INVALID_PARAMETER and copies nothing.
  EXPECT_FALSE(BitBlt(to.dc, 0, 0, 1, 1, from.dc, 0, 0, 0x00660046 /* SRCINVERT */));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HDC dead = CreateCompatibleDC(nullptr);
  DeleteDC(dead);
  EXPECT_FALSE(BitBlt(to.dc, 0, 0, 1, 1, dead, 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GdiPixels, ACopyCarriesWhatWasDrawnInItsPartToTheTargetsLog) {
  FreshMachine machine;
  Canvas from, to;
  // A Canvas bitmap keeps a log, while the default bitmap of a bare DC keeps none.
  ASSERT_NE(winplat::SurfaceLog(from.dc), nullptr);
  HDC bare = CreateCompatibleDC(nullptr);
  EXPECT_EQ(winplat::SurfaceLog(bare), nullptr) << "the default bitmap keeps none";
  DeleteDC(bare);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // inside lies within the copied part (0, 0)-(10, 5); outside lies at 16..19 x 6..9, beyond it.
  const RECT inside{1, 1, 4, 3}, outside{16, 6, 19, 9};
  FillRect(from.dc, &inside, blue);
  FillRect(from.dc, &outside, blue);
  DeleteObject(blue);
  RECT text{2, 0, 14, 8};
  SetTextColor(from.dc, RGB(0, 70, 213));
  DrawTextA(from.dc, "ab", 2, &text, DT_SINGLELINE);
  // The part (0, 0)-(10, 5) of the source goes to (5, 2): entries move by (5, 2).
  ASSERT_TRUE(BitBlt(to.dc, 5, 2, 10, 5, from.dc, 0, 0, SRCCOPY));
  const std::vector<winplat::DrawEntry> entries = winplat::SurfaceLog(to.dc)->Entries();
  ASSERT_EQ(entries.size(), 2u) << "the fill outside the copied part stays behind";
  EXPECT_EQ(entries[0].kind, winplat::DrawKind::Fill);
  // The fill's left of 1 moves by 5 to 6, and its bottom of 3 moves by 2 to 5.
  EXPECT_EQ(entries[0].rect.left, 6);
  EXPECT_EQ(entries[0].rect.bottom, 5);
  EXPECT_EQ(entries[1].kind, winplat::DrawKind::Text);
  EXPECT_EQ(entries[1].text, "ab");
  EXPECT_EQ(entries[1].color, RGB(0, 70, 213));
  EXPECT_EQ(entries[1].rect.left, 7);
  // The text's clip right of 14 moves by 5 to 19.
  EXPECT_EQ(entries[1].clip.right, 19);
  // Masks combine pixels only.
  ASSERT_TRUE(BitBlt(to.dc, 0, 0, 10, 5, from.dc, 0, 0, SRCAND));
  // The SRCAND copy adds no entries to the two already there.
  EXPECT_EQ(winplat::SurfaceLog(to.dc)->Entries().size(), 2u);
}

TEST(GdiPixels, BitmapsFromBitsAndBrushesFromRecords) {
  FreshMachine machine;
  // A 4 x 4 one-bit pattern, rows of two bytes: 0x11, 0x22, 0x44, 0x88.
  const BYTE rows[] = {0x11, 0, 0x22, 0, 0x44, 0, 0x88, 0};
  // The fields are type, width 4, height 4, 2 bytes per row, 1 plane, 1 bit per pixel, and the
  // rows.
  BITMAP pattern{0, 4, 4, 2, 1, 1, const_cast<BYTE*>(rows)};
  HBITMAP made = CreateBitmapIndirect(&pattern);
  ASSERT_NE(made, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, made);
  std::string seen;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) seen += GetPixel(dc, x, y) == RGB(255, 255, 255) ? '1' : '0';
  EXPECT_EQ(seen, "0001001001001000");
  // A one-bit DC makes one-bit bitmaps.
  HBITMAP mono = CreateCompatibleBitmap(dc, 8, 8);
  BITMAP info{};
  GetObjectA(mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteDC(dc);
  DeleteObject(mono);
  DeleteObject(made);

  const BYTE bgr[] = {1, 2, 3, 4, 5, 6, 0, 0};
  // One row of two 24-bit pixels in blue, green, red order plus 2 padding bytes. Pixel 1 is bytes
  // 4, 5, 6, read back as RGB(6, 5, 4).
  BITMAP colour{0, 2, 1, 8, 1, 24, const_cast<BYTE*>(bgr)};
  made = CreateBitmapIndirect(&colour);
  dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, made);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(6, 5, 4));
  DeleteDC(dc);
  DeleteObject(made);

  BITMAP bad[] = {
      {0, 4, 4, 2, 1, 4, nullptr}, {0, 0, 4, 2, 1, 1, nullptr}, {0, 40, 1, 2, 1, 1, const_cast<BYTE*>(rows)}};
  for (const BITMAP& b : bad) {
    SetLastError(0);
    EXPECT_EQ(CreateBitmapIndirect(&b), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }

  // The count is taken here, so only the brushes below are counted: two made, the hatched one
  // refused.
  const size_t objects = winplat::LiveGdiObjectCount();
  LOGBRUSH solid{BS_SOLID, RGB(1, 2, 3), 0}, hollow{BS_NULL, RGB(1, 2, 3), 0}, hatched{2 /* BS_HATCHED */, 0, 0};
  HBRUSH a = CreateBrushIndirect(&solid), b = CreateBrushIndirect(&hollow);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  LOGBRUSH back{};
  GetObjectA(a, sizeof back, &back);
  EXPECT_EQ(back.lbColor, RGB(1, 2, 3));
  GetObjectA(b, sizeof back, &back);
  EXPECT_EQ(back.lbStyle, static_cast<UINT>(BS_NULL));
  EXPECT_EQ(CreateBrushIndirect(&hatched), nullptr);
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objects + 2);
  DeleteObject(a);
  DeleteObject(b);
  EXPECT_EQ(winplat::LiveGdiObjectCount(), objects);
}

TEST(GdiPixels, NearestColoursFollowTheDepth) {
  FreshMachine machine;
  struct Case {
    const char* depth;
    COLORREF asked, shown;
  } cases[] = {
      {"32", RGB(250, 1, 3), RGB(250, 1, 3)},      {"16", RGB(250, 1, 3), RGB(250, 1, 3)},
      {"8", RGB(250, 1, 3), RGB(255, 0, 0)},       {"8", RGB(100, 100, 100), RGB(100, 100, 100)},
      {"8", RGB(60, 110, 160), RGB(51, 102, 153)}, {"4", RGB(200, 190, 180), RGB(192, 192, 192)},
  };
  for (const Case& c : cases) {
    // The screen depth comes from this profile value, so it is set before each GetDC.
    machine.SetProfileValue("metrics", "bitspixel", c.depth);
    HDC screen = GetDC(nullptr);
    // At 8 bits, 60,110,160 becomes 51,102,153, each part on a multiple of 51, while the grey
    // 100,100,100 stays as asked. At 4 bits, 200,190,180 becomes the grey 192,192,192.
    EXPECT_EQ(GetNearestColor(screen, c.asked), c.shown) << c.depth;
    ReleaseDC(nullptr, screen);
  }
}

}  // namespace

}  // namespace pixels_test
