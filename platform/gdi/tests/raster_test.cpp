// Raster drawing, pixel by pixel: fills and frames, lines, rectangles, pattern brushes,
// the XOR mix, mask copies, opaque text rectangles and clip regions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace raster_test {

namespace {

using winplat::testing::FreshMachine;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A memory DC on a 24 x 16 bitmap painted white; released at the end.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  // 32 bits per pixel and no initial bits; the constructor paints every pixel white before any
  // case draws.
  HBITMAP bitmap = CreateBitmap(24, 16, 1, 32, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  Canvas() {
    RECT all{0, 0, 24, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Reads all 24 x 16 pixels row by row, so two calls can be compared to see whether anything
  // changed.
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) all.push_back(GetPixel(dc, x, y));
    return all;
  }
};

// A one-bit pattern brush from rows of 16-bit words.
HBRUSH PatternBrush(int side, const std::vector<BYTE>& rows) {
  std::vector<BYTE> words;
  // Each row byte is followed by a zero byte, so every row fills a 16-bit word and the pixels come
  // from the first byte.
  for (BYTE row : rows) words.insert(words.end(), {row, 0});
  HBITMAP bitmap = CreateBitmap(side, side, 1, 1, words.data());
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);  // the brush keeps its own copy
  return brush;
}

struct Selected {
  HDC dc;
  HGDIOBJ object;
  HGDIOBJ previous;
  // Selects the object on construction. The destructor restores the previous object first, so the
  // object is no longer selected when it is deleted.
  Selected(HDC d, HGDIOBJ o) : dc(d), object(o), previous(SelectObject(d, o)) {}
  ~Selected() {
    SelectObject(dc, previous);
    DeleteObject(object);
  }
};

struct Pixel {
  int x, y;
  COLORREF color;
};

struct Case {
  const char* what;
  std::function<void(HDC)> draw;
  std::vector<Pixel> expected;
};

// The advance of a text in a DC's default font.
LONG Advance(const char* text) {
  // A throwaway Canvas gives a DC with the default font; the advance is its width.
  Canvas canvas;
  SIZE size{};
  GetTextExtentPoint32A(canvas.dc, text, static_cast<int>(std::string(text).size()), &size);
  return size.cx;
}

TEST(GdiRaster, PixelTable) {
  FreshMachine machine;
  // These advances place the expected pixels of the text cases, since character boxes are laid out
  // by advance.
  const LONG a = Advance("a"), blank = Advance(" "), b = Advance("b");
  const Case cases[] = {
      {"fill, right and bottom edges excluded",
       [](HDC dc) {
         HBRUSH red = CreateSolidBrush(kRed);
         RECT r{2, 2, 6, 5};
         FillRect(dc, &r, red);
         DeleteObject(red);
       },
       {{2, 2, kRed}, {5, 4, kRed}, {6, 4, kWhite}, {5, 5, kWhite}, {1, 2, kWhite}}},
      {"frame",
       [](HDC dc) {
         HBRUSH blue = CreateSolidBrush(kBlue);
         RECT r{0, 0, 5, 5};
         FrameRect(dc, &r, blue);
         DeleteObject(blue);
       },
       {{0, 0, kBlue}, {4, 4, kBlue}, {4, 0, kBlue}, {0, 3, kBlue}, {2, 2, kWhite}, {5, 5, kWhite}}},
      {"lines end before their last point and move the position",
       [](HDC dc) {
         Selected pen(dc, CreatePen(PS_SOLID, 1, kRed));
         MoveToEx(dc, 1, 1, nullptr);
         // Each LineTo leaves out its end point and moves the position there. The next line starts
         // at (6, 1), so that pixel is red, while (6, 5) at the last end stays white.
         LineTo(dc, 6, 1);
         LineTo(dc, 6, 5);
         MoveToEx(dc, 10, 0, nullptr);
         // The diagonal from (10, 0) paints (12, 2) and (13, 3) but not its end (14, 4).
         LineTo(dc, 14, 4);
       },
       {{1, 1, kRed},
        {5, 1, kRed},
        {6, 1, kRed},
        {6, 4, kRed},
        {6, 5, kWhite},
        {0, 1, kWhite},
        {12, 2, kRed},
        {13, 3, kRed},
        {14, 4, kWhite},
        {11, 2, kWhite}}},
      {"rectangle: outline by the pen, inside by the brush",
       [](HDC dc) {
         Selected pen(dc, CreatePen(PS_SOLID, 1, kRed));
         Selected brush(dc, CreateSolidBrush(kBlue));
         Rectangle(dc, 4, 4, 0, 0);  // corners in any order
       },
       {{0, 0, kRed}, {3, 3, kRed}, {3, 0, kRed}, {1, 1, kBlue}, {2, 2, kBlue}, {4, 4, kWhite}}},
      {"rectangle with the null pen: one pixel smaller, no outline",
       [](HDC dc) {
         // The stock pen is not put back, but each case gets its own Canvas and DC.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Selected brush(dc, CreateSolidBrush(kBlue));
         Rectangle(dc, 0, 0, 4, 4);
       },
       {{0, 0, kBlue}, {2, 2, kBlue}, {3, 3, kWhite}, {3, 0, kWhite}}},
      {"rounded rectangle: corners cut, sides straight",
       [](HDC dc) {
         Selected pen(dc, CreatePen(PS_SOLID, 1, kRed));
         Selected brush(dc, CreateSolidBrush(kBlue));
         RoundRect(dc, 0, 0, 12, 12, 6, 6);
       },
       {{0, 0, kWhite},
        {11, 11, kWhite},
        {6, 0, kRed},
        {0, 6, kRed},
        {11, 6, kRed},
        {6, 11, kRed},
        {6, 6, kBlue},
        {1, 1, kRed}}},
      {"4 x 4 pattern, rows 0x11 0x22 0x44 0x88, repeating from the surface's corner",
       [](HDC dc) {
         // The brush repeats every 4 pixels from the surface's corner, not from the rectangle:
         // pixel (x, y) takes bit x mod 4 of row y mod 4. (3, 1) reads bit 3 of 0x22 (0010), which
         // is clear, so blue. (4, 4) reads bit 0 of 0x11 (0001), also clear, so blue.
         HBRUSH hatch = PatternBrush(4, {0x11, 0x22, 0x44, 0x88});
         SetTextColor(dc, kBlue);  // clear bits
         SetBkColor(dc, kYellow);  // set bits
         RECT r{1, 1, 9, 9};
         FillRect(dc, &r, hatch);
         DeleteObject(hatch);
       },
       {{3, 1, kBlue},
        {2, 1, kYellow},
        {1, 2, kYellow},
        {3, 4, kYellow},
        {7, 4, kYellow},
        {6, 5, kYellow},
        {4, 7, kYellow},
        {4, 4, kBlue},
        {8, 8, kBlue},
        {0, 3, kWhite},
        {9, 8, kWhite}}},
      {"8 x 8 pattern, rows 0xAA 0x55, framed: a dotted frame",
       [](HDC dc) {
         // Set bits take the background colour, white by default, and clear bits the text colour.
         // So (0, 0), bit 0 of 0xAA set, stays white, and (1, 0) turns red; the inside (4, 3) is
         // not drawn.
         HBRUSH dots = PatternBrush(8, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
         SetTextColor(dc, kRed);
         RECT r{0, 0, 10, 6};
         FrameRect(dc, &r, dots);
         DeleteObject(dots);
       },
       {{0, 0, kWhite}, {1, 0, kRed}, {0, 1, kRed}, {9, 1, kWhite}, {9, 2, kRed}, {4, 3, kWhite}}},
      {"opaque text rectangle with its extents reversed",
       [](HDC dc) {
         SetBkColor(dc, kYellow);
         // The reversed extents are put in order to 2..10 x 2..8, so (9, 7) is the last painted
         // pixel.
         RECT r{10, 8, 2, 2};
         ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
       },
       {{2, 2, kYellow}, {9, 7, kYellow}, {10, 7, kWhite}, {9, 8, kWhite}, {1, 2, kWhite}}},
      {"text: a box per character's advance with a gap, blanks empty, transparent",
       [](HDC dc) {
         SetBkMode(dc, TRANSPARENT);
         SetTextColor(dc, kBlue);
         // Boxes run 13 rows from y 1. Each character's box stops two pixels short of its advance,
         // so a - 1 is left white. The blank draws nothing, and b starts at a + blank.
         ExtTextOutA(dc, 0, 1, 0, nullptr, "a b", 3, nullptr);
       },
       {{0, 1, kBlue},
        {a - 2, 13, kBlue},
        {a - 1, 1, kWhite},
        {0, 0, kWhite},
        {0, 14, kWhite},
        {a + 1, 5, kWhite},
        {a + blank, 5, kBlue},
        {a + blank + b - 2, 5, kBlue},
        {a + blank + b - 1, 5, kWhite}}},
      {"opaque text fills its cells' gaps and blanks; ETO_CLIPPED keeps it in the rectangle",
       [](HDC dc) {
         SetBkColor(dc, kYellow);
         SetTextColor(dc, kBlue);
         RECT clip{0, 0, 8, 16};
         // The background mode is still the default opaque, so the gap at a - 1 turns yellow.
         // ETO_CLIPPED stops the drawing at x 8.
         ExtTextOutA(dc, 0, 0, ETO_CLIPPED, &clip, "ab", 2, nullptr);
       },
       {{0, 0, kBlue}, {a - 1, 0, kYellow}, {a + 1, 0, kBlue}, {8, 0, kWhite}}},
      {"clip region minus a rectangle: everything drawn stays outside the hole",
       [](HDC dc) {
         HRGN hole = CreateRectRgn(2, 2, 6, 6);
         // Removing an inner hole from the whole surface leaves a region that is not a single
         // rectangle, hence COMPLEXREGION.
         EXPECT_EQ(ExtSelectClipRgn(dc, hole, RGN_DIFF), COMPLEXREGION);
         DeleteObject(hole);
         HBRUSH red = CreateSolidBrush(kRed);
         RECT all{0, 0, 8, 8};
         FillRect(dc, &all, red);
         DeleteObject(red);
         Selected pen(dc, CreatePen(PS_SOLID, 1, kBlue));
         MoveToEx(dc, 0, 3, nullptr);
         LineTo(dc, 8, 3);
         // (4, 4) lies in the hole, so this pixel is not set.
         SetPixel(dc, 4, 4, kBlue);
         RECT box{};
         EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
         // The clip box is the bounding box of the region, still reaching the surface's right edge
         // at 24.
         EXPECT_EQ(box.right, 24);
         // A null region with RGN_COPY gives the whole surface back.
         EXPECT_EQ(ExtSelectClipRgn(dc, nullptr, RGN_COPY), SIMPLEREGION);
         SetPixel(dc, 5, 5, kBlue);
       },
       {{1, 1, kRed},
        {6, 6, kRed},
        {2, 2, kWhite},
        {4, 4, kWhite},
        {5, 4, kWhite},
        {1, 3, kBlue},
        {3, 3, kWhite},
        {6, 3, kBlue},
        {5, 5, kBlue}}},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    c.draw(canvas.dc);
    for (const Pixel& p : c.expected)
      EXPECT_EQ(GetPixel(canvas.dc, p.x, p.y), p.color) << c.what << " at " << p.x << "," << p.y;
  }
  // All brushes, pens and canvas bitmaps were deleted, so nothing may remain live.
  EXPECT_EQ(winplat::LiveGdiObjectCount(), 0u);
}

TEST(GdiRaster, XorBarDrawnTwiceRestoresThePixels) {
  FreshMachine machine;
  Canvas canvas;
  for (int x = 0; x < 24; ++x) SetPixel(canvas.dc, x, 3, RGB(x * 10, 30, 200));
  const std::vector<COLORREF> before = canvas.Pixels();
  HBRUSH hatch = PatternBrush(4, {0x11, 0x22, 0x44, 0x88});
  HGDIOBJ old = SelectObject(canvas.dc, hatch);
  // SetROP2 returns the mix it replaces, the default copy mix.
  EXPECT_EQ(SetROP2(canvas.dc, R2_XORPEN), R2_COPYPEN);
  SetBkMode(canvas.dc, TRANSPARENT);
  ASSERT_TRUE(Rectangle(canvas.dc, 5, 0, 10, 12));
  // The black pen leaves the outline as it was; set bits of the hatch invert.
  EXPECT_EQ(GetPixel(canvas.dc, 5, 0), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 6, 1), RGB(0, 0, 0)) << "set bit: white ^ white";
  // (8, 3) reads bit 0 of row 0x88 (1000), which is set, so that pixel is inverted against white.
  EXPECT_EQ(GetPixel(canvas.dc, 8, 3), RGB(80, 30, 200) ^ kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 7, 1), kWhite) << "clear bit: black changes nothing";
  EXPECT_NE(canvas.Pixels(), before);
  // XOR with the same values a second time undoes the first drawing, so every pixel must match
  // before.
  ASSERT_TRUE(Rectangle(canvas.dc, 5, 0, 10, 12));
  EXPECT_EQ(canvas.Pixels(), before);
  // The mix stays set after drawing; only SetROP2 changes it.
  EXPECT_EQ(GetROP2(canvas.dc), R2_XORPEN);
  SelectObject(canvas.dc, old);
  DeleteObject(hatch);
}

TEST(GdiRaster, MaskThenImage) {
  FreshMachine machine;
  Canvas screen, mask, image;
  HBRUSH ground = CreateSolidBrush(RGB(10, 200, 30));
  RECT all{0, 0, 24, 16}, spot{2, 2, 5, 5};
  FillRect(screen.dc, &all, ground);
  FillRect(mask.dc, &spot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(image.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH picture = CreateSolidBrush(RGB(200, 100, 50));
  FillRect(image.dc, &spot, picture);
  // SRCAND with a white mask keeps the screen, and the black spot clears it to 0 at 2..4.
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 8, 8, mask.dc, 0, 0, SRCAND));
  EXPECT_EQ(GetPixel(screen.dc, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(screen.dc, 6, 6), RGB(10, 200, 30));
  // SRCPAINT ORs in the image: black outside adds nothing, and the spot fills the cleared pixels
  // with the picture colour.
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 8, 8, image.dc, 0, 0, SRCPAINT));
  EXPECT_EQ(GetPixel(screen.dc, 3, 3), RGB(200, 100, 50));
  EXPECT_EQ(GetPixel(screen.dc, 6, 6), RGB(10, 200, 30));
  // A copy keeps to the clip region too.
  HRGN hole = CreateRectRgn(0, 0, 3, 3);
  ExtSelectClipRgn(screen.dc, hole, RGN_DIFF);
  // The hole 0..3 is out of the clip region, so (1, 1) keeps its green while (4, 4) takes the
  // mask's black.
  ASSERT_TRUE(BitBlt(screen.dc, 0, 0, 8, 8, mask.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(screen.dc, 1, 1), RGB(10, 200, 30));
  EXPECT_EQ(GetPixel(screen.dc, 4, 4), RGB(0, 0, 0));
  DeleteObject(hole);
  DeleteObject(ground);
  DeleteObject(picture);
}

TEST(GdiRaster, TextAndShapesGoToTheWindowsDrawLog) {
  FreshMachine machine;
  HWND window =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
  UpdateWindow(window);
  HDC dc = GetDC(window);
  SetTextColor(dc, kBlue);
  ASSERT_TRUE(ExtTextOutA(dc, 3, 4, 0, nullptr, "abc", 3, nullptr));
  const INT advances[] = {10, 10};
  ASSERT_TRUE(ExtTextOutA(dc, 0, 20, 0, nullptr, "xy", 2, advances));
  Rectangle(dc, 30, 0, 40, 10);
  ReleaseDC(window, dc);
  std::vector<winplat::DrawEntry> texts;
  bool framed = false;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(window)) {
    if (e.kind == winplat::DrawKind::Text) texts.push_back(e);
    framed = framed || (e.kind == winplat::DrawKind::Frame && e.rect.left == 30);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "abc");
  EXPECT_EQ(texts[0].rect.left, 3);
  // Three characters from x 3 end at 21 in the window DC's font.
  EXPECT_EQ(texts[0].rect.right, 21);
  EXPECT_EQ(texts[0].color, kBlue);
  // With advances of 10 and 10, xy ends at 0 + 20, whatever the font's widths.
  EXPECT_EQ(texts[1].rect.right, 20) << "the advances given";
  EXPECT_TRUE(framed);
  // Pixels at row 20 inside the xy cells must be painted blue in the window's pixels, not only
  // logged.
  EXPECT_EQ(winplat::Ui().Pixel(window, 13, 20), kBlue);
  EXPECT_EQ(winplat::Ui().Pixel(window, 11, 20), kBlue);
  DestroyWindow(window);
}

TEST(GdiRaster, RefusedArguments) {
  FreshMachine machine;
  Canvas canvas;
  HDC dead = CreateCompatibleDC(nullptr);
  DeleteDC(dead);
  struct Refusal {
    const char* what;
    std::function<bool()> fails;
    DWORD error;
  } refusals[] = {
      {"dashed pen", [] { return CreatePen(1 /* PS_DASH */, 1, 0) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"wide pen", [] { return CreatePen(PS_SOLID, 2, 0) == nullptr; }, ERROR_INVALID_PARAMETER},
      {"other mix", [&] { return SetROP2(canvas.dc, 1 /* R2_BLACK */) == 0; }, ERROR_INVALID_PARAMETER},
      {"line on a dead DC", [&] { return !LineTo(dead, 1, 1); }, ERROR_INVALID_HANDLE},
      {"rectangle on a dead DC", [&] { return !Rectangle(dead, 0, 0, 1, 1); }, ERROR_INVALID_HANDLE},
      {"text on a dead DC", [&] { return !ExtTextOutA(dead, 0, 0, 0, nullptr, "a", 1, nullptr); },
       ERROR_INVALID_HANDLE},
      {"pattern of no bitmap", [] { return CreatePatternBrush(nullptr) == nullptr; }, ERROR_INVALID_HANDLE},
      {"pattern record of no bitmap",
       [] {
         LOGBRUSH record{BS_PATTERN, 0, 0};
         return CreateBrushIndirect(&record) == nullptr;
       },
       ERROR_INVALID_HANDLE},
      {"other clip mode",
       [&] {
         HRGN r = CreateRectRgn(0, 0, 1, 1);
         const bool failed = ExtSelectClipRgn(canvas.dc, r, 1 /* RGN_AND */) == RGN_ERROR;
         DeleteObject(r);
         return failed;
       },
       ERROR_INVALID_PARAMETER},
      {"difference with no region", [&] { return ExtSelectClipRgn(canvas.dc, nullptr, RGN_DIFF) == RGN_ERROR; },
       ERROR_INVALID_PARAMETER},
      {"clip with a brush",
       [&] {
         return ExtSelectClipRgn(canvas.dc, reinterpret_cast<HRGN>(GetStockObject(WHITE_BRUSH)), RGN_COPY) == RGN_ERROR;
       },
       ERROR_INVALID_HANDLE},
      {"SRCINVERT", [&] { return !BitBlt(canvas.dc, 0, 0, 1, 1, canvas.dc, 0, 0, 0x00660046); },
       ERROR_INVALID_PARAMETER},
      {"palette of no entries",
       [] {
         LOGPALETTE none{0x300, 0, {}};
         return CreatePalette(&none) == nullptr;
       },
       ERROR_INVALID_PARAMETER},
  };
  // Each lambda returns true when its call failed; the error is cleared first so each case must
  // set its own code.
  for (const Refusal& r : refusals) {
    SetLastError(0);
    EXPECT_TRUE(r.fails()) << r.what;
    EXPECT_EQ(GetLastError(), r.error) << r.what;
  }
}

TEST(GdiRaster, PalettesAreAcceptedAndChangeNothing) {
  FreshMachine machine;
  Canvas canvas;
  LOGPALETTE palette{0x300, 1, {{10, 20, 30, 0}}};
  HPALETTE made = CreatePalette(&palette);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetObjectType(made), static_cast<DWORD>(OBJ_PAL));
  WORD entries = 0;
  // For a palette, GetObjectA writes the entry count as one WORD and returns its 2 bytes.
  EXPECT_EQ(GetObjectA(made, sizeof entries, &entries), 2);
  EXPECT_EQ(entries, 1);
  HPALETTE old = SelectPalette(canvas.dc, made, TRUE);
  // The first selection hands back the stock default palette, which is restored below.
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  // Realizing the palette maps no entries and leaves the canvas's pixels white.
  EXPECT_EQ(RealizePalette(canvas.dc), 0u);
  EXPECT_EQ(SelectPalette(canvas.dc, old, TRUE), made);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kWhite);
  EXPECT_TRUE(DeleteObject(made));
  // After the palette is deleted, the Canvas bitmap is the only GDI object still live.
  EXPECT_EQ(winplat::LiveGdiObjectCount(), 1u) << "only the canvas's bitmap";
}

}  // namespace

}  // namespace raster_test
