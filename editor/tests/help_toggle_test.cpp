// The help toggle on a dialog: which image it paints in each state, what a press sends
// its parent, presses that change only its look, and its bitmaps freed with it.
#include "editor/help_toggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "host_dialog.h"
#include "testing/child_case.h"
#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace help_toggle_test {

namespace {

using winplat::testing::FreshMachine;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSign = RGB(25, 55, 120);
constexpr COLORREF kFill = RGB(232, 240, 252);
constexpr COLORREF kHotBorder = RGB(230, 139, 44);
constexpr COLORREF kBorder = RGB(49, 106, 197);

struct Press {
  WPARAM expanded;
  HWND button;
};
// Every BM_SETSTATE the host dialog receives, in order; SetUp clears it for each test.
std::vector<Press> g_presses;

// Host dialog procedure that records each BM_SETSTATE with wParam as the expanded state and lParam
// as the sending button; returning FALSE leaves every message to default handling.
INT_PTR CALLBACK RecordPresses(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BM_SETSTATE) g_presses.push_back({wParam, reinterpret_cast<HWND>(lParam)});
  return FALSE;
}

class HelpToggle : public ::testing::Test {
 protected:
  void SetUp() override {
    g_presses.clear();
    // Counted before the dialog and button exist, so BitmapsGoWithTheButton can compare against it
    // after destroying the dialog.
    m_objectsBefore = winplat::LiveGdiObjectCount();
    m_dialog = MakeHostDialog(RecordPresses);
    ASSERT_NE(m_dialog, nullptr);
    m_before = CreateWindowExA(0, "Button", "before", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 40, 0, 60, 20, m_dialog,
                               reinterpret_cast<HMENU>(1), nullptr, nullptr);
    // The control is 18 x 17, the size of the toggle bitmaps, so pixel reads hit the painted
    // image.
    m_toggle = CreateWindowExA(0, "Button", "", 0x5001400B, 10, 30, 18, 17, m_dialog, reinterpret_cast<HMENU>(7009),
                               nullptr, nullptr);
    ASSERT_NE(m_toggle, nullptr);
    // Kept as a raw pointer only to query Expanded and Hot; the RefPtr handed to SubclassWindow
    // holds the object.
    m_handler = new HelpToggleSubclass;
    ASSERT_TRUE(SubclassWindow(m_toggle, RefPtr<SubclassHandler>(m_handler)));
    // Focus starts on the other button, so the toggle shows no keyboard cue until a test moves
    // focus to it.
    SetFocus(m_before);
    winplat::Ui().PumpUntilIdle();
  }
  void TearDown() override {
    // A test that destroys the dialog itself sets m_dialog to null, so it is not destroyed twice.
    if (m_dialog) DestroyWindow(m_dialog);
  }

  // The painted pixels at (8, 5), under the plus's bar, and (14, 5), the symbol's border.
  COLORREF Centre() { return winplat::Ui().Pixel(m_toggle, 8, 5); }
  COLORREF Border() { return winplat::Ui().Pixel(m_toggle, 14, 5); }
  // The corner over a white background, repainted: black only where a keyboard-cue
  // mask drew its dotted frame.
  COLORREF Corner() {
    HDC dc = GetDC(m_toggle);
    RECT all{0, 0, 18, 17};
    // Painting white and then invalidating without erasing makes the toggle repaint over white, so
    // only pixels its mask draws black stay black.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(m_toggle, dc);
    InvalidateRect(m_toggle, nullptr, FALSE);
    return winplat::Ui().Pixel(m_toggle, 0, 0);
  }

  FreshMachine m_machine;
  size_t m_objectsBefore = 0;
  HWND m_dialog = nullptr, m_before = nullptr, m_toggle = nullptr;
  HelpToggleSubclass* m_handler = nullptr;  // owned by the button
};

TEST_F(HelpToggle, PressesFlipTheImageAndTellTheParent) {
  EXPECT_EQ(Centre(), kSign) << "collapsed: the plus";
  const struct {
    const char* name;
    WPARAM pressed;
    LPARAM lookOnly;
    bool expanded;
    size_t presses;
    WPARAM lastSent;
  } steps[] = {
      {"released: nothing", 0, 0, false, 0, 0},
      {"pressed: expands and tells the parent", 1, 0, true, 1, 1},
      {"pressed again: collapses", 1, 0, false, 2, 0},
      {"look only: expands, the parent not told", 1, 1, true, 2, 0},
      {"released with look only: nothing", 0, 1, true, 2, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // A nonzero wParam flips the toggle; lParam 1 limits the press to the look, so nothing is
    // forwarded to the parent.
    EXPECT_EQ(SendMessageA(m_toggle, BM_SETSTATE, s.pressed, s.lookOnly), 0);
    EXPECT_EQ(m_handler->Expanded(), s.expanded);
    EXPECT_EQ(Centre(), s.expanded ? kFill : kSign);
    // ASSERT ends the step before back() could be read from an empty vector.
    ASSERT_EQ(g_presses.size(), s.presses);
    if (s.presses) {
      EXPECT_EQ(g_presses.back().button, m_toggle);
      EXPECT_EQ(g_presses.back().expanded, s.lastSent);
    }
  }
}

TEST_F(HelpToggle, ClickExpandsWithoutTheKeyboardCue) {
  winplat::Ui().Click(m_toggle);
  EXPECT_EQ(winplat::Ui().Focus(), m_toggle);
  EXPECT_TRUE(m_handler->Expanded());
  ASSERT_EQ(g_presses.size(), 1u);
  EXPECT_EQ(g_presses[0].expanded, 1u);
  EXPECT_EQ(Centre(), kFill);
  EXPECT_EQ(Corner(), kWhite) << "no focus cue after a click";
}

TEST_F(HelpToggle, TabDrawsTheKeyboardCueAndSpacePresses) {
  EXPECT_EQ(Corner(), kWhite);
  winplat::Ui().Press(VK_TAB);
  ASSERT_EQ(winplat::Ui().Focus(), m_toggle);
  EXPECT_EQ(Corner(), kBlack) << "the dotted frame";
  EXPECT_EQ(Centre(), kSign);
  winplat::Ui().Press(VK_SPACE);
  EXPECT_TRUE(m_handler->Expanded());
  EXPECT_EQ(g_presses.size(), 1u);
  EXPECT_EQ(Centre(), kFill);
  EXPECT_EQ(Corner(), kBlack) << "the expanded image keeps the cue";
  winplat::Ui().Press(VK_TAB, winplat::kShift);
  EXPECT_EQ(winplat::Ui().Focus(), m_before);
  EXPECT_EQ(Corner(), kWhite) << "the cue goes with the focus";
}

TEST_F(HelpToggle, MouseOverHighlightsTheCollapsedImage) {
  EXPECT_EQ(Border(), kBorder);
  winplat::Ui().MoveTo(m_toggle, 3, 3);
  EXPECT_TRUE(m_handler->Hot());
  EXPECT_EQ(Border(), kHotBorder);
  // Hovering sets the hand cursor here; the Nt4 child test covers the system where the cursor
  // stays as it was.
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
  winplat::Ui().MoveTo(m_before, 5, 5);
  EXPECT_FALSE(m_handler->Hot());
  EXPECT_EQ(Border(), kBorder);
}

TEST_F(HelpToggle, BitmapsGoWithTheButton) {
  // At least one GDI object per toggle image lives while the button exists.
  EXPECT_GE(winplat::LiveGdiObjectCount(), m_objectsBefore + kHelpToggleImageCount);
  DestroyWindow(m_dialog);
  m_dialog = nullptr;
  EXPECT_EQ(winplat::LiveGdiObjectCount(), m_objectsBefore);
}

// Before Windows 2000 the toggle keeps the cursor it has; in a child, as the Windows
// version is read once per process.
CHILD_TEST(HelpToggleCursor, Nt4) {
  FreshMachine machine("nt4-sp5-admin");
  HWND dialog = MakeHostDialog(RecordPresses);
  ASSERT_NE(dialog, nullptr);
  HWND toggle = CreateWindowExA(0, "Button", "", 0x5001400B, 10, 30, 18, 17, dialog, reinterpret_cast<HMENU>(7009),
                                nullptr, nullptr);
  ASSERT_TRUE(SubclassWindow(toggle, RefPtr<SubclassHandler>(new HelpToggleSubclass)));
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  // The toggle answers 1, claiming the message, yet the arrow set just before stays the cursor.
  EXPECT_EQ(SendMessageA(toggle, WM_SETCURSOR, reinterpret_cast<WPARAM>(toggle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            1);
  EXPECT_EQ(GetCursor(), arrow);
  DestroyWindow(dialog);
}

// Runs the Nt4 case in its own process and passes only if that process exits with status 0.
TEST(HelpToggleCursor, NoHandBeforeWindows2000) { EXPECT_EQ(qtest::RunChild("HelpToggleCursor.Nt4"), 0); }

}  // namespace

}  // namespace help_toggle_test
