// The header's sort marks: the native flags from common controls 6.0, the built-in
// bitmaps before, columns beyond the count; both images judged by ImageMagick with
// their ground replaced.
#include "ui/sort_arrows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_judge.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "win/commctrl.h"
#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace sort_arrows_test {

namespace {

using winplat::testing::FreshMachine;

// Two colours the arrow tables stand for; every other pixel of the 14x14 image must equal the
// ground passed in, so a ground equal to either colour would hide mistakes.
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80), kWhite = RGB(0xFF, 0xFF, 0xFF);

// Rows 4 to 10 of each triangle ('#' grey, 'o' white, '.' ground); the rest is ground.
const char* const kDownRows[] = {"...########...", "...##....oo...", "....#....o....", "....##..oo....",
                                 ".....#..o.....", ".....##oo.....", "......#o......"};
// The up arrow is the down arrow's rows in reverse order, except that its last row is the white
// base where the down arrow has its grey top edge.
const char* const kUpRows[] = {"......#o......", ".....##oo.....", ".....#..o.....", "....##..oo....",
                               "....#....o....", "...##....oo...", "...oooooooo..."};

// Rows outside 4 to 10 are ground; otherwise the character at column x of row y - 4 picks the
// colour. For example, Expected(true, 6, 4, g) reads kUpRows[0][6], which is '#', and gives kGrey,
// while x 0 of that row is '.' and gives g.
COLORREF Expected(bool ascending, int x, int y, COLORREF ground) {
  if (y < 4 || y > 10) return ground;
  const char mark = (ascending ? kUpRows : kDownRows)[y - 4][x];
  return mark == '#' ? kGrey : mark == 'o' ? kWhite : ground;
}

// How many of the 14x14 pixels differ from the table; the first few are reported.
int WrongPixels(const std::vector<COLORREF>& pixels, bool ascending, COLORREF ground, const std::string& what) {
  int wrong = 0;
  // The post-increment runs only for mismatches, so failures are reported while wrong is 0, 1 and
  // 2, and every later mismatch is still counted. Pixels are read row-major as y * 14 + x.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x)
      if (pixels[static_cast<size_t>(y * 14 + x)] != Expected(ascending, x, y, ground) && wrong++ < 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": 0x" << std::hex
                      << pixels[static_cast<size_t>(y * 14 + x)];
  return wrong;
}

TEST(SortArrows, ImagesWithTheirGroundReplacedAsImageMagickReadsThem) {
  qtest::TempDir folder("arrows");
  // Grounds with 0xC0 components: each byte of the ground is replaced once only.
  for (const COLORREF ground : {RGB(0xC0, 0xC0, 0xC0), RGB(0x10, 0xC0, 0x20), RGB(0xC0, 0x40, 0xC0),
                                RGB(0xC0, 0xC0, 0x05), RGB(0xD4, 0xD0, 0xC8)}) {
    for (const bool ascending : {true, false}) {
      // std::to_string of a COLORREF prints its decimal value, so the trace and the file name
      // differ for each ground and direction.
      const std::string what = std::string(ascending ? "up" : "down") + " on " + std::to_string(ground);
      // SortArrowImage returns the whole file as bytes, which are written out unchanged so
      // ImageMagick reads exactly what the code produced.
      const std::vector<uint8_t> bmp = SortArrowImage(ascending, ground);
      ASSERT_EQ(bmp.size(), 674u);
      const std::string file = folder.File(what + ".bmp");
      qtest::WriteFile(file, std::string(bmp.begin(), bmp.end()));
      const std::string identified =
          qtest::Shell("/usr/bin/identify -format '%m %wx%h %[channels] %z %r' " + qtest::Quote(file));
      // rfind at position 0 can only match at the start, so this checks that identify's output
      // begins with the expected format and leaves the trailing "%r" part free.
      EXPECT_EQ(identified.rfind("BMP3 14x14 srgb 8 DirectClass", 0), 0u)
          << what << ": three channels of 8 bits, no palette: " << identified;
      int width = 0, height = 0;
      const std::vector<COLORREF> pixels = ConvertPixels(file, &width, &height);
      ASSERT_EQ(width, 14);
      ASSERT_EQ(height, 14);
      EXPECT_EQ(WrongPixels(pixels, ascending, ground, what), 0) << what;
    }
  }
  // A three-byte buffer is far shorter than any bitmap header; ReplaceImageGround must leave it as
  // it is, so its 0xC0 byte survives.
  std::vector<uint8_t> tooShort = {'B', 'M', 0xC0};
  ReplaceImageGround(tooShort, RGB(1, 2, 3));
  EXPECT_EQ(tooShort[2], 0xC0);
}

struct Header {
  HWND parent = nullptr;
  HWND header = nullptr;
};

// Builds a report-mode list view with three 100-pixel columns inside a popup parent and returns
// the list's header; destroying the parent takes the list and the header with it. Column 1 is
// centred so the format bits that must survive differ from column to column.
Header MakeHeader() {
  Header h;
  h.parent =
      CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 100, h.parent,
                              nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    std::string text = "Column " + std::to_string(i);
    // pszText points into text, which stays alive through the synchronous SendMessageA below.
    column.pszText = text.data();
    column.cx = 100;
    column.fmt = i == 1 ? LVCFMT_CENTER : LVCFMT_LEFT;
    SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  // LVM_GETHEADER returns the list view's header control as the message result.
  h.header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  return h;
}

std::vector<int> Formats(HWND header) {
  std::vector<int> formats;
  for (const auto& item : winplat::Ui().HeaderItems(header)) formats.push_back(item.format);
  return formats;
}

// The bitmap's pixels, rows top first; empty unless it is 14x14.
std::vector<COLORREF> BitmapPixels(HBITMAP bitmap) {
  BITMAP info{};
  // Returns empty for a null handle, a failed GetObjectA or any size but 14x14, so a caller that
  // asserts 196 pixels catches all three cases.
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info) || info.bmWidth != 14 || info.bmHeight != 14) return {};
  std::vector<COLORREF> pixels;
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap is selected into a memory DC so GetPixel can read it; the old object goes back
  // before DeleteDC so the bitmap is not left selected in a deleted DC.
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 14; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return pixels;
}

TEST(SortArrows, NativeFlagsFromVersionSixBitmapsBefore) {
  // Every bit a sort mark may set; masking them out of a format must give back the column's
  // original format.
  const int marks = HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
  for (const bool native : {true, false}) {
    SCOPED_TRACE(native ? "6.0" : "5.82");
    FreshMachine machine;  // xp-admin: common controls 6.0.2900
    if (!native) machine.SetProfileValue("modules", "comctl32", "5.82.0");
    // A distinctive button-face colour; the fallback bitmaps are drawn on it, so their ground is
    // checked against this value.
    machine.SetProfileValue("colors", "btnface", "16 192 32");
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ASSERT_EQ(face, RGB(16, 192, 32));
    const Header h = MakeHeader();
    ASSERT_NE(h.header, nullptr);
    ASSERT_TRUE(SubclassWindow(h.header, RefPtr<SubclassHandler>(new CheckBitmapSubclass)));
    const std::vector<int> plain = Formats(h.header);
    ASSERT_EQ(plain.size(), 3u);

    struct Step {
      WPARAM column;
      LPARAM ascending;
    };
    // Each step marks a different column, so the checks below also show that the previous column's
    // mark was cleared. The last step passes 3, and only its low bit decides the direction, so 3
    // means ascending.
    for (const Step step : {Step{1, 1}, Step{2, 0}, Step{0, 3}}) {
      EXPECT_EQ(SendMessageA(h.header, kSetSortArrow, step.column, step.ascending), 0);
      const std::vector<winplat::HeaderItemInfo> items = winplat::Ui().HeaderItems(h.header);
      const bool up = step.ascending & 1;
      for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i) + " after marking " + std::to_string(step.column));
        EXPECT_EQ(items[i].format & ~marks, plain[i]) << "the other format bits stay";
        if (i != step.column) {
          EXPECT_EQ(items[i].format & marks, 0);
          continue;
        }
        if (native) {
          EXPECT_EQ(items[i].format & marks, up ? HDF_SORTUP : HDF_SORTDOWN);
          continue;
        }
        // Before version 6 the mark is a bitmap on the right of the text, with neither sort flag
        // set.
        EXPECT_EQ(items[i].format & marks, HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
        const std::vector<COLORREF> pixels = BitmapPixels(items[i].bitmap);
        ASSERT_EQ(pixels.size(), 196u);
        EXPECT_EQ(WrongPixels(pixels, up, face, up ? "up" : "down"), 0);
      }
    }
    // Beyond the count: nothing changes.
    const std::vector<int> before = Formats(h.header);
    // 3 is one past the last column, 1000 is far past it, and -1 converted to WPARAM is its
    // largest value; none of them may change any column.
    for (WPARAM column : {WPARAM{3}, WPARAM{1000}, static_cast<WPARAM>(-1)}) {
      SendMessageA(h.header, kSetSortArrow, column, 1);
      EXPECT_EQ(Formats(h.header), before) << column;
    }
    DestroyWindow(h.parent);
    // Once the parent is destroyed no GDI object may remain, including the bitmaps made during the
    // 5.82 run.
    EXPECT_EQ(winplat::LiveGdiObjectCount(), 0u) << "the bitmaps go with the header";
  }
}

}  // namespace

}  // namespace sort_arrows_test
