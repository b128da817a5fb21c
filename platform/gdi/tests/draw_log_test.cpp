// The draw log as a screen: what is drawn later hides what it covers of every older
// entry, and a focus frame is drawn by inverting.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win/win.h"
#include "winplat/draw.h"
#include "winplat/testing.h"

namespace draw_log_test {

namespace {

using winplat::testing::FreshMachine;

// The fill colour used by Surface::Fill and by the copy test.
constexpr COLORREF kRed = RGB(255, 0, 0);

// Pixels of a list of disjoint rectangles.
LONG Area(const std::vector<RECT>& rects) {
  // Adds width times height for each rectangle. Overlapping rectangles would be counted twice,
  // hence the rule that the list is disjoint.
  LONG area = 0;
  for (const RECT& r : rects) area += (r.right - r.left) * (r.bottom - r.top);
  return area;
}

// The entry of a text, or null when none shows.
const winplat::DrawEntry* TextEntry(const std::vector<winplat::DrawEntry>& entries, const std::string& text) {
  // Returns the first text entry in log order whose text matches exactly. The pointer is into
  // entries and lives only as long as that vector.
  for (const winplat::DrawEntry& e : entries)
    if (e.kind == winplat::DrawKind::Text && e.text == text) return &e;
  return nullptr;
}

// The width of a text as the DC's font measures it.
LONG Width(HDC dc, const std::string& text) {
  SIZE size{};
  // Only the width is used; every cell in these tests is 13 pixels high.
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// A DC on a fresh 100 x 40 surface with a 13-pixel font cell, closed at the end.
struct Surface {
  // The log is shared with the surface DC, so the test reads what was drawn through log after
  // drawing on dc.
  std::shared_ptr<winplat::DrawLog> log = std::make_shared<winplat::DrawLog>();
  HDC dc = winplat::OpenSurfaceDc(log, {0, 0, 100, 40}, false);
  // Closes the DC when the Surface goes out of scope; each case uses a fresh Surface so logs do
  // not mix.
  ~Surface() { winplat::CloseSurfaceDc(dc); }
  // The background mode is set on every call because it persists in the DC between calls. The cell
  // runs from x to the surface's right edge at 100 and is 13 high. DT_NOPREFIX keeps ampersands as
  // plain characters.
  void Text(const char* text, LONG x, LONG y, int mode = TRANSPARENT) {
    SetBkMode(dc, mode);
    RECT r{x, y, 100, y + 13};
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  }
  // The brush is deleted after each fill, so no brush outlives the call.
  void Fill(RECT r) {
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &r, red);
    DeleteObject(red);
  }
};

TEST(DrawLog, WhatIsDrawnLaterHidesWhatItCoversOfEveryOlderEntry) {
  FreshMachine machine;
  // "Bindings" at (0, 0); each case draws over it, then the pixels of it still showing are
  // counted (it had its width x 13).
  LONG bindings = 0, logging = 0, log = 0;
  {
    // The widths are measured on a throwaway Surface in its own scope, so its log stays apart from
    // the cases below.
    Surface s;
    bindings = Width(s.dc, "Bindings");
    logging = Width(s.dc, "Logging");
    log = Width(s.dc, "Log");
  }
  // The cases rely on these: a Logging-wide fill must leave part of Bindings, and Bindings must
  // extend past the 30-pixel hole and the 10-20 middle fill.
  ASSERT_GT(bindings, logging);
  ASSERT_GT(bindings, 30);
  // The whole text cell in pixels; a width of 50, say, gives 650.
  const LONG whole = bindings * 13;
  struct Case {
    const char* what;
    std::function<void(Surface&)> draw;
    LONG showing;
  } cases[] = {
      {"a narrower fill and text: only the rest of the wider text shows",
       [&](Surface& s) {
         s.Fill({0, 0, logging, 13});
         s.Text("Logging", 0, 0);
       },
       (bindings - logging) * 13},
      {"a fill over the middle",
       [](Surface& s) {
         // 10 columns by 13 rows of the cell are covered, so 130 pixels are hidden.
         s.Fill({10, 0, 20, 13});
       },
       whole - 130},
      {"a fill over a corner",
       [&](Surface& s) {
         // The fill overlaps the cell in columns bindings-8 to bindings (8 pixels) and rows 10 to
         // 13 (3 rows), hiding 8 * 3 = 24 pixels.
         s.Fill({bindings - 8, 10, bindings + 12, 20});
       },
       whole - 8 * 3},
      {"a fill wider than the text",
       [](Surface& s) {
         // The fill covers the whole surface, so nothing of Bindings may show and its entry must
         // be gone.
         s.Fill({0, 0, 100, 40});
       },
       0},
      {"a fill beside it",
       [&](Surface& s) {
         // The fill starts at the text's right edge, so it touches nothing of the cell.
         s.Fill({bindings, 0, 100, 13});
       },
       whole},
      {"a text drawn transparent", [](Surface& s) { s.Text("Logging", 0, 0); }, whole},
      {"a text drawn opaque hides its cell", [](Surface& s) { s.Text("Log", 0, 0, OPAQUE); }, whole - log * 13},
      {"an opaque rectangle of ExtTextOutA",
       [](Surface& s) {
         const RECT box{0, 0, 24, 13};
         // An empty string with ETO_OPAQUE still paints the 24 x 13 box, hiding that part of the
         // cell.
         ExtTextOutA(s.dc, 0, 0, ETO_OPAQUE, &box, "", 0, nullptr);
       },
       whole - 24 * 13},
      {"a fill where the clip region leaves a hole",
       [](Surface& s) {
         HRGN hole = CreateRectRgn(0, 0, 30, 13);
         // RGN_DIFF takes the 30 x 13 hole out of the clip region, so the surface-wide fill below
         // leaves only the hole of Bindings showing.
         ExtSelectClipRgn(s.dc, hole, RGN_DIFF);
         DeleteObject(hole);
         s.Fill({0, 0, 100, 40});
       },
       30 * 13},
  };
  for (const Case& c : cases) {
    Surface s;
    s.Text("Bindings", 0, 0);
    c.draw(s);
    const std::vector<winplat::DrawEntry> entries = s.log->Entries();
    const winplat::DrawEntry* old = TextEntry(entries, "Bindings");
    // A dropped entry counts as 0 showing pixels, so the fully hidden case passes through this
    // line too.
    EXPECT_EQ(old ? Area(old->shown) : 0, c.showing) << c.what;
    if (c.showing == 0) {
      EXPECT_EQ(old, nullptr) << c.what << ": an entry hidden whole is dropped";
    }
    // Every entry still in the log must show somewhere; empty entries are never kept.
    for (const winplat::DrawEntry& e : entries) EXPECT_FALSE(e.shown.empty()) << c.what;
  }
}

TEST(DrawLog, EntriesShowWithinTheClipRegionAndAsDrawnPastTheSurface) {
  FreshMachine machine;
  Surface s;
  s.Text("Bindings", 70, 30);  // its cell runs 18 pixels and 3 rows past the surface: cut by pictures
  HRGN band = CreateRectRgn(0, 0, 100, 20);
  // RGN_COPY makes the band, rows 0 to 20, the whole clip region for what follows.
  ExtSelectClipRgn(s.dc, band, RGN_COPY);
  DeleteObject(band);
  // The fill lies wholly outside the band, so it adds no entry; that is why only two entries are
  // expected.
  s.Fill({0, 25, 50, 35});  // outside the clip region
  s.Text("Logging", 10, 10);
  const std::vector<winplat::DrawEntry> entries = s.log->Entries();
  ASSERT_EQ(entries.size(), 2u);
  // Bindings at (70, 30) shows 30 x 13: its width ends at the cell's right edge of 100, and all 13
  // rows count even though the surface ends at 40.
  EXPECT_EQ(Area(entries[0].shown), 30 * 13);
  // Logging's rows 10 to 23 are cut by the band at 20, leaving 10 rows.
  EXPECT_EQ(Area(entries[1].shown), Width(s.dc, "Logging") * 10);
  // Drawn again the same, a text hides its older self.
  s.Text("Logging", 10, 10);
  EXPECT_EQ(s.log->Entries().size(), 2u);
  winplat::DrawEntry line;
  line.kind = winplat::DrawKind::Line;
  // The rect holds the two end points (5, 9) and (5, 2); the box counts both ends, so 9 - 2 + 1 =
  // 8 pixels of one column.
  line.rect = {5, 9, 5, 2};
  EXPECT_EQ(Area({winplat::EntryBox(line)}), 8) << "a vertical line's pixels, both ends counted";
}

TEST(DrawLog, ACopyHidesWhatItLandsOnAndBringsWhatShowsInItsSource) {
  FreshMachine machine;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // The bitmap is 60 x 13: one cell row, matching the area copied below.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 13);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SetBkMode(memory, TRANSPARENT);
  RECT cell{0, 0, 60, 13};
  DrawTextA(memory, "Old", -1, &cell, DT_SINGLELINE);
  HBRUSH red = CreateSolidBrush(kRed);
  const RECT over{0, 0, Width(memory, "Ol"), 13};
  FillRect(memory, &over, red);  // hides "Ol"
  SetBkMode(memory, TRANSPARENT);
  // New is drawn transparent over the same cell, so both Old (with only its "d" showing) and New
  // stay in the bitmap's log.
  DrawTextA(memory, "New", -1, &cell, DT_SINGLELINE);

  Surface s;
  s.Text("Bindings", 0, 0);
  s.Text("Other", 0, 20);
  // SRCAND mixes pixels only, so it leaves the target's entries as they were.
  ASSERT_TRUE(BitBlt(s.dc, 30, 0, 60, 13, memory, 0, 0, SRCAND));
  ASSERT_GT(Width(s.dc, "Bindings"), 30);
  EXPECT_EQ(Area(TextEntry(s.log->Entries(), "Bindings")->shown), Width(s.dc, "Bindings") * 13)
      << "a mask only mixes pixels";
  // SRCCOPY at x 30 hides Bindings from column 30 on and brings the bitmap's entries, moved 30 to
  // the right.
  ASSERT_TRUE(BitBlt(s.dc, 30, 0, 60, 13, memory, 0, 0, SRCCOPY));
  const std::vector<winplat::DrawEntry> entries = s.log->Entries();
  EXPECT_EQ(Area(TextEntry(entries, "Bindings")->shown), 30 * 13);
  EXPECT_EQ(Area(TextEntry(entries, "Other")->shown), Width(s.dc, "Other") * 13) << "outside the copy";
  const winplat::DrawEntry* copiedOld = TextEntry(entries, "Old");
  ASSERT_NE(copiedOld, nullptr);
  // The copied entry keeps its place relative to the source: left 0 in the bitmap becomes 30 on
  // the surface.
  EXPECT_EQ(copiedOld->rect.left, 30);
  EXPECT_EQ(Area(copiedOld->shown), (Width(memory, "Old") - Width(memory, "Ol")) * 13)
      << "only the \"d\" still showed in the bitmap";
  EXPECT_EQ(Area(TextEntry(entries, "New")->shown), Width(memory, "New") * 13);

  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteObject(red);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(DrawLog, AFocusFrameDrawnTwiceIsGone) {
  FreshMachine machine;
  Surface s;
  const RECT frame{2, 2, 40, 15};
  // Collects the focus frame entries in log order; it is called again after each step because the
  // log changes.
  auto frames = [&] {
    std::vector<winplat::DrawEntry> found;
    for (const winplat::DrawEntry& e : s.log->Entries())
      if (e.kind == winplat::DrawKind::FocusFrame) found.push_back(e);
    return found;
  };
  ASSERT_TRUE(DrawFocusRect(s.dc, &frame));
  ASSERT_EQ(frames().size(), 1u);
  s.Text("Label", 4, 2);
  // Drawing the same rectangle again removes the first frame, even with the Label drawn in
  // between.
  ASSERT_TRUE(DrawFocusRect(s.dc, &frame));
  EXPECT_TRUE(frames().empty()) << "the second drawing inverts the first back";
  // The text drawn between the two frames is left untouched by the second inversion.
  ASSERT_NE(TextEntry(s.log->Entries(), "Label"), nullptr);

  // Drawn over in part, the first frame shows only outside the fill; inverting again
  // takes that away and draws the frame where the fill is.
  const RECT other{50, 2, 90, 15};
  ASSERT_TRUE(DrawFocusRect(s.dc, &other));
  s.Fill({50, 2, 70, 15});
  ASSERT_TRUE(DrawFocusRect(s.dc, &other));
  const std::vector<winplat::DrawEntry> now = frames();
  ASSERT_EQ(now.size(), 1u);
  // The fill covers columns 50 to 70, so after the second inversion the frame shows on 20 x 13
  // pixels there and nowhere in 70 to 90.
  EXPECT_EQ(Area(now[0].shown), 20 * 13);
  EXPECT_EQ(Area(winplat::ClipRects(now[0].shown, {70, 2, 90, 15})), 0);

  const RECT elsewhere{2, 20, 40, 33};
  ASSERT_TRUE(DrawFocusRect(s.dc, &elsewhere));
  ASSERT_TRUE(DrawFocusRect(s.dc, &frame));
  // Three frames: the one at other, the one at elsewhere, and a new one at frame, whose earlier
  // drawing was already inverted away.
  EXPECT_EQ(frames().size(), 3u) << "frames at other places stay";
  EXPECT_FALSE(DrawFocusRect(s.dc, nullptr));
  // A DC that is created and deleted at once serves as a dead handle here and in the other tests.
  HDC dead = CreateCompatibleDC(nullptr);
  DeleteDC(dead);
  EXPECT_FALSE(DrawFocusRect(dead, &frame));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace

}  // namespace draw_log_test
