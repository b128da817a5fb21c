#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace text_test {

namespace {

using winplat::testing::FreshMachine;

LOGFONTA Font(const char* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

TEST(GdiText, FontsMeasureByTheProfilesTable) {
  FreshMachine machine;
  struct Case {
    const char* face;
    LONG height;
    LONG weight;
    LONG width, cell, ascent;
  } cases[] = {
      {"MS Shell Dlg", -11, FW_NORMAL, 6, 13, 11},
      {"MS Shell Dlg 2", -11, FW_NORMAL, 6, 13, 11},
      {"MS Sans Serif", -11, FW_NORMAL, 6, 13, 11},
      {"MS Shell Dlg", -11, FW_BOLD, 7, 13, 11},
      {"MS Shell Dlg", -11, FW_SEMIBOLD, 7, 13, 11},
      {"Arial", 0, FW_NORMAL, 6, 13, 11},
      {"Arial", -22, FW_NORMAL, 12, 26, 22},
      {"Courier New", 26, FW_NORMAL, 12, 26, 22},
      {"Arial", -16, 600, 8, 18, 15},
      {"Courier New", -11, FW_NORMAL, 7, 12, 9},
      {"Courier New", -12, 500, 7, 14, 10},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    const LOGFONTA logFont = Font(c.face, c.height, c.weight);
    HFONT font = CreateFontIndirectA(&logFont);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(metrics.tmAveCharWidth, c.width) << c.face << " " << c.height << " " << c.weight;
    EXPECT_EQ(metrics.tmHeight, c.cell) << c.face << " " << c.height;
    EXPECT_EQ(metrics.tmAscent, c.ascent) << c.face << " " << c.height;
    EXPECT_EQ(metrics.tmDescent, c.cell - c.ascent);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "abcd", 4, &size));
    EXPECT_EQ(size.cx, 4 * c.width);
    EXPECT_EQ(size.cy, c.cell);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
  }
  DeleteDC(dc);
}

TEST(GdiText, ADcWithoutAFontAndTheSystemFontMeasureAsTheDefaultEntry) {
  FreshMachine machine;
  machine.SetProfileValue("fonts", "default_width", "5");
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA plain{}, system{}, gui{};
  GetTextMetricsA(dc, &plain);
  EXPECT_EQ(plain.tmAveCharWidth, 5);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(old, GetStockObject(SYSTEM_FONT)) << "a new DC has the system font";
  GetTextMetricsA(dc, &system);
  EXPECT_EQ(system.tmAveCharWidth, 5);
  EXPECT_EQ(system.tmWeight, FW_NORMAL);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(dc, &gui);
  EXPECT_EQ(gui.tmAveCharWidth, 6) << "DEFAULT_GUI_FONT is MS Shell Dlg at -11";
  DeleteDC(dc);
}

TEST(GdiText, NarrowCallsCountBytesWideCallsUnits) {
  FreshMachine machine;
  machine.SetCodePages(932);
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE narrow{}, wide{};
  const char text[] = "\x93\xfa\x96\x7b";  // two double-byte characters in code page 932
  ASSERT_TRUE(GetTextExtentPoint32A(dc, text, 4, &narrow));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"\u65E5\u672C", 2, &wide));
  EXPECT_EQ(narrow.cx, 24);
  EXPECT_EQ(wide.cx, 12);
  DeleteDC(dc);
}

struct Line {
  std::string text;
  RECT rect;
  int prefix;
};

std::vector<Line> Drawn(const std::string& text, RECT rect, UINT format, int* height = nullptr) {
  auto log = std::make_shared<winplat::DrawLog>();
  HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 400, 400}, false);
  const int h = DrawTextA(dc, text.c_str(), -1, &rect, format);
  if (height) *height = h;
  winplat::CloseSurfaceDc(dc);
  std::vector<Line> lines;
  for (const winplat::DrawEntry& e : log->Entries())
    if (e.kind == winplat::DrawKind::Text) lines.push_back({e.text, e.rect, e.prefix});
  return lines;
}

TEST(GdiText, DrawTextLaysOutLinesPrefixesAndAlignment) {
  FreshMachine machine;
  struct Case {
    const char* what;
    std::string text;
    RECT rect;
    UINT format;
    std::vector<std::string> lines;
    std::vector<LONG> lefts;
    int prefix;  // of the first line
  } cases[] = {
      {"a prefix", "&Yes", {0, 0, 100, 20}, DT_SINGLELINE, {"Yes"}, {0}, 0},
      {"a doubled ampersand", "R&&D &Tools", {0, 0, 100, 20}, DT_SINGLELINE, {"R&D Tools"}, {0}, 4},
      {"no prefixes", "&Yes", {0, 0, 100, 20}, DT_SINGLELINE | DT_NOPREFIX, {"&Yes"}, {0}, -1},
      {"centred", "abc", {10, 0, 110, 20}, DT_SINGLELINE | DT_CENTER, {"abc"}, {51}, -1},
      {"right", "abc", {10, 0, 110, 20}, DT_SINGLELINE | DT_RIGHT, {"abc"}, {92}, -1},
      {"line ends", "one\r\ntwo\nthree", {0, 0, 100, 60}, 0, {"one", "two", "three"}, {0, 0, 0}, -1},
      {"breaks at blanks", "the quick brown fox", {0, 0, 60, 60}, DT_WORDBREAK, {"the quick", "brown fox"}, {0, 0}, -1},
      {"a word wider than the line",
       "extraordinary x",
       {0, 0, 30, 60},
       DT_WORDBREAK,
       {"extraordinary", "x"},
       {0, 0},
       -1},
  };
  for (const Case& c : cases) {
    const std::vector<Line> lines = Drawn(c.text, c.rect, c.format);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]) << c.what;
      EXPECT_EQ(lines[i].rect.left, c.lefts[i]) << c.what;
      EXPECT_EQ(lines[i].rect.top, c.rect.top + static_cast<LONG>(i) * 13) << c.what;
    }
    EXPECT_EQ(lines[0].prefix, c.prefix) << c.what;
  }
  int height = 0;
  const std::vector<Line> centred = Drawn("x", {0, 0, 50, 33}, DT_SINGLELINE | DT_VCENTER, &height);
  EXPECT_EQ(centred[0].rect.top, 10);
  EXPECT_EQ(height, 13);
}

TEST(GdiText, CalcRectMeasuresWithoutDrawing) {
  FreshMachine machine;
  struct Case {
    std::string text;
    UINT format;
    LONG width;
    LONG right, bottom;
  } cases[] = {
      {"&Install", DT_SINGLELINE, 200, 42, 13},
      {"the quick brown fox", DT_WORDBREAK, 60, 54, 26},
      {"extraordinary", DT_WORDBREAK, 30, 78, 13},
      {"", DT_SINGLELINE, 100, 0, 13},
  };
  for (const Case& c : cases) {
    RECT rect{0, 0, c.width, 0};
    auto log = std::make_shared<winplat::DrawLog>();
    HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 400, 400}, false);
    const int height = DrawTextA(dc, c.text.c_str(), -1, &rect, c.format | DT_CALCRECT);
    winplat::CloseSurfaceDc(dc);
    EXPECT_EQ(rect.right, c.right) << c.text;
    EXPECT_EQ(rect.bottom, c.bottom) << c.text;
    EXPECT_EQ(height, c.bottom) << c.text;
    EXPECT_TRUE(log->Entries().empty());
  }
}

TEST(GdiObjects, BrushesFontsAndStockObjects) {
  FreshMachine machine;
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  LOGBRUSH logBrush{};
  EXPECT_EQ(GetObjectA(brush, 0, nullptr), static_cast<int>(sizeof(LOGBRUSH)));
  EXPECT_EQ(GetObjectA(brush, sizeof logBrush, &logBrush), static_cast<int>(sizeof logBrush));
  EXPECT_EQ(logBrush.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(logBrush.lbColor, RGB(10, 20, 30));
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(GetObjectA(brush, sizeof logBrush, &logBrush), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH)) << "a stock object outlives DeleteObject";
  EXPECT_EQ(GetStockObject(9), nullptr);
  const LOGFONTA logFont = Font("MS Shell Dlg", -11, FW_BOLD);
  HFONT font = CreateFontIndirectA(&logFont);
  LOGFONTA back{};
  EXPECT_EQ(GetObjectA(font, sizeof back, &back), 60);
  EXPECT_EQ(std::memcmp(&back, &logFont, sizeof back), 0);
  EXPECT_EQ(GetObjectA(font, 8, &back), 8);
  winplat::Faults().Add("CreateFontIndirectA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(CreateFontIndirectA(&logFont), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(GdiObjects, FillsAndFramesGoToTheSurfacesLog) {
  FreshMachine machine;
  auto log = std::make_shared<winplat::DrawLog>();
  HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 100, 100}, false);
  const RECT r{1, 2, 30, 40};
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 1);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_EQ(FrameRect(dc, &r, red), 1);
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 1);
  const std::vector<winplat::DrawEntry> entries = log->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, winplat::DrawKind::Fill);
  EXPECT_EQ(entries[0].color, winplat::SystemColor(15));
  EXPECT_EQ(entries[0].color, RGB(212, 208, 200));
  EXPECT_EQ(entries[1].kind, winplat::DrawKind::Frame);
  EXPECT_EQ(entries[1].color, RGB(255, 0, 0));
  EXPECT_EQ(entries[1].rect.bottom, 40);
  winplat::CloseSurfaceDc(dc);
  EXPECT_EQ(FillRect(dc, &r, red), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 32);
  EXPECT_EQ(SetBkMode(memory, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(memory, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(memory), RGB(1, 2, 3));
  DeleteDC(memory);
  DeleteObject(red);
}

}  // namespace

}  // namespace text_test
