// The help pane: what attaching sets, the refused focus and wheel, the pointer, the
// recorded margins, the text re-coloured after WM_SETTEXT, the border on WM_NCPAINT.
#include "ui/help_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "win/richedit.h"
#include "winplat/draw.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace help_pane_test {

namespace {

using winplat::DrawEntry;
using winplat::DrawKind;
using winplat::testing::FreshMachine;

// Checks HelpPaneSubclass on a read-only multiline rich edit. Below is installed first and the
// pane's handler on top of it, so Below records only the messages the handler passes down. The
// fixture loads the rich edit library before creating the control and clears Below's log after
// both subclasses are attached. The tests then read the control's state through the machine's
// RichEdit query, the handler's accessors and the per-window draw log.
constexpr COLORREF kBackground = RGB(255, 255, 225), kBorder = RGB(90, 0, 200), kText = RGB(0, 100, 0);
constexpr int kWidth = 200, kHeight = 100;

// Records the messages that reach the pane below its handler.
class Below : public SubclassHandler, public RefCountedBase {
 public:
  std::vector<UINT> messages;
  // Passes every message on, so recording does not change what the rich edit does.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return CallPrevious(window, message, wParam, lParam);
  }
  bool Saw(UINT message) const { return std::find(messages.begin(), messages.end(), message) != messages.end(); }
};

class HelpPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
    m_parent =
        CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    m_other = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 150, 100, 20, m_parent, nullptr,
                              nullptr, nullptr);
    m_pane = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 10, 10, kWidth,
                             kHeight, m_parent, nullptr, nullptr, nullptr);
    ASSERT_NE(m_pane, nullptr);
    m_font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    m_below = new Below;
    m_handler = new HelpPaneSubclass(m_font, kBackground, kBorder, kText);
    // Below has to be attached before the handler, so that it sits beneath the handler in the
    // subclass chain.
    ASSERT_TRUE(SubclassWindow(m_pane, RefPtr<SubclassHandler>(m_below)));
    ASSERT_TRUE(SubclassWindow(m_pane, RefPtr<SubclassHandler>(m_handler)));
    // Drops the messages that attaching sent, so each test starts with an empty record.
    m_below->messages.clear();
  }
  void TearDown() override { DestroyWindow(m_parent); }

  FreshMachine m_machine;
  HWND m_parent = nullptr, m_other = nullptr, m_pane = nullptr;
  HFONT m_font = nullptr;
  Below* m_below = nullptr;  // owned by the pane
  HelpPaneSubclass* m_handler = nullptr;
};

TEST_F(HelpPane, AttachingSetsColoursFontLinksAndTheInset) {
  const winplat::RichEditInfo info = winplat::Ui().RichEdit(m_pane);
  ASSERT_TRUE(info.valid);
  EXPECT_EQ(info.background, kBackground);
  EXPECT_EQ(info.eventMask, static_cast<DWORD>(ENM_LINK | ENM_REQUESTRESIZE));
  // The default inset is 8 pixels on each side, so each margin pair adds up to 16.
  EXPECT_EQ(info.formatRect.left, 8);
  EXPECT_EQ(info.formatRect.top, 8);
  EXPECT_EQ(info.formatRect.right, kWidth - 8);
  EXPECT_EQ(info.formatRect.bottom, kHeight - 8);
  EXPECT_EQ(m_handler->HorizontalMargins(), 16);
  EXPECT_EQ(m_handler->VerticalMargins(), 16);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(m_pane, WM_GETFONT, 0, 0)), m_font);
  EXPECT_EQ(GetWindowLongPtrA(m_pane, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(m_handler));
  EXPECT_EQ(m_handler->Window(), m_pane);
  EXPECT_EQ(m_handler->RequestedHeight(), 0);
  EXPECT_FALSE(m_handler->Expanded());

  // A rectangle relative to the client area: both sides' insets.
  RECT rect{10, 4, kWidth - 20, kHeight - 10};
  // The rectangle {10,4,180,90} inside the 200 by 100 client area gives 10 + (200 - 180) = 30
  // horizontally and 4 + (100 - 90) = 14 vertically.
  SendMessageA(m_pane, EM_SETRECT, 1, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(m_handler->HorizontalMargins(), 30);
  EXPECT_EQ(m_handler->VerticalMargins(), 14);
  EXPECT_TRUE(m_below->Saw(EM_SETRECT)) << "the rich edit gets the rectangle too";
}

TEST_F(HelpPane, RefusesTheFocusAndTheWheelAndKeepsTheArrow) {
  // The focus is placed elsewhere first, so setting it on the pane is a real change that would
  // send WM_SETFOCUS.
  SetFocus(m_other);
  m_below->messages.clear();
  SetFocus(m_pane);
  // A wheel step of -120 returns 0 and does not reach the rich edit.
  EXPECT_EQ(SendMessageA(m_pane, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 0);
  EXPECT_FALSE(m_below->Saw(WM_SETFOCUS));
  EXPECT_FALSE(m_below->Saw(WM_MOUSEWHEEL));
  // The I-beam is set first, so finding the arrow afterwards shows that the pane replaced the
  // pointer.
  SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
  winplat::Ui().MoveTo(m_pane, 50, 50);
  EXPECT_TRUE(m_below->Saw(WM_SETCURSOR)) << "the rich edit sets its pointer first";
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(HelpPane, SetTextKeepsItAndColoursItWithLinksDetected) {
  SetWindowTextA(m_pane, "Read https://example.org/help first.");
  EXPECT_EQ(m_handler->Text().Str(), "Read https://example.org/help first.");
  const winplat::RichEditInfo info = winplat::Ui().RichEdit(m_pane);
  ASSERT_FALSE(info.runs.empty());
  bool link = false;
  for (const auto& run : info.runs) {
    // Each run gets kText explicitly, not the automatic colour, including the link run.
    EXPECT_FALSE(run.autoColor) << "run at " << run.start;
    EXPECT_EQ(run.color, kText) << "run at " << run.start;
    link = link || run.link;
  }
  EXPECT_TRUE(link) << "the address is a link";
  // A second WM_SETTEXT updates both the stored text and the colouring.
  SetWindowTextA(m_pane, "Second");
  EXPECT_EQ(m_handler->Text().Str(), "Second");
  for (const auto& run : winplat::Ui().RichEdit(m_pane).runs) EXPECT_EQ(run.color, kText);
}

TEST_F(HelpPane, DrawsItsBorderOutsideTheClientArea) {
  auto borderLines = [&] {
    std::vector<RECT> lines;
    for (const DrawEntry& e : winplat::Ui().DrawLog(m_pane))
      if (e.kind == DrawKind::Line && e.color == kBorder) lines.push_back(e.rect);
    return lines;
  };
  // wParam 1 asks for the whole non-client area to be painted.
  SendMessageA(m_pane, WM_NCPAINT, 1, 0);
  const std::vector<RECT> lines = borderLines();
  ASSERT_EQ(lines.size(), 4u) << "a border drawn again takes the place of the one drawn before";
  // In client coordinates, the four lines run clockwise from the top-left corner, one pixel
  // outside the client rectangle on every side.
  const RECT expected[] = {
      {-1, -1, kWidth, -1},
      {kWidth, -1, kWidth, kHeight},
      {kWidth, kHeight, -1, kHeight},
      {-1, kHeight, -1, -1},
  };
  for (size_t i = 0; i < 4; ++i) {
    const RECT& line = lines[i];
    EXPECT_EQ(line.left, expected[i].left) << i;
    EXPECT_EQ(line.top, expected[i].top) << i;
    EXPECT_EQ(line.right, expected[i].right) << i;
    EXPECT_EQ(line.bottom, expected[i].bottom) << i;
  }
}

}  // namespace

}  // namespace help_pane_test
