/*
 * Tests the font and text-size helpers on windows and fonts made under a FreshMachine.
 * GetWindowFont must return a window's own WM_SETFONT font, else its parent's font at the time of
 * the call, else DEFAULT_GUI_FONT, and GetWindowLogFont must describe that same font.
 * SizeWindowToText must resize a static to its text's extent plus two by the 13-pixel font height
 * without moving it, and must fail on a destroyed window. GetTextExtentW's width for UTF-16 text
 * is compared with GetTextExtentPoint32A's width for the matching narrow string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/text_measure.h"
#include "winplat/testing.h"

namespace text_measure_test {

namespace {

using winplat::testing::FreshMachine;

HFONT MakeFont(const char* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  // lfFaceName starts zeroed and strncpy copies at most one byte less than its size, so the name
  // stays terminated even when it is too long.
  std::strncpy(font.lfFaceName, face, sizeof(font.lfFaceName) - 1);
  return CreateFontIndirectA(&font);
}

// Without a parent the static is made a popup, since a child window needs one.
HWND Static(const char* text, HWND parent, int x = 0, int y = 0, int cx = 100, int cy = 20) {
  return CreateWindowExA(0, "Static", text, (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, cx, cy, parent, nullptr,
                         nullptr, nullptr);
}

TEST(TextMeasure, WindowFontFallsBackToTheParentThenTheGuiFont) {
  FreshMachine machine;
  HFONT own = MakeFont("MS Shell Dlg", -11), parentFont = MakeFont("Tahoma", -13);
  HWND parent = Static("parent", nullptr);
  HWND withFont = Static("a", parent);
  HWND without = Static("b", parent);
  SendMessageA(withFont, WM_SETFONT, reinterpret_cast<WPARAM>(own), FALSE);
  HWND orphan = Static("c", nullptr);

  EXPECT_EQ(GetWindowFont(withFont), own);
  // The parent has no font yet, so the fallback ends at the GUI font.
  EXPECT_EQ(GetWindowFont(without), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SendMessageA(parent, WM_SETFONT, reinterpret_cast<WPARAM>(parentFont), FALSE);
  // The fallback is worked out on each call: setting the parent's font afterwards changes what the
  // child without a font reports.
  EXPECT_EQ(GetWindowFont(without), parentFont);
  EXPECT_EQ(GetWindowFont(orphan), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));

  LOGFONTA font{};
  ASSERT_TRUE(GetWindowLogFont(font, without));
  EXPECT_STREQ(font.lfFaceName, "Tahoma");
  EXPECT_EQ(font.lfHeight, -13);
  ASSERT_TRUE(GetWindowLogFont(font, withFont));
  EXPECT_STREQ(font.lfFaceName, "MS Shell Dlg");
  DeleteObject(own);
  DeleteObject(parentFont);
}

// The width of narrow text in a font, as GetTextExtentPoint32A measures it.
LONG Extent(HFONT font, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

TEST(TextMeasure, ExtentsAndSizingToText) {
  FreshMachine machine;
  // The font model: "MS Shell Dlg" at -11 is 13 pixels high; the window is two wider
  // than its text.
  HFONT normal = MakeFont("MS Shell Dlg", -11), bold = MakeFont("MS Shell Dlg", -11, FW_BOLD);
  HWND parent = Static("parent", nullptr, 0, 0, 400, 300);
  struct Case {
    const char* text;
    HFONT font;
    LONG width, height;  // of the window afterwards
  } cases[] = {
      {"Hello", normal, Extent(normal, "Hello") + 2, 13},
      {"Hello", bold, Extent(bold, "Hello") + 2, 13},
      {"Load Defaults", normal, Extent(normal, "Load Defaults") + 2, 13},
      {"", normal, 2, 13},
  };
  // Each case uses a fresh 200 x 40 static at (7, 9), so its size afterwards comes from the sizing
  // alone; empty text gives just the 2 extra pixels.
  for (const Case& c : cases) {
    HWND link = Static(c.text, parent, 7, 9, 200, 40);
    ASSERT_TRUE(SizeWindowToText(link, c.font)) << c.text;
    RECT r{};
    GetWindowRect(link, &r);
    EXPECT_EQ(r.right - r.left, c.width) << c.text;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.text;
    POINT at{r.left, r.top};
    ScreenToClient(parent, &at);
    EXPECT_EQ(at.x, 7);  // not moved
    EXPECT_EQ(at.y, 9);
    DestroyWindow(link);
  }
  const SIZE extent = GetTextExtentW(Utf16Text(u"caf\u00e9 \u20ac"), parent, normal);
  // The narrow string holds the single-byte codes for the same two non-ASCII characters, so both
  // measurements are expected to agree.
  EXPECT_EQ(extent.cx, Extent(normal, "caf\xe9 \x80"));
  EXPECT_EQ(extent.cy, 13);

  HWND dead = Static("x", parent);
  DestroyWindow(dead);
  // A destroyed handle makes SizeWindowToText report failure instead of sizing anything.
  EXPECT_FALSE(SizeWindowToText(dead, normal));
  DeleteObject(normal);
  DeleteObject(bold);
}

}  // namespace

}  // namespace text_measure_test
