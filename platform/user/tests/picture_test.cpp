/*
 * Checks the pictures of a dialog against what it drew. PNG and SVG files saved by winplat are
 * judged by pngcheck and by Python probe scripts. The per-window draw logs are checked for texts
 * and colours, and surface pixels for drawing that bypasses the log. Two checks report texts
 * showing over other texts and labels too wide for their control. A UI script run while a modal
 * dialog is up saves pictures under the root, and only the names it accepts produce files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/judges.h"
#include "testing/temp_dir.h"
#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/picture.h"
#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace picture_test {

namespace {

using winplat::testing::FreshMachine;

// Formats a colour as decimal "r,g,b", the form the probe's answer is compared in, e.g.
// RGB(255,0,0) gives "255,0,0".
std::string Rgb(COLORREF color) {
  return std::to_string(GetRValue(color)) + "," + std::to_string(GetGValue(color)) + "," +
         std::to_string(GetBValue(color));
}

// Where a point of a window's client area lies in a picture of `top`.
POINT InPicture(HWND top, HWND window, LONG x, LONG y) {
  // A picture covers the whole window rectangle of `top`, frame included, so the client point goes
  // to the screen and is then taken relative to that rectangle. E.g. with the frame at (100,50)
  // and the point at screen (104,80), the result is (4,30).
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
  // Typing into 1001 and then clicking 1002 leaves the focus on the check box. Cancel is disabled
  // so its greyed drawing is part of the picture.
  SetFocus(GetDlgItem(dialog, 1001));
  winplat::Ui().Type("abc");
  winplat::Ui().Click(check);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  ASSERT_EQ(GetFocus(), check);

  RECT focus{};
  bool framed = false;
  // Keeps the rectangle of the last focus frame in the log, the latest drawing and so what the
  // picture shows.
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(check)) {
    if (e.kind != winplat::DrawKind::FocusFrame) continue;
    focus = e.rect;
    framed = true;
  }
  ASSERT_TRUE(framed) << "the focused check box draws its focus frame";

  const std::string png = dir.File("whole.png"), svg = dir.File("whole.svg");
  ASSERT_TRUE(winplat::SavePng(dialog, png));
  ASSERT_TRUE(winplat::SaveSvg(dialog, svg));
  // pngcheck with -q exits 0 only for a well-formed PNG.
  EXPECT_EQ(qtest::Run("pngcheck -q " + qtest::Quote(png)).status, 0);

  RECT window{};
  GetWindowRect(dialog, &window);
  // The probe is expected to report the focus frame's top-left corner in the window-text colour
  // and client point (2,2) in the button-face colour.
  const POINT corner = InPicture(dialog, check, focus.left, focus.top);
  const POINT background = InPicture(dialog, dialog, 2, 2);
  std::ostringstream request;
  // The request is the path, a tab, then the x y pairs of the two points. The answer is the
  // picture's width and height followed by the colour at each point.
  request << png << "\t" << corner.x << " " << corner.y << " " << background.x << " " << background.y;
  const std::string answer = qtest::PythonLine("png_probe.py", request.str());
  EXPECT_EQ(answer, std::to_string(window.right - window.left) + " " + std::to_string(window.bottom - window.top) +
                        " " + Rgb(GetSysColor(COLOR_WINDOWTEXT)) + " " + Rgb(GetSysColor(COLOR_BTNFACE)));

  // The probe's first word is the root element's tag in namespace-qualified form, which must be
  // the SVG namespace. The dialog's width must appear somewhere in the rest.
  const std::string parsed = qtest::PythonLine("svg_probe.py", svg);
  EXPECT_EQ(parsed.substr(0, parsed.find(' ')), "{http://www.w3.org/2000/svg}svg");
  EXPECT_NE(parsed.find(std::to_string(window.right - window.left)), std::string::npos);
  // A handle that names no window makes SavePng fail.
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
  // The caption is drawn in the non-client area, so it is looked for among the dialog's non-client
  // text entries.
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
  // Pixel takes client coordinates. Point (2,2) is the erased background, and a negative
  // coordinate lies outside the surface, giving CLR_INVALID.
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
  // Copies the 4x4 red square to client (3,3), so it covers 3..6 on both axes. Point (4,4) is
  // inside it, and below (5,5) is inside while (8,8) is background.
  ASSERT_TRUE(BitBlt(client, 3, 3, 4, 4, memory, 0, 0, SRCCOPY));
  // The previous bitmap goes back into the memory DC before the red bitmap is deleted, since a
  // bitmap still selected into a DC must not be deleted.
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
  request << png << "\t" << square.x << " " << square.y << " " << background.x << " " << background.y;
  EXPECT_EQ(qtest::PythonLine("png_probe.py", request.str()), std::to_string(window.right - window.left) + " " +
                                                                  std::to_string(window.bottom - window.top) +
                                                                  " 255,0,0 " + Rgb(GetSysColor(COLOR_BTNFACE)));
}

// A dialog of labels for the checks: 2001 and 2002 one above the other.
HWND LabelDialog() {
  uitest::Template t(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 160, 60, "Labels");
  t.Item("Static", "First label", WS_VISIBLE | SS_LEFT, 7, 7, 100, 10, 2001)
      .Item("Static", "Second label", WS_VISIBLE | SS_LEFT, 7, 20, 100, 10, 2002);
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  // Pumps so both labels have painted before a case changes anything.
  winplat::Ui().PumpUntilIdle();
  return dialog;
}

// Draws straight onto the window's DC with the window's font, outside any paint cycle. The
// transparent background mode leaves what lies under the text in place, and DT_NOCLIP lets the
// text run past the 200x20 rectangle.
void DrawOn(HWND window, const char* text, int x, int y) {
  HDC dc = GetDC(window);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  RECT r{x, y, x + 200, y + 20};
  DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_NOCLIP);
  ReleaseDC(window, dc);
}

void MoveOnto(HWND window, HWND target) {
  RECT r{};
  GetWindowRect(target, &r);
  // Converts the target's screen rectangle into client coordinates of the moved window's parent.
  // The count of 2 converts both corners of the RECT.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  // Raises the window to the top of the z order, so it is drawn over the target, and keeps its
  // size.
  SetWindowPos(window, HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE);
  winplat::Ui().PumpUntilIdle();
}

// Each case runs on a fresh machine and its own label dialog, and lists the overlaps as
// "first|second". The same text one pixel apart (embossing), an opaque label moved on top, and an
// owned popup covering the labels must all report nothing.
TEST(PictureChecks, TextsThatShowOverOtherTexts) {
  struct Case {
    const char* what;
    std::function<void(HWND dialog)> change;
    std::vector<std::string> overlaps;  // "first|second"
  } cases[] = {
      {"labels side by side", [](HWND) {}, {}},
      {"a later text drawn over a label",
       [](HWND d) { DrawOn(GetDlgItem(d, 2001), "Other", 20, 0); },
       {"First label|Other"}},
      {"the same text a pixel apart (embossed)", [](HWND d) { DrawOn(GetDlgItem(d, 2001), "First label", 1, 1); }, {}},
      {"an opaque label moved over another hides it",
       [](HWND d) { MoveOnto(GetDlgItem(d, 2002), GetDlgItem(d, 2001)); },
       {}},
      {"a transparent label over another",
       [](HWND d) {
         HWND first = GetDlgItem(d, 2001);
         HWND third = CreateWindowExA(WS_EX_TRANSPARENT, "Static", "Third label", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0,
                                      100, 13, d, nullptr, nullptr, nullptr);
         // Gives the new transparent label the first label's font and redraws it.
         SendMessageA(third, WM_SETFONT, SendMessageA(first, WM_GETFONT, 0, 0), TRUE);
         MoveOnto(third, first);
       },
       {"First label|Third label"}},
      {"an owned dialog over the labels hides them",
       [](HWND d) {
         uitest::Template t(WS_POPUP | WS_VISIBLE, 100, 40, "");
         t.Item("Static", "Owned label", WS_VISIBLE | SS_LEFT, 0, 0, 100, 10, 2003);
         HWND owned = CreateDialogIndirectParamA(nullptr, t.Get(), d, uitest::TestDialogProc, 0);
         RECT r{};
         GetWindowRect(GetDlgItem(d, 2001), &r);
         SetWindowPos(owned, nullptr, r.left + 5, r.top + 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         winplat::Ui().PumpUntilIdle();
       },
       {}},
  };
  for (const Case& c : cases) {
    FreshMachine machine;
    HWND dialog = LabelDialog();
    ASSERT_NE(dialog, nullptr);
    c.change(dialog);
    std::vector<std::string> found;
    for (const winplat::TextOverlap& o : winplat::OverlappingTexts(dialog)) {
      found.push_back(o.firstText + "|" + o.secondText);
      // Every reported overlap area must have positive width.
      EXPECT_LT(o.area.left, o.area.right) << c.what;
    }
    EXPECT_EQ(found, c.overlaps) << c.what;
  }
}

TEST(PictureChecks, LabelsWiderThanTheirControl) {
  FreshMachine machine;
  const std::string longText = "A label much too long for its control";
  uitest::Template t(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 200, 120, "Labels");
  // Only 3002, 3004 and 3006 should be reported, in that order. 3003 has room to wrap onto three
  // lines, 3005 and 3007 have wide enough controls, and 3008 is not visible.
  t.Item("Static", "Fits", WS_VISIBLE | SS_LEFT, 7, 7, 100, 8, 3001)
      .Item("Static", longText, WS_VISIBLE | SS_LEFT, 7, 18, 60, 8, 3002)
      .Item("Static", longText, WS_VISIBLE | SS_LEFT, 7, 30, 60, 24, 3003)  // three lines: it wraps
      .Item("Button", "&Remember the choice", WS_VISIBLE | BS_AUTOCHECKBOX, 7, 60, 60, 10, 3004)
      .Item("Button", "&Remember", WS_VISIBLE | BS_AUTOCHECKBOX, 7, 72, 100, 10, 3005)
      .Item("Button", "Cancel", WS_VISIBLE, 7, 86, 20, 14, 3006)
      .Item("Button", "Cancel", WS_VISIBLE, 40, 86, 50, 14, 3007)
      .Item("Static", "Hidden and too long to fit", SS_LEFT, 100, 7, 10, 8, 3008);
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  auto width = [&](int id) {
    RECT r{};
    GetClientRect(GetDlgItem(dialog, id), &r);
    return r.right;
  };
  // The widths as GetTextExtentPoint32A measures the shown text.
  auto extent = [&](int id, const std::string& shown) {
    HDC dc = GetDC(dialog);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetDlgItem(dialog, id), WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    ReleaseDC(dialog, dc);
    return size.cx;
  };
  struct Expected {
    int id;
    LONG measured, room;
  } expected[] = {
      {3002, extent(3002, longText), width(3002)},
      {3004, extent(3004, "Remember the choice"), width(3004) - GetSystemMetrics(SM_CXMENUCHECK) - 4},
      {3006, extent(3006, "Cancel"), width(3006) - 2 * GetSystemMetrics(SM_CXEDGE)},
  };
  const std::vector<winplat::ClippedLabel> labels = winplat::ClippedLabels(dialog);
  // The count must match before the loop pairs the reports with the expected entries by position.
  ASSERT_EQ(labels.size(), std::size(expected));
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].id, expected[i].id);
    EXPECT_EQ(labels[i].control, GetDlgItem(dialog, expected[i].id));
    EXPECT_EQ(labels[i].measured, expected[i].measured) << labels[i].text;
    EXPECT_EQ(labels[i].room, expected[i].room) << labels[i].text;
    EXPECT_GT(labels[i].measured, labels[i].room);
  }
}

TEST(Pictures, TheScriptPicturesTheDialogAndTheWindowsItOwnsInTheRoot) {
  FreshMachine machine;
  RECT dialogRect{}, ownedRect{};
  // On WM_INITDIALOG the dialog gets an owned popup starting 20 pixels left of its right edge and
  // 120 wide, so it reaches 100 pixels past that edge. The picture's width is then the dialog's
  // left to the owned window's right, while its height is expected to stay the dialog's own.
  uitest::SetDialogFunction([&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m != WM_INITDIALOG) return FALSE;
    // A window the dialog owns, reaching past its right edge.
    uitest::RegisterRecorder();
    GetWindowRect(d, &dialogRect);
    HWND owned = CreateWindowExA(0, "Recorder", "Owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, dialogRect.right - 20,
                                 dialogRect.top + 10, 120, 60, d, nullptr, nullptr, nullptr);
    GetWindowRect(owned, &ownedRect);
    return TRUE;
  });
  // The script is queued before the modal dialog runs and acts on the dialog titled "Whole". "end
  // 1" ends it, so 1 is DialogBoxIndirectParamA's result. Only "whole" and "Second.PNG" are
  // accepted; "../out", "a\b", "a/b", "C:x" and "" are refused, and the unquoted whole adds a
  // sixth script message.
  winplat::Ui().RunScript(
      "dialog \"Whole\": picture \"whole\"; picture \"Second.PNG\"; picture \"../out\"; picture \"a\\b\"; "
      "picture \"a/b\"; picture \"C:x\"; picture \"\"; picture whole; end 1");
  const uitest::Template whole = uitest::WholeDialog();
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, whole.Get(), nullptr, uitest::TestDialogProc, 0), 1);
  uitest::SetDialogFunction(nullptr);

  const std::string png = winplat::RootFile("whole.png");
  // "whole" gains ".png", while "Second.PNG" is kept as written.
  EXPECT_EQ(winplat::Transcript().Texts("Picture"), (std::vector<std::string>{png, winplat::RootFile("Second.PNG")}));
  EXPECT_EQ(winplat::Transcript().Texts("UiScript").size(), 6u) << "five names refused, one unquoted";
  EXPECT_EQ(qtest::Run("pngcheck -q " + qtest::Quote(png)).status, 0);
  // The refused "../out" must not have written a file outside the root.
  EXPECT_FALSE(std::filesystem::exists(winplat::RootFile("../out.png")));
  // With only a path and no points, the probe answers the size alone.
  const std::string size = qtest::PythonLine("png_probe.py", png);
  EXPECT_EQ(size, std::to_string(ownedRect.right - dialogRect.left) + " " +
                      std::to_string(dialogRect.bottom - dialogRect.top));
}

}  // namespace

}  // namespace picture_test
