// The banner's rows: the fade from the parent's colour at the top and towards the
// bottom, the rounded indents with their smoothed edge pixels, the flat fill at 8 bits.
#include "ui/banner.h"

#include <gtest/gtest.h>

#include "winplat/testing.h"
#include "winplat/ui.h"

namespace banner_test {

namespace {

using winplat::testing::FreshMachine;

// The parent's colour, handed to the banner as a brush through ParentProc; the expected pixels at
// the fade's ends, at the indents and on the unfilled last row are exactly this colour.
constexpr COLORREF kParent = RGB(200, 200, 240);
constexpr COLORREF kFill = RGB(0, 0, 160);
constexpr int kWidth = 100, kHeight = 40;

// Global because ParentProc is a plain function; Make creates it on the test's machine and
// TearDown deletes it once the windows are gone.
HBRUSH g_parentBrush = nullptr;  // made on each test's machine

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(g_parentBrush);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Expected colours pass through RgbColor and back with ToColorRef, so they are compared after the
// same conversion to 8-bit channels.
COLORREF Mix(COLORREF a, COLORREF b, float t) {
  return MixColors(RgbColor::FromColorRef(a), RgbColor::FromColorRef(b), t).ToColorRef();
}

class Banner : public ::testing::Test {
 protected:
  HWND Make(int bitsPerPixel) {
    // The colour depth is set before any window exists, because a change of the profile starts the
    // machine afresh.
    m_machine.SetProfileValue("metrics", "bitspixel", std::to_string(bitsPerPixel));
    g_parentBrush = CreateSolidBrush(kParent);
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = ParentProc;
    cls.lpszClassName = "BannerParent";
    // Registered in every test, each on its own FreshMachine.
    EXPECT_NE(RegisterClassExA(&cls), 0);
    m_parent = CreateWindowExA(0, "BannerParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    HWND banner = CreateWindowExA(0, "Static", "Title", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, kHeight, m_parent,
                                  nullptr, nullptr, nullptr);
    auto* handler = new BannerSubclass;
    handler->m_fillColor = RgbColor::FromColorRef(kFill);
    handler->m_textFromSystem = true;
    handler->m_textIndex = COLOR_WINDOWTEXT;
    // A face name longer than the 31 characters a LOGFONT face holds; the tests read only pixels,
    // so the name only has to leave painting intact.
    handler->m_faceName = CodePageText("A face name longer than thirty-one characters", kTextAll, 1252);
    EXPECT_TRUE(SubclassWindow(banner, RefPtr<SubclassHandler>(handler)));
    // Erases and repaints the whole banner, so the pixels read afterwards come from a paint with
    // the subclass in place.
    InvalidateRect(banner, nullptr, TRUE);
    return banner;
  }
  void TearDown() override {
    DestroyWindow(m_parent);
    DeleteObject(g_parentBrush);
  }

  FreshMachine m_machine;
  HWND m_parent = nullptr;
};

TEST_F(Banner, FadesInOverThirtyPercentAndOutFromTheMiddle) {
  HWND banner = Make(32);
  const int middle = kWidth / 2;
  // With height 40 the fade-in spans rows 0 to 12 (30 per cent of 40 is 12, so row 6 is half way)
  // and the flat fill holds until row 19. From there t = (40 − y − 1) / 20, so row 29 gives 10/20
  // and row 38 gives 1/20.
  const struct {
    int y;
    COLORREF expected;
  } rows[] = {
      {0, kParent},                      // t = 0 / 12
      {6, Mix(kFill, kParent, 0.5f)},    // 6 / 12
      {12, kFill},                       // a = 12
      {18, kFill},                       // before b = 19
      {19, kFill},                       // (40 - 19 - 1) / 20
      {29, Mix(kFill, kParent, 0.5f)},   // 10 / 20
      {38, Mix(kFill, kParent, 0.05f)},  // 1 / 20
      {39, kParent},                     // the last row is not filled
  };
  for (const auto& r : rows) EXPECT_EQ(winplat::Ui().Pixel(banner, middle, r.y), r.expected) << "row " << r.y;
  // Row 8 has no indent, row 2 is indented by 2 with a smoothed pixel before and after.
  const RgbColor row2Color = MixColors(RgbColor::FromColorRef(kFill), RgbColor::FromColorRef(kParent), 2.0f / 12);
  const COLORREF row2 = row2Color.ToColorRef();
  const COLORREF smoothed = MixColors(row2Color, RgbColor::FromColorRef(kParent), 0.5f).ToColorRef();
  EXPECT_EQ(winplat::Ui().Pixel(banner, 0, 2), kParent);
  EXPECT_EQ(winplat::Ui().Pixel(banner, 1, 2), smoothed);
  EXPECT_EQ(winplat::Ui().Pixel(banner, 2, 2), row2);
  EXPECT_EQ(winplat::Ui().Pixel(banner, kWidth - 3, 2), row2);
  EXPECT_EQ(winplat::Ui().Pixel(banner, kWidth - 2, 2), smoothed);
  EXPECT_EQ(winplat::Ui().Pixel(banner, kWidth - 1, 2), kParent);
  EXPECT_EQ(winplat::Ui().Pixel(banner, 0, 8), Mix(kFill, kParent, 8.0f / 12));
}

TEST_F(Banner, IsFlatAtEightBitsAndKeepsItsIndents) {
  HWND banner = Make(8);
  HDC dc = GetDC(banner);
  // At 8 bits the fill is whatever colour the device maps kFill to, and every filled row is that
  // single colour.
  const COLORREF fill = GetNearestColor(dc, kFill);
  ReleaseDC(banner, dc);
  for (int y : {0, 6, 12, 29, 38}) EXPECT_EQ(winplat::Ui().Pixel(banner, kWidth / 2, y), fill) << "row " << y;
  EXPECT_EQ(winplat::Ui().Pixel(banner, kWidth / 2, kHeight - 1), kParent);
  EXPECT_EQ(winplat::Ui().Pixel(banner, 4, 0), kParent) << "row 0 indented by 5, not smoothed";
  EXPECT_EQ(winplat::Ui().Pixel(banner, 5, 0), fill);
  EXPECT_EQ(winplat::Ui().Pixel(banner, 0, 5), fill);
}

}  // namespace

}  // namespace banner_test
