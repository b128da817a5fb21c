// Which children the parent's erase leaves alone, themed and not.
#include "ui/erase_clip.h"

#include <gtest/gtest.h>

#include <string>

#include "win/commctrl.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace erase_clip_test {

namespace {

using winplat::testing::FreshMachine;

// Checks which child windows the parent's erase must leave alone. ExcludeFromEraseTest is first
// asked about each class and style pair on a plain and on a themed machine. Then EraseClipSubclass
// is attached to a parent that paints itself, and the pixels under each child are read back. The
// first test depends only on each child's class name and styles, so the toolbar class is
// registered as a plain window that passes everything to DefWindowProcA. The second test paints
// the parent red, subclasses it, repaints it blue, and expects red to survive only under the
// children that are excluded.
TEST(EraseClip, WhichChildrenPaintTheirWholeRectangle) {
  const struct {
    const char* cls;
    DWORD style, exStyle;
    bool plain, themed;
  } cases[] = {
      {"Edit", 0, 0, true, true},
      {"SysListView32", 0, 0, true, true},
      {"Edit", 0, WS_EX_TRANSPARENT, false, false},
      {"Button", BS_GROUPBOX, 0, false, false},
      {"Button", BS_PUSHBUTTON, 0, true, false},
      {"Button", BS_DEFPUSHBUTTON, 0, true, false},
      {"Button", BS_AUTORADIOBUTTON, 0, true, false},
      {"Button", BS_AUTO3STATE, 0, true, false},
      {"Button", BS_PUSHBOX, 0, true, false},
      {"Button", BS_AUTOCHECKBOX, 0, true, true},
      {"Button", BS_OWNERDRAW, 0, true, true},
      {"Static", SS_LEFT, 0, true, true},
      {"Static", SS_ETCHEDFRAME, 0, false, false},
      {"Static", SS_GRAYFRAME, 0, false, false},
      {"Static", SS_ICON, 0, true, true},
      {"Static", SS_ICON | SS_CENTERIMAGE, 0, false, false},
      {"Static", SS_ENHMETAFILE | SS_CENTERIMAGE, 0, false, false},
      {"Static", SS_ETCHEDHORZ | SS_CENTERIMAGE, 0, true, true},
      {"SysTabControl32", 0, 0, true, false},
      {"ToolbarWindow32", 0, 0, true, true},
      {"ToolbarWindow32", TBSTYLE_FLAT, 0, false, false},
      {"ToolbarWindow32", TBSTYLE_WRAPABLE, 0, false, false},
      {"ToolbarWindow32", TBSTYLE_TRANSPARENT, 0, false, false},
  };
  for (const bool themed : {false, true}) {
    FreshMachine machine;
    // Themes are switched through the machine's profile, and every case is checked under both
    // settings.
    machine.SetProfileValue("modules", "themes", themed ? "1" : "0");
    WNDCLASSEXA toolbar{};
    toolbar.cbSize = sizeof toolbar;
    toolbar.lpfnWndProc = DefWindowProcA;
    toolbar.lpszClassName = "ToolbarWindow32";
    ASSERT_NE(RegisterClassExA(&toolbar), 0);
    HWND parent =
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    for (const auto& c : cases) {
      HWND child = CreateWindowExA(c.exStyle, c.cls, "", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 20, 20, parent, nullptr,
                                   nullptr, nullptr);
      ASSERT_NE(child, nullptr) << c.cls;
      // With themes off, a plain push button or a tab control is left alone by the erase. With
      // themes on, the same child is erased, as the table's columns show.
      EXPECT_EQ(ExcludeFromEraseTest(child), themed ? c.themed : c.plain)
          << c.cls << " style 0x" << std::hex << c.style << (themed ? " themed" : " plain");
    }
    // A null window has no class name to look up, so it is never excluded.
    EXPECT_FALSE(ExcludeFromEraseTest(nullptr)) << "no class name";
    DestroyWindow(parent);
  }
}

// Set by the test before each repaint, so the two erases can be told apart by colour.
COLORREF g_eraseColor = 0;

// Fills the whole client rectangle and returns 1, so the default erase is skipped. Any pixel left
// untouched therefore shows that this fill was clipped.
LRESULT CALLBACK EraseParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(g_eraseColor);
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    DeleteObject(brush);
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(EraseClip, TheEraseSparesClippedChildren) {
  FreshMachine machine;
  machine.SetProfileValue("modules", "themes", "0");
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = EraseParentProc;
  cls.lpszClassName = "EraseParent";
  ASSERT_NE(RegisterClassExA(&cls), 0);
  HWND parent =
      CreateWindowExA(0, "EraseParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  // Every child is 30 by 30 at y 20, placed at the given x. The x values leave gaps between
  // children, and the last child ends at 195 inside the 200-pixel parent.
  auto child = [&](const char* cls, DWORD style, DWORD exStyle, int x) {
    return CreateWindowExA(exStyle, cls, "", WS_CHILD | style, x, 20, 30, 30, parent, nullptr, nullptr, nullptr);
  };
  const struct {
    const char* name;
    HWND child;
    bool spared;
  } children[] = {
      {"edit", child("Edit", WS_VISIBLE, 0, 10), true},
      {"list view", child("SysListView32", WS_VISIBLE | LVS_REPORT, 0, 50), true},
      {"group box", child("Button", WS_VISIBLE | BS_GROUPBOX, 0, 90), false},
      {"hidden edit", child("Edit", 0, 0, 130), false},
      {"transparent edit", child("Edit", WS_VISIBLE, WS_EX_TRANSPARENT, 165), false},
  };
  constexpr COLORREF kBefore = RGB(200, 0, 0), kAfter = RGB(0, 0, 200);
  g_eraseColor = kBefore;
  InvalidateRect(parent, nullptr, TRUE);
  winplat::Ui().PumpUntilIdle();
  // Fixes the before colour everywhere, including under the children, before the subclass is
  // attached.
  ASSERT_EQ(winplat::Ui().Pixel(parent, 5, 5), kBefore);
  ASSERT_TRUE(SubclassWindow(parent, RefPtr<SubclassHandler>(new EraseClipSubclass)));
  g_eraseColor = kAfter;
  InvalidateRect(parent, nullptr, TRUE);
  // Point (5,5) lies above and left of every child, so it is always erased.
  EXPECT_EQ(winplat::Ui().Pixel(parent, 5, 5), kAfter) << "outside the children";
  for (const auto& c : children) {
    RECT rect{};
    GetWindowRect(c.child, &rect);
    // Converts the child's screen rectangle into parent client coordinates, where the pixels are
    // read.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    const COLORREF expected = c.spared ? kBefore : kAfter;
    EXPECT_EQ(winplat::Ui().Pixel(parent, rect.left, rect.top), expected) << c.name;
    EXPECT_EQ(winplat::Ui().Pixel(parent, rect.right - 1, rect.bottom - 1), expected) << c.name;
    // The pixel one beyond the bottom-right corner belongs to the parent, so it takes the new
    // colour even next to a spared child.
    EXPECT_EQ(winplat::Ui().Pixel(parent, rect.right, rect.bottom), kAfter) << c.name << ": just outside";
  }
  DestroyWindow(parent);
}

}  // namespace

}  // namespace erase_clip_test
