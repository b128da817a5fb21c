// The etched line's pixels, horizontal and vertical, on the parent's static background.
#include "ui/etched_line.h"

#include <gtest/gtest.h>

#include "winplat/testing.h"
#include "winplat/ui.h"

namespace etched_line_test {

namespace {

using winplat::testing::FreshMachine;

// Checks the pixels of etched lines drawn in static children subclassed with EtchedLineSubclass,
// against the system shadow and highlight colours and the parent's brush. The parent answers
// WM_CTLCOLORSTATIC with a solid brush, so every pixel the line leaves uncovered shows kParent.
// One child is wider than tall and the other taller than wide. For each, the test reads the line,
// the highlight beside it and at its end, and the background on both sides.
constexpr COLORREF kParent = RGB(10, 120, 30);
HBRUSH g_parentBrush = nullptr;  // made on each test's machine

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(g_parentBrush);
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(EtchedLine, ShadowLineWithHighlightBesideAndAtTheEnd) {
  FreshMachine machine;
  // Created after the machine is reset, so the handle belongs to this test's machine. It is
  // deleted only after the parent is destroyed.
  g_parentBrush = CreateSolidBrush(kParent);
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = ParentProc;
  cls.lpszClassName = "EtchedParent";
  ASSERT_NE(RegisterClassExA(&cls), 0);
  HWND parent =
      CreateWindowExA(0, "EtchedParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  auto make = [&](int width, int height) {
    HWND line = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, width, height, parent,
                                nullptr, nullptr, nullptr);
    EXPECT_TRUE(SubclassWindow(line, RefPtr<SubclassHandler>(new EtchedLineSubclass)));
    InvalidateRect(line, nullptr, TRUE);
    return line;
  };
  // For the 40 by 5 child, the shadow covers x 0 to 38 at y 2. The highlight takes x 39 and all of
  // row 3, so rows 1 and 4 show the parent.
  HWND horizontal = make(40, 5);  // the line at y = 2
  HWND vertical = make(6, 30);    // the line at x = 3
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // If the two system colours were equal, the shadow and highlight checks could not tell the
  // pixels apart.
  ASSERT_NE(shadow, light);
  const struct {
    const char* name;
    HWND line;
    int x, y;
    COLORREF expected;
  } pixels[] = {
      {"above", horizontal, 5, 1, kParent},
      {"shadow start", horizontal, 0, 2, shadow},
      {"shadow", horizontal, 20, 2, shadow},
      {"shadow end", horizontal, 38, 2, shadow},
      {"highlight end", horizontal, 39, 2, light},
      {"highlight below, start", horizontal, 0, 3, light},
      {"highlight below, end", horizontal, 39, 3, light},
      {"below", horizontal, 5, 4, kParent},
      {"left of it", vertical, 2, 5, kParent},
      {"shadow top", vertical, 3, 0, shadow},
      {"shadow", vertical, 3, 15, shadow},
      {"shadow bottom", vertical, 3, 28, shadow},
      {"highlight end", vertical, 3, 29, light},
      {"highlight beside, top", vertical, 4, 0, light},
      {"highlight beside, bottom", vertical, 4, 29, light},
      {"right of it", vertical, 5, 15, kParent},
  };
  // Pixels are read in the line's own client coordinates, not the parent's.
  for (const auto& p : pixels)
    EXPECT_EQ(winplat::Ui().Pixel(p.line, p.x, p.y), p.expected)
        << (p.line == horizontal ? "horizontal " : "vertical ") << p.name << " at " << p.x << "," << p.y;
  DestroyWindow(parent);
  DeleteObject(g_parentBrush);
}

}  // namespace

}  // namespace etched_line_test
