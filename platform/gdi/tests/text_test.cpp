/*
 * Checks the GDI text layer: font metrics and extents from fonts built with CreateFontIndirectA,
 * widths compared with a FreeType oracle script, defaults and fixed faces read from the profile,
 * byte versus unit counting under code page 932, DrawTextA layout, and basic brush, font and DC
 * behaviour. Font and Extent build a LOGFONTA and read one text's width. Drawn draws into a
 * logging surface DC and keeps only its Text entries. Each test constructs a FreshMachine before
 * its first GDI call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace text_test {

namespace {

using winplat::testing::FreshMachine;

// Value-initialising zeroes every field not set here, so charset, pitch, italic and the rest stay
// 0. Copying at most LF_FACESIZE - 1 bytes keeps the last byte zero, so a face name longer than 31
// characters is cut short but still terminated.
LOGFONTA Font(const char* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

// Only the width is returned. A failed call is recorded as a non-fatal expectation, and 0 is
// returned in its place.
LONG Extent(HDC dc, const std::string& text) {
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size));
  return size.cx;
}

TEST(GdiText, CellsByTheProfilesTableAverageAndFixedWidths) {
  FreshMachine machine;
  // cell is the expected tmHeight and ascent the expected tmAscent. The descent is not listed
  // because it must be their difference. Courier New at a positive 26 asks for a cell height
  // rather than an em, which is why its cell equals its requested height.
  struct Case {
    const char* face;
    LONG height;
    LONG weight;
    LONG cell, ascent;
    LONG average;  // as dialog base units measure it
    LONG fixed;    // each character's advance in a fixed-pitch face, else 0
  } cases[] = {
      {"MS Shell Dlg", -11, FW_NORMAL, 13, 11, 6, 0},   {"MS Shell Dlg 2", -11, FW_NORMAL, 13, 11, 6, 0},
      {"MS Sans Serif", -11, FW_NORMAL, 13, 11, 6, 0},  {"MS Shell Dlg", -11, FW_BOLD, 13, 11, 7, 0},
      {"MS Shell Dlg", -11, FW_SEMIBOLD, 13, 11, 7, 0}, {"Arial", 0, FW_NORMAL, 13, 11, 6, 0},
      {"Arial", -22, FW_NORMAL, 26, 22, 13, 0},         {"Arial", -16, 600, 18, 15, 10, 0},
      {"Courier New", 26, FW_NORMAL, 26, 22, 13, 13},  // 22 pixels per em
      {"Courier New", -11, FW_NORMAL, 12, 9, 7, 7},     {"Courier New", -12, 500, 14, 10, 7, 7},
      {"Courier New", -12, FW_BOLD, 14, 10, 7, 7},
  };
  // A memory DC on no device measures every row with the font selected for that row.
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    const LOGFONTA logFont = Font(c.face, c.height, c.weight);
    HFONT font = CreateFontIndirectA(&logFont);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
    const std::string what = std::string(c.face) + " " + std::to_string(c.height) + " " + std::to_string(c.weight);
    EXPECT_EQ(metrics.tmAveCharWidth, c.average) << what;
    EXPECT_EQ(metrics.tmHeight, c.cell) << what;
    EXPECT_EQ(metrics.tmAscent, c.ascent) << what;
    // For example, 13 - 11 = 2 for the MS Shell Dlg rows.
    EXPECT_EQ(metrics.tmDescent, c.cell - c.ascent);
    SIZE size{};
    // "iW" pairs a narrow and a wide letter, so the same string can show both fixed and
    // proportional spacing. Its height must be the cell height.
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "iW", 2, &size));
    EXPECT_EQ(size.cy, c.cell);
    // Only the Courier New rows set fixed. There both letters take the same advance, for example 2
    // * 7 = 14.
    if (c.fixed) {
      EXPECT_EQ(size.cx, 2 * c.fixed) << what;
      EXPECT_EQ(metrics.tmMaxCharWidth, c.fixed) << what;
    } else {
      // In a proportional face, W must be more than three times as wide as i.
      EXPECT_LT(Extent(dc, "i") * 3, Extent(dc, "W")) << what << ": a proportional face";
      // Extents must add up with no adjustment between the pair.
      EXPECT_EQ(size.cx, Extent(dc, "i") + Extent(dc, "W")) << what;
      EXPECT_GE(metrics.tmMaxCharWidth, Extent(dc, "W")) << what;
    }
    // The previous font is restored first so the created font is not deleted while it is still
    // selected.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
  }
  DeleteDC(dc);
}

// Widths as FreeType renders Liberation Sans (testing/oracles/font_advance.py).
TEST(GdiText, ProportionalWidthsAreTheFontsAdvances) {
  FreshMachine machine;
  struct Case {
    const char* face;
    LONG height;
    LONG weight;
    LONG pixels;  // per em
    std::string text;
  } cases[] = {
      {"MS Shell Dlg 2", -11, FW_NORMAL, 11, "Install new named site:"},
      {"MS Shell Dlg", -11, FW_NORMAL, 11, "You have imported the following public keys:"},
      {"MS Shell Dlg", -11, FW_BOLD, 11, "I accept the terms of the License Agreement"},
      {"MS Sans Serif", -11, FW_NORMAL, 11, "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e\x91\x92\x93"},
      {"MS Sans Serif", -11, FW_NORMAL, 11, "\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9e\x9f \xa0\xa9\xc6\xdf\xe9\xff"},
      {"Arial", -16, 600, 16, "Settings: server.logging"},
      {"Arial", -16, FW_NORMAL, 16, "wmWM il|!"},
      {"Arial", -22, FW_NORMAL, 22, "Scaled from the font's units"},
      {"Tahoma", 20, FW_BOLD, 17, "A cell height of twenty"},
  };
  // Unlike the first test, font creation is not asserted here. A null font would simply measure as
  // the DC's default.
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    const LOGFONTA logFont = Font(c.face, c.height, c.weight);
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, font);
    // Any weight from FW_SEMIBOLD up, including the 600 rows, asks the oracle for its bold face.
    // The pixel size is passed separately because a positive height, as in the Tahoma row, is a
    // cell height (20) and not an em (17).
    const std::string request = std::string(c.weight >= FW_SEMIBOLD ? "bold " : "regular ") + std::to_string(c.pixels) +
                                " " + qtest::Hex(c.text);
    // The oracle's reply is one printed line, so the width is compared as decimal text.
    EXPECT_EQ(std::to_string(Extent(dc, c.text)), qtest::PythonLine("font_advance.py", request)) << c.text;
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST(GdiText, WideCallsMeasureTheSameCharactersAndOthersAsTheAverage) {
  FreshMachine machine;
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA metrics{};
  // These are the metrics of the DC's default font, which the expected widths are built from.
  GetTextMetricsA(dc, &metrics);
  struct Case {
    std::u16string wide;
    LONG width;
  } cases[] = {
      {u"Caf\u00e9 \u20ac5 \u2014 \u201cquoted\u201d", Extent(dc,
                                                              "Caf\xe9 \x80"
                                                              "5 \x97 \x93quoted\x94")},
      {u"\u65E5\u672C\u0394", 3 * metrics.tmAveCharWidth},  // no advance of their own
      {u"a\tb\u0081", Extent(dc, "ab") + 2 * metrics.tmAveCharWidth},
  };
  for (const Case& c : cases) {
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, c.wide.data(), static_cast<int>(c.wide.size()), &size));
    EXPECT_EQ(size.cx, c.width);
  }
  // The narrow call treats the tab and byte 0x81 the same way the wide call treats their units.
  EXPECT_EQ(Extent(dc, "a\tb\x81"), Extent(dc, "ab") + 2 * metrics.tmAveCharWidth);
  DeleteDC(dc);
}

TEST(GdiText, ADcWithoutAFontAndTheSystemFontMeasureAsTheDefaultEntry) {
  FreshMachine machine;
  // The profile's default entry sets the height and ascent of a DC without a selected font.
  machine.SetProfileValue("fonts", "default_height", "16");
  machine.SetProfileValue("fonts", "default_ascent", "13");
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA plain{}, system{}, gui{};
  GetTextMetricsA(dc, &plain);
  EXPECT_EQ(plain.tmHeight, 16);
  EXPECT_EQ(plain.tmAscent, 13);
  const LONG plainWidth = Extent(dc, "Default");
  // SelectObject returns the previous selection, which for a new DC must already be the system
  // font.
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(old, GetStockObject(SYSTEM_FONT)) << "a new DC has the system font";
  GetTextMetricsA(dc, &system);
  // The system font must match the plain DC in every measured respect, including the width of the
  // same text.
  EXPECT_EQ(system.tmAveCharWidth, plain.tmAveCharWidth);
  EXPECT_EQ(system.tmHeight, 16);
  EXPECT_EQ(system.tmWeight, FW_NORMAL);
  EXPECT_EQ(Extent(dc, "Default"), plainWidth);
  // Unlike SYSTEM_FONT, DEFAULT_GUI_FONT does not follow the profile's default entry.
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(dc, &gui);
  EXPECT_EQ(gui.tmAveCharWidth, 6) << "DEFAULT_GUI_FONT is MS Shell Dlg at -11";
  EXPECT_EQ(gui.tmHeight, 13);
  EXPECT_GT(plainWidth, Extent(dc, "Default")) << "13 pixels per em against 11";
  DeleteDC(dc);
}

TEST(GdiText, FixedFacesComeFromTheProfile) {
  FreshMachine machine;
  // The fixed_faces value is a comma-separated list. "courier new" in lower case must still match
  // it, while Arial, not listed, stays proportional.
  machine.SetProfileValue("fonts", "fixed_faces", "Courier New, Lucida Console");
  HDC dc = CreateCompatibleDC(nullptr);
  for (const char* face : {"Lucida Console", "courier new", "Arial"}) {
    const LOGFONTA logFont = Font(face, -10);
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ old = SelectObject(dc, font);
    const bool fixed = std::string(face) != "Arial";
    EXPECT_EQ(Extent(dc, "iiii") == Extent(dc, "WWWW"), fixed) << face;
    if (fixed) {
      // Four characters at 6 pixels each make 24.
      EXPECT_EQ(Extent(dc, "iiii"), 24) << face << ": 0.6 em of 10 pixels";
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST(GdiText, NarrowCallsCountBytesWideCallsUnits) {
  FreshMachine machine;
  // With the code pages set to 932, lead and trail bytes pair into characters.
  machine.SetCodePages(932);
  HDC dc = CreateCompatibleDC(nullptr);
  SIZE narrow{}, wide{};
  const char text[] = "\x93\xfa\x96\x7b";  // two double-byte characters in code page 932
  // The narrow call counts 4 bytes and the wide call 2 units. Each measures 6 pixels here, giving
  // 24 against 12.
  ASSERT_TRUE(GetTextExtentPoint32A(dc, text, 4, &narrow));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"\u65E5\u672C", 2, &wide));
  EXPECT_EQ(narrow.cx, 24);
  EXPECT_EQ(wide.cx, 12);
  // "ab{" must measure the same 16 pixels as it would outside a double-byte code page.
  EXPECT_EQ(Extent(dc, "ab{"), 16) << "ASCII in code page 932 as in 1252";
  DeleteDC(dc);
}

// One Text entry from a draw log. prefix is the byte that the "&" underline marks, or -1 if none.
struct Line {
  std::string text;
  RECT rect;
  int prefix;
};

// rect is taken by value, so any change DrawTextA makes to it stays local. The return value is
// passed out only when height is non-null.
std::vector<Line> Drawn(const std::string& text, RECT rect, UINT format, int* height = nullptr) {
  auto log = std::make_shared<winplat::DrawLog>();
  HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 400, 400}, false);
  // A count of -1 makes DrawTextA read up to the terminating NUL.
  const int h = DrawTextA(dc, text.c_str(), -1, &rect, format);
  if (height) *height = h;
  winplat::CloseSurfaceDc(dc);
  std::vector<Line> lines;
  // Only Text entries are kept, so fills or frames in the log do not count as lines.
  for (const winplat::DrawEntry& e : log->Entries())
    if (e.kind == winplat::DrawKind::Text) lines.push_back({e.text, e.rect, e.prefix});
  return lines;
}

// The width of a text in the font of a DC without one, as the surfaces below draw.
LONG PlainExtent(const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  const LONG width = Extent(dc, text);
  DeleteDC(dc);
  return width;
}

TEST(GdiText, DrawTextLaysOutLinesPrefixesAndAlignment) {
  FreshMachine machine;
  // The expected left edges are derived from this width. For example, centring places "abc" at 10
  // + (100 - abc) / 2.
  const LONG abc = PlainExtent("abc");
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
      {"centred", "abc", {10, 0, 110, 20}, DT_SINGLELINE | DT_CENTER, {"abc"}, {10 + (100 - abc) / 2}, -1},
      {"right", "abc", {10, 0, 110, 20}, DT_SINGLELINE | DT_RIGHT, {"abc"}, {110 - abc}, -1},
      {"line ends", "one\r\ntwo\nthree", {0, 0, 100, 60}, 0, {"one", "two", "three"}, {0, 0, 0}, -1},
      {"breaks at blanks", "the quick brown fox", {0, 0, 60, 60}, DT_WORDBREAK, {"the quick", "brown fox"}, {0, 0}, -1},
      {"narrow letters fit more",
       "iiii iiii iiii WWWW",
       {0, 0, PlainExtent("iiii iiii iiii"), 60},
       DT_WORDBREAK,
       {"iiii iiii iiii", "WWWW"},
       {0, 0},
       -1},
      {"a word wider than the line",
       "extraordinary x",
       {0, 0, 30, 60},
       DT_WORDBREAK,
       {"extraordinary", "x"},
       {0, 0},
       -1},
  };
  // The "R&&D &Tools" row keeps one literal ampersand and underlines the T, at byte 4 of "R&D
  // Tools".
  for (const Case& c : cases) {
    const std::vector<Line> lines = Drawn(c.text, c.rect, c.format);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i]) << c.what;
      EXPECT_EQ(lines[i].rect.left, c.lefts[i]) << c.what;
      // Each drawn rectangle must be exactly as wide as its text, so blanks at a wrap point are
      // not drawn.
      EXPECT_EQ(lines[i].rect.right - lines[i].rect.left, PlainExtent(c.lines[i])) << c.what;
      // Lines stack at 13 pixels, the cell height of the surface DC's default font.
      EXPECT_EQ(lines[i].rect.top, c.rect.top + static_cast<LONG>(i) * 13) << c.what;
    }
    // Only the first line's prefix is checked, which covers every row since no expected prefix
    // falls on a later line.
    EXPECT_EQ(lines[0].prefix, c.prefix) << c.what;
  }
  int height = 0;
  const std::vector<Line> centred = Drawn("x", {0, 0, 50, 33}, DT_SINGLELINE | DT_VCENTER, &height);
  // DT_VCENTER in a 33-pixel rectangle puts a 13-pixel line at (33 - 13) / 2 = 10.
  EXPECT_EQ(centred[0].rect.top, 10);
  // The return value is the text height, not the offset of the centred line.
  EXPECT_EQ(height, 13);
}

TEST(GdiText, CalcRectMeasuresWithoutDrawing) {
  FreshMachine machine;
  struct Case {
    std::string text;
    UINT format;
    LONG width;
    std::vector<std::string> lines;  // as laid out
  } cases[] = {
      {"&Install", DT_SINGLELINE, 200, {"Install"}},
      {"the quick brown fox", DT_WORDBREAK, 60, {"the quick", "brown fox"}},
      {"extraordinary", DT_WORDBREAK, 30, {"extraordinary"}},
      {"", DT_SINGLELINE, 100, {""}},
  };
  for (const Case& c : cases) {
    // The bottom starts at 0 because DT_CALCRECT is expected to replace it with the measured
    // height.
    RECT rect{0, 0, c.width, 0};
    auto log = std::make_shared<winplat::DrawLog>();
    HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 400, 400}, false);
    const int height = DrawTextA(dc, c.text.c_str(), -1, &rect, c.format | DT_CALCRECT);
    winplat::CloseSurfaceDc(dc);
    LONG widest = 0;
    for (const std::string& line : c.lines) widest = std::max(widest, PlainExtent(line));
    // The right edge becomes the widest laid-out line. For "extraordinary" at width 30, the word
    // overflows because a single word is never broken.
    EXPECT_EQ(rect.right, widest) << c.text;
    // Even the empty string counts as one line, so it reports 13.
    EXPECT_EQ(rect.bottom, 13 * static_cast<LONG>(c.lines.size())) << c.text;
    EXPECT_EQ(height, rect.bottom) << c.text;
    // DT_CALCRECT must not draw anything.
    EXPECT_TRUE(log->Entries().empty());
  }
}

TEST(GdiObjects, BrushesFontsAndStockObjects) {
  FreshMachine machine;
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  LOGBRUSH logBrush{};
  // A null buffer with size 0 returns the size of the LOGBRUSH that would be written.
  EXPECT_EQ(GetObjectA(brush, 0, nullptr), static_cast<int>(sizeof(LOGBRUSH)));
  EXPECT_EQ(GetObjectA(brush, sizeof logBrush, &logBrush), static_cast<int>(sizeof logBrush));
  EXPECT_EQ(logBrush.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(logBrush.lbColor, RGB(10, 20, 30));
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));
  // Deleting again fails, and later queries report ERROR_INVALID_HANDLE.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(GetObjectA(brush, sizeof logBrush, &logBrush), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  // DeleteObject reports success on a stock object, yet the object stays usable.
  EXPECT_TRUE(DeleteObject(white));
  EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH)) << "a stock object outlives DeleteObject";
  // Stock index 9 names no object.
  EXPECT_EQ(GetStockObject(9), nullptr);
  const LOGFONTA logFont = Font("MS Shell Dlg", -11, FW_BOLD);
  HFONT font = CreateFontIndirectA(&logFont);
  LOGFONTA back{};
  // 60 is sizeof(LOGFONTA): five LONGs, eight BYTEs and a 32-byte face name.
  EXPECT_EQ(GetObjectA(font, sizeof back, &back), 60);
  EXPECT_EQ(std::memcmp(&back, &logFont, sizeof back), 0);
  // A smaller buffer gets only as many bytes as were asked for.
  EXPECT_EQ(GetObjectA(font, 8, &back), 8);
  // With this fault registered, the following CreateFontIndirectA returns null and sets the
  // registered error.
  winplat::Faults().Add("CreateFontIndirectA", ERROR_NOT_ENOUGH_MEMORY, 1);
  EXPECT_EQ(CreateFontIndirectA(&logFont), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(GdiObjects, FillsAndFramesGoToTheSurfacesLog) {
  FreshMachine machine;
  auto log = std::make_shared<winplat::DrawLog>();
  HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 100, 100}, false);
  const RECT r{1, 2, 30, 40};
  // A system colour index plus one passed as a brush fills with that system colour. COLOR_BTNFACE
  // is index 15.
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 1);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_EQ(FrameRect(dc, &r, red), 1);
  // The NULL_BRUSH fill returns success but logs nothing, which is why the log holds only two
  // entries.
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
  // Once the surface DC is closed, its handle is invalid.
  EXPECT_EQ(FillRect(dc, &r, red), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 32);
  // A new memory DC starts opaque with black text, which is what these setters return as the
  // previous values.
  EXPECT_EQ(SetBkMode(memory, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(memory, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(memory), RGB(1, 2, 3));
  DeleteDC(memory);
  DeleteObject(red);
}

}  // namespace

}  // namespace text_test
