/*
 * Checks the platform's system services against its profile and transcript. Metrics and colours
 * are read from profile values that a test can change, and the work area and non-client metrics
 * come from SystemParametersInfoA. Stock icons and cursors are shared by handle, and the system
 * menu decides whether SC_CLOSE becomes WM_CLOSE. Beeps and message boxes are written to the
 * transcript, and scripted answers choose a box's result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace system_test {

namespace {

using winplat::testing::FreshMachine;

TEST(System, MetricsAndColoursComeFromTheProfile) {
  FreshMachine machine;
  struct Metric {
    int index;
    const char* key;
  } metrics[] = {{SM_CXSCREEN, "cxscreen"}, {SM_CYCAPTION, "cycaption"},     {SM_CXVSCROLL, "cxvscroll"},
                 {SM_CYSIZE, "cysize"},     {SM_CXMENUCHECK, "cxmenucheck"}, {SM_CXFRAME, "cxframe"}};
  for (const Metric& m : metrics)
    EXPECT_EQ(GetSystemMetrics(m.index), std::stoi(winplat::ProfileValue("metrics", m.key))) << m.key;
  // An unknown index gives 0 rather than an error.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
  // A profile change takes effect on the next call without restarting anything.
  machine.SetProfileValue("metrics", "cycaption", "23");
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  machine.SetProfileValue("colors", "btnface", "1 2 3");
  // COLOR_3DFACE and COLOR_BTNFACE are the same index, so both read the "btnface" key.
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(1, 2, 3));
  LOGBRUSH brush{};
  GetObjectA(GetSysColorBrush(COLOR_BTNFACE), sizeof brush, &brush);
  EXPECT_EQ(brush.lbColor, RGB(1, 2, 3));
  // Deleting the system colour brush reports success, yet the next query still finds a live brush.
  EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
  EXPECT_EQ(GetObjectA(GetSysColorBrush(COLOR_BTNFACE), sizeof brush, &brush), static_cast<int>(sizeof brush));
}

TEST(System, ParametersGiveTheWorkAreaAndNonClientMetrics) {
  FreshMachine machine;
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.right, 1024);
  EXPECT_EQ(area.bottom, 738);
  NONCLIENTMETRICSA metrics{};
  // A size of 340 is accepted and 344 is refused with ERROR_INVALID_PARAMETER. The cbSize field is
  // checked, not the buffer.
  metrics.cbSize = 340;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
  EXPECT_EQ(metrics.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
  EXPECT_EQ(metrics.iBorderWidth, GetSystemMetrics(SM_CXBORDER));
  EXPECT_STREQ(metrics.lfCaptionFont.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(metrics.lfCaptionFont.lfWeight, FW_BOLD);
  EXPECT_EQ(metrics.lfMessageFont.lfHeight, -11);
  metrics.cbSize = 344;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An unknown action fails.
  EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &area, 0));
  // The registered fault makes the next otherwise valid call fail.
  winplat::Faults().Add("SystemParametersInfoA", ERROR_ACCESS_DENIED, 1);
  metrics.cbSize = sizeof metrics;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
}

// Hot spots sit at half the image size: the default 32 x 32 gives 16,16 and a requested 16 x 16
// gives 8,8.
TEST(System, IconsAndCursorsAreSharedWithTheirHotSpotsInTheMiddle) {
  FreshMachine machine;
  struct Case {
    HANDLE handle;
    DWORD hotX, hotY;
  } cases[] = {
      {LoadIconA(nullptr, IDI_QUESTION), 16, 16},
      {LoadImageA(nullptr, IDI_QUESTION, IMAGE_ICON, 16, 16, LR_SHARED), 8, 8},
      {LoadCursorA(nullptr, IDC_HAND), 16, 16},
      {LoadImageA(nullptr, IDI_HAND, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE), 16, 16},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.handle, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(c.handle), &info));
    EXPECT_EQ(info.xHotspot, c.hotX);
    EXPECT_EQ(info.yHotspot, c.hotY);
  }
  // Loading the same stock icon twice gives one handle; different ids give different handles.
  EXPECT_EQ(LoadIconA(nullptr, IDI_QUESTION), LoadIconA(nullptr, IDI_QUESTION));
  EXPECT_NE(LoadIconA(nullptr, IDI_QUESTION), LoadIconA(nullptr, IDI_HAND));
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(117)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  HICON shared = LoadIconA(nullptr, IDI_ASTERISK);
  // Destroying a shared icon reports success, but the handle stays usable.
  EXPECT_TRUE(DestroyIcon(shared));
  ICONINFO info{};
  EXPECT_TRUE(GetIconInfo(shared, &info));
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  // SetCursor returns the previous cursor, so setting null hands back the arrow.
  EXPECT_EQ(SetCursor(nullptr), arrow);
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST(System, TheSystemMenuDecidesOverClosing) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  HMENU menu = GetSystemMenu(top, FALSE);
  ASSERT_NE(menu, nullptr);
  // Asking again without reverting returns the same menu.
  EXPECT_EQ(GetSystemMenu(top, FALSE), menu);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), 0u);
  // 0xFFFFFFFF means the item is absent; the window has no WS_THICKFRAME.
  EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND), 0xFFFFFFFFu) << "no sizing frame";
  uitest::Log().clear();
  SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(uitest::Only(uitest::Log(), {"WM_CLOSE"}), std::vector<std::string>{"top:WM_CLOSE"});
  HWND other = uitest::MakeTopLevel("other", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  menu = GetSystemMenu(other, FALSE);
  // Once SC_CLOSE is removed, a second removal fails and the command sends no WM_CLOSE, so the
  // window survives.
  EXPECT_TRUE(RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_FALSE(RemoveMenu(menu, SC_CLOSE, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
  uitest::Log().clear();
  SendMessageA(other, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(uitest::Only(uitest::Log(), {"WM_CLOSE"}).empty());
  EXPECT_TRUE(IsWindow(other));
  // An invalid menu handle also reads as absent.
  EXPECT_EQ(GetMenuState(reinterpret_cast<HMENU>(0x1234), SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST(System, BeepsAndWideBoxesGoToTheTranscript) {
  FreshMachine machine;
  winplat::Transcript().Clear();
  EXPECT_TRUE(MessageBeep(MB_ICONQUESTION));
  // The beep type is logged in hex; MB_ICONQUESTION is 0x20.
  EXPECT_EQ(winplat::Transcript().Texts("MessageBeep"), std::vector<std::string>{"0x00000020"});
  EXPECT_EQ(MessageBoxW(nullptr, u"Do you want to remove all current entries?", u"Confirm Remove Entries",
                        MB_ICONQUESTION | MB_OKCANCEL),
            IDOK);
  const std::vector<std::string> boxes = winplat::Transcript().Texts("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  // A box is logged as "caption | text | flags"; 0x21 is MB_ICONQUESTION | MB_OKCANCEL. With no
  // script it answers IDOK.
  EXPECT_EQ(boxes[0], "Confirm Remove Entries | Do you want to remove all current entries? | 0x00000021");
  // The script chooses the answer of the next box with this caption.
  winplat::Ui().RunScript("messagebox \"Confirm Remove Entries\": cancel");
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Confirm Remove Entries", MB_OKCANCEL), IDCANCEL);
}

}  // namespace

}  // namespace system_test
