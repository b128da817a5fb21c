// Which children the parent's erase leaves alone, themed and not.
#include "ui/erase_clip.h"

#include <gtest/gtest.h>

#include <string>

#include "winplat/testing.h"
#include "winplat/ui.h"

namespace {

using winplat::testing::FreshMachine;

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
      EXPECT_EQ(ExcludeFromEraseTest(child), themed ? c.themed : c.plain)
          << c.cls << " style 0x" << std::hex << c.style << (themed ? " themed" : " plain");
    }
    EXPECT_FALSE(ExcludeFromEraseTest(nullptr)) << "no class name";
    DestroyWindow(parent);
  }
}

}  // namespace
