// The expander: presses flip plus and minus and reach the partner when collapsing; its
// glyph drawn with lines, or as the tree view's themed glyph; its pointer.
#include "ui/expand_toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace expand_toggle_test {

namespace {

using winplat::DrawEntry;
using winplat::DrawKind;
using winplat::testing::FreshMachine;

// Checks the expander subclass on two 16-pixel push buttons that name each other as partners. Each
// press sent as BM_SETSTATE flips the pressed button. Collapsing it also collapses the partner,
// but opening leaves the partner as it is. The helpers read the per-button draw log: Sign looks
// for the plain glyph's black lines, Drawn for one exact shape and colour, and ThemedGlyph for the
// themed mark. The machine's themes setting decides which of the two glyph forms is drawn.
constexpr COLORREF kGlyph = RGB(0, 0, 160);
constexpr int kSide = 16;

// The plain glyph's lines in the default black pen: "-" or "+", "" without lines.
std::string Sign(HWND button) {
  // Counts the horizontal bar from x 2 to 14 at y 8 and the vertical bar at x 8 from y 5 to 11.
  // Lines in any other place or colour are ignored.
  int horizontal = 0, vertical = 0;
  for (const DrawEntry& e : winplat::Ui().DrawLog(button)) {
    if (e.kind != DrawKind::Line || e.color != RGB(0, 0, 0)) continue;
    if (e.rect.left == 2 && e.rect.right == kSide - 2 && e.rect.top == kSide / 2 && e.rect.bottom == kSide / 2)
      ++horizontal;
    if (e.rect.left == kSide / 2 && e.rect.right == kSide / 2 && e.rect.top == 5 && e.rect.bottom == kSide - 5)
      ++vertical;
  }
  // No horizontal bar, two of them, or two vertical bars all give "?", so a glyph drawn twice or
  // not at all fails the comparisons.
  if (horizontal != 1 || vertical > 1) return "?";
  return vertical ? "+" : "-";
}

bool Drawn(HWND button, DrawKind kind, RECT rect, COLORREF color) {
  for (const DrawEntry& e : winplat::Ui().DrawLog(button))
    if (e.kind == kind && e.color == color && e.rect.left == rect.left && e.rect.top == rect.top &&
        e.rect.right == rect.right && e.rect.bottom == rect.bottom)
      return true;
  return false;
}

// The themed glyph's state: 1 closed, 2 open; 0 when none was drawn.
UINT ThemedGlyph(HWND button) {
  UINT state = 0;
  for (const DrawEntry& e : winplat::Ui().DrawLog(button))
    if (e.kind == DrawKind::Mark && e.style == winplat::kMarkTheme && (e.state >> 16) == 2) state = e.state & 0xFFFF;
  return state;
}

class ExpandToggle : public ::testing::Test {
 protected:
  void Make(bool themed) {
    m_machine.SetProfileValue("modules", "themes", themed ? "1" : "0");
    m_parent =
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    m_first = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, kSide, kSide, m_parent,
                              nullptr, nullptr, nullptr);
    m_second = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 40, 10, kSide, kSide, m_parent,
                               nullptr, nullptr, nullptr);
    m_cursor = LoadCursorA(nullptr, IDC_HAND);
    // Each handler is told the other button, which is how a collapse reaches the partner.
    m_firstHandler = new ExpandToggleSubclass(kGlyph, m_second, m_cursor);
    m_secondHandler = new ExpandToggleSubclass(kGlyph, m_first, m_cursor);
    ASSERT_TRUE(SubclassWindow(m_first, RefPtr<SubclassHandler>(m_firstHandler)));
    ASSERT_TRUE(SubclassWindow(m_second, RefPtr<SubclassHandler>(m_secondHandler)));
  }
  void TearDown() override { DestroyWindow(m_parent); }

  FreshMachine m_machine;
  HWND m_parent = nullptr, m_first = nullptr, m_second = nullptr;
  HCURSOR m_cursor = nullptr;
  ExpandToggleSubclass* m_firstHandler = nullptr;  // owned by the buttons
  ExpandToggleSubclass* m_secondHandler = nullptr;
};

TEST_F(ExpandToggle, PressesFlipThePlainSignAndCollapseThePartner) {
  Make(false);
  // The glyph starts as "-", so a new expander is open.
  EXPECT_EQ(Sign(m_first), "-");
  const struct {
    const char* name;
    HWND button;
    WPARAM pressed;
    bool firstCollapsed, secondCollapsed;
  } steps[] = {
      {"released: nothing", m_first, 0, false, false},
      {"first collapses, the partner too", m_first, 1, true, true},
      {"first opens, the partner stays", m_first, 1, false, true},
      {"second opens", m_second, 1, false, false},
      {"second collapses, the partner too", m_second, 2, true, true},
      {"released again: nothing", m_second, 0, true, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // BM_SETSTATE returns 0 in every step. A wParam of 0 changes nothing, and any nonzero value, 2
    // included, counts as a press.
    EXPECT_EQ(SendMessageA(s.button, BM_SETSTATE, s.pressed, 0), 0);
    EXPECT_EQ(m_firstHandler->Collapsed(), s.firstCollapsed);
    EXPECT_EQ(m_secondHandler->Collapsed(), s.secondCollapsed);
    EXPECT_EQ(Sign(m_first), s.firstCollapsed ? "+" : "-");
    EXPECT_EQ(Sign(m_second), s.secondCollapsed ? "+" : "-");
    EXPECT_EQ(ThemedGlyph(m_first), 0u);
  }
  // The rounded frame in the glyph colour; the focus frame once a press focused it.
  EXPECT_TRUE(Drawn(m_second, DrawKind::Frame, {3, 3, kSide - 3, kSide - 3}, kGlyph));
  // The press gave the button the focus, so a second frame at inset 1 in the window text colour is
  // present until WM_KILLFOCUS.
  EXPECT_TRUE(Drawn(m_second, DrawKind::Frame, {1, 1, kSide - 1, kSide - 1}, GetSysColor(COLOR_WINDOWTEXT)));
  SendMessageA(m_second, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(Drawn(m_second, DrawKind::Frame, {1, 1, kSide - 1, kSide - 1}, GetSysColor(COLOR_WINDOWTEXT)));
  // Moving the pointer over the button makes it take the cursor that was given at construction.
  winplat::Ui().MoveTo(m_first, 5, 5);
  EXPECT_EQ(GetCursor(), m_cursor);
}

TEST_F(ExpandToggle, ThemedGlyphShowsTheState) {
  Make(true);
  // Opening is state 2 and closing is state 1. One press on the first button closes both.
  EXPECT_EQ(ThemedGlyph(m_first), 2u) << "open";
  SendMessageA(m_first, BM_SETSTATE, 1, 0);
  EXPECT_EQ(ThemedGlyph(m_first), 1u) << "closed";
  EXPECT_EQ(ThemedGlyph(m_second), 1u) << "the partner closed too";
  // Only the themed mark is drawn, so Sign finds no horizontal bar.
  EXPECT_EQ(Sign(m_first), "?") << "no lines with themes";
}

}  // namespace

}  // namespace expand_toggle_test
