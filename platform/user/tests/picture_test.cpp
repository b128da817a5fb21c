#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/picture/picture.h"
#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace picture_test {

namespace {

using winplat::testing::FreshMachine;

std::string Rgb(COLORREF color) {
  return std::to_string(GetRValue(color)) + "," + std::to_string(GetGValue(color)) + "," +
         std::to_string(GetBValue(color));
}

// Where a point of a window's client area lies in a picture of `top`.
POINT InPicture(HWND top, HWND window, LONG x, LONG y) {
  RECT frame{};
  GetWindowRect(top, &frame);
  POINT p{x, y};
  ClientToScreen(window, &p);
  return {p.x - frame.left, p.y - frame.top};
}

TEST(Pictures, TheWholeDialogJudgedByPngcheckPillowAndXml) {
  FreshMachine machine;
  qtest::TempDir dir("pictures");
  const uitest::Template whole = uitest::WholeDialog();
  HWND dialog = CreateDialogIndirectParamA(nullptr, whole.Get(), nullptr, uitest::TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND check = GetDlgItem(dialog, 1002);
  SetFocus(GetDlgItem(dialog, 1001));
  winplat::Ui().Type("abc");
  winplat::Ui().Click(check);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  ASSERT_EQ(GetFocus(), check);

  RECT focus{};
  bool framed = false;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(check)) {
    if (e.kind != winplat::DrawKind::FocusFrame) continue;
    focus = e.rect;
    framed = true;
  }
  ASSERT_TRUE(framed) << "the focused check box draws its focus frame";

  const std::string png = dir.File("whole.png"), svg = dir.File("whole.svg");
  ASSERT_TRUE(winplat::SavePng(dialog, png));
  ASSERT_TRUE(winplat::SaveSvg(dialog, svg));
  EXPECT_EQ(qtest::Run("pngcheck -q " + qtest::Quote(png)).status, 0);

  RECT window{};
  GetWindowRect(dialog, &window);
  const POINT corner = InPicture(dialog, check, focus.left, focus.top);
  const POINT background = InPicture(dialog, dialog, 2, 2);
  std::ostringstream request;
  request << png << " " << corner.x << " " << corner.y << " " << background.x << " " << background.y;
  const std::string answer = qtest::PythonLine("png_probe.py", request.str());
  EXPECT_EQ(answer, std::to_string(window.right - window.left) + " " + std::to_string(window.bottom - window.top) +
                        " " + Rgb(GetSysColor(COLOR_WINDOWTEXT)) + " " + Rgb(GetSysColor(COLOR_BTNFACE)));

  const std::string parsed = qtest::PythonLine("svg_probe.py", svg);
  EXPECT_EQ(parsed.substr(0, parsed.find(' ')), "{http://www.w3.org/2000/svg}svg");
  EXPECT_NE(parsed.find(std::to_string(window.right - window.left)), std::string::npos);
  EXPECT_FALSE(winplat::SavePng(reinterpret_cast<HWND>(0x2), png));
}

TEST(Pictures, TheLogsShowWhatTheControlsDrew) {
  FreshMachine machine;
  const uitest::Template whole = uitest::WholeDialog();
  HWND dialog = CreateDialogIndirectParamA(nullptr, whole.Get(), nullptr, uitest::TestDialogProc, 0);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  struct Case {
    int id;
    winplat::DrawKind kind;
    std::string text;
    COLORREF color;
  } cases[] = {
      {IDOK, winplat::DrawKind::Frame, "", GetSysColor(COLOR_WINDOWFRAME)},  // the default button's heavy frame
      {IDOK, winplat::DrawKind::Text, "OK", GetSysColor(COLOR_BTNTEXT)},
      {IDCANCEL, winplat::DrawKind::Text, "Cancel", GetSysColor(COLOR_GRAYTEXT)},  // greyed when disabled
      {1002, winplat::DrawKind::Text, "Remember", GetSysColor(COLOR_WINDOWTEXT)},
  };
  for (const Case& c : cases) {
    bool found = false;
    for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(GetDlgItem(dialog, c.id)))
      if (e.kind == c.kind && e.text == c.text && e.color == c.color) found = true;
    EXPECT_TRUE(found) << c.id << " " << c.text;
  }
  bool caption = false;
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(dialog))
    if (e.nonClient && e.kind == winplat::DrawKind::Text && e.text == "Whole") caption = true;
  EXPECT_TRUE(caption);
}

TEST(Pictures, SurfacePixelsShowUnderTheOutlines) {
  FreshMachine machine;
  qtest::TempDir dir("pixels");
  const uitest::Template whole = uitest::WholeDialog();
  HWND dialog = CreateDialogIndirectParamA(nullptr, whole.Get(), nullptr, uitest::TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(winplat::Ui().Pixel(dialog, 2, 2), GetSysColor(COLOR_BTNFACE)) << "the erased background";
  EXPECT_EQ(winplat::Ui().Pixel(dialog, -1, 2), CLR_INVALID);

  // A red square copied from a memory DC: pixels only, nothing in the draw log.
  HDC client = GetDC(dialog);
  HDC memory = CreateCompatibleDC(client);
  HBITMAP bitmap = CreateCompatibleBitmap(client, 4, 4);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 4, 4};
  FillRect(memory, &all, red);
  ASSERT_TRUE(BitBlt(client, 3, 3, 4, 4, memory, 0, 0, SRCCOPY));
  SelectObject(memory, previous);
  DeleteObject(red);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(dialog, client);
  EXPECT_EQ(winplat::Ui().Pixel(dialog, 4, 4), RGB(255, 0, 0));

  const std::string png = dir.File("pixels.png");
  ASSERT_TRUE(winplat::SavePng(dialog, png));
  RECT window{};
  GetWindowRect(dialog, &window);
  const POINT square = InPicture(dialog, dialog, 5, 5), background = InPicture(dialog, dialog, 8, 8);
  std::ostringstream request;
  request << png << " " << square.x << " " << square.y << " " << background.x << " " << background.y;
  EXPECT_EQ(qtest::PythonLine("png_probe.py", request.str()), std::to_string(window.right - window.left) + " " +
                                                                  std::to_string(window.bottom - window.top) +
                                                                  " 255,0,0 " + Rgb(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace

}  // namespace picture_test
