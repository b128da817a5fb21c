// Links on static controls driven through the simulated mouse and keyboard: activation,
// the hot rectangle, the tooltip's suppression, painting; NoFocusHandler and
// HoverFontSubclass.
#include "ui/hyperlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "winplat/testing.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace hyperlink_test {

namespace {

using winplat::DrawEntry;
using winplat::DrawKind;
using winplat::Ui;
using winplat::testing::FreshMachine;

constexpr int kLinkId = 1234;

struct Command {
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

// The host class's window procedure: it records every WM_COMMAND, then hands every message to
// DefWindowProcA, so a link's activation shows up here as a notification from the link.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) Commands().push_back({wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

// Records the messages that reach the window below the handlers stacked after it.
class Below : public SubclassHandler, public RefCountedBase {
 public:
  // Every message id in the order it arrived, painting and focus messages included, so the checks
  // look for particular ids and never compare the whole list.
  std::vector<UINT> messages;
  // Records the message, then passes it on through CallPrevious so the static keeps its own
  // behaviour; stacked before HyperlinkSubclass, it sees only what that handler lets through.
  LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    return CallPrevious(window, message, wParam, lParam);
  }
};

// Each test gets a FreshMachine and a visible 300 x 100 popup host at the screen origin, whose
// class records the commands its children send.
class Hyperlink : public ::testing::Test {
 protected:
  // The command list is cleared first because it outlives every test. Registration is asserted
  // anew in each test, so each test expects its FreshMachine, built as a member before SetUp runs,
  // not to know the class yet.
  void SetUp() override {
    Commands().clear();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = HostProc;
    cls.lpszClassName = "LinkHost";
    ASSERT_NE(RegisterClassExA(&cls), 0);
    m_host = CreateWindowExA(0, "LinkHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(m_host, nullptr);
  }

  // A link at (10, 10) of the host, 200 x 20 unless told, painted once.
  void TearDown() override { DestroyWindow(m_host); }

  // Below is stacked first, so the hyperlink handler sits above it and decides what reaches it.
  // Tooltip and target are set before subclassing, and the pump lets the first painting happen.
  // With an empty target the tests expect a STN_CLICKED command; with a target they expect a shell
  // open. Each call replaces m_below and m_handler, so in a loop they always belong to the latest
  // link.
  HWND Link(const char* text, DWORD style = 0, const char* target = "", const char* tip = "Open it", int width = 200) {
    HWND link = CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, 20, m_host,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLinkId)), nullptr, nullptr);
    m_below = new Below;
    EXPECT_TRUE(SubclassWindow(link, m_below));
    m_handler = new HyperlinkSubclass;
    m_handler->SetToolTip(CodePageText(tip, kTextAll, GetACP()));
    m_handler->SetTarget(CodePageText(target, kTextAll, GetACP()), false);
    EXPECT_TRUE(SubclassWindow(link, m_handler));
    Ui().PumpUntilIdle();
    return link;
  }

  // The width of a text in the link's font (DEFAULT_GUI_FONT: neither control nor
  // host has one).
  static LONG TextWidth(const char* text) {
    // Measured on a screen DC with the stock font selected, and the old selection restored before
    // release. The tests derive the hot rectangle's edges from this width for each alignment.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
  }

  // Keeps only the text entries of the window's draw log, in drawing order.
  static std::vector<DrawEntry> Texts(HWND window) {
    std::vector<DrawEntry> texts;
    for (const DrawEntry& e : Ui().DrawLog(window))
      if (e.kind == DrawKind::Text) texts.push_back(e);
    return texts;
  }

  // Searches top-level windows of the tooltip class, whatever their owner; with one link on a
  // fresh machine the tests take the one found to be that link's tooltip.
  HWND TooltipOf() { return FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); }

  // Declared first, so it is destroyed last, after the RefPtr members below have let go of their
  // handlers.
  FreshMachine m_machine;
  HWND m_host = nullptr;
  RefPtr<Below> m_below;
  RefPtr<HyperlinkSubclass> m_handler;
};

// Click and Space are each tried with no target and with a target. Without a target the parent
// gets WM_COMMAND carrying the control id, STN_CLICKED and the link's own handle; with one, the
// shell is asked to open it and the parent hears nothing. Transcript and commands are cleared in
// each case.
TEST_F(Hyperlink, ClickOrSpaceActivates) {
  struct Case {
    bool space;
    const char* target;
  } cases[] = {{false, ""}, {true, ""}, {false, "https://example.org/doc"}, {true, "C:\\Help\\index.htm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.space ? "space " : "click ") + c.target);
    Commands().clear();
    winplat::Transcript().Clear();
    HWND link = Link("Load Defaults", 0, c.target);
    if (c.space) {
      SetFocus(link);
      Ui().Press(VK_SPACE);
    } else {
      // Style 0 is SS_LEFT, so (5, 10) lies on the text.
      Ui().Click(link, 5, 10);
    }
    if (*c.target) {
      EXPECT_TRUE(Commands().empty());
      // The recorded line quotes the verb and the target, followed by null and 1 for the remaining
      // recorded arguments.
      EXPECT_EQ(winplat::Transcript().Texts("ShellExecute"),
                std::vector<std::string>{"\"open\" \"" + std::string(c.target) + "\" null 1"});
    } else {
      ASSERT_EQ(Commands().size(), 1u);
      EXPECT_EQ(Commands()[0].wParam, MAKEWPARAM(kLinkId, STN_CLICKED));
      EXPECT_EQ(Commands()[0].lParam, reinterpret_cast<LPARAM>(link));
      EXPECT_TRUE(winplat::Transcript().Texts("ShellExecute").empty());
    }
    // Repainted as visited: underlined, in the (default) visited blue.
    const std::vector<DrawEntry> texts = Texts(link);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Load Defaults");
    EXPECT_TRUE(texts[0].underline);
    // As a COLORREF (0x00BBGGRR), 0xFF0000 is blue 255 with green and red 0.
    EXPECT_EQ(texts[0].color, 0xFF0000u);
    // Destroyed in each case so that the next case's link, created with the same id, is the only
    // one.
    DestroyWindow(link);
  }
}

// Capture starts only for a press on the text, and only a release back over the text activates the
// link. In a 200-pixel, left-aligned control, x = 190 lies past the end of "Load Defaults".
TEST_F(Hyperlink, ReleaseOnlyActivatesOverTheText) {
  HWND link = Link("Load Defaults");
  // Pressed on the text, moved off (out of the control, into the host), released.
  Ui().ButtonDown(link, 5, 10);
  EXPECT_EQ(GetCapture(), link);
  // In host coordinates the link covers (10, 10) to (210, 30), so (280, 80) is outside it.
  Ui().MoveTo(m_host, 280, 80);
  Ui().ButtonUp(m_host, 280, 80);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Commands().empty());
  // Pressed beside the text, inside the control: nothing is captured.
  Ui().ButtonDown(link, 190, 10);
  EXPECT_EQ(GetCapture(), nullptr);
  Ui().ButtonUp(link, 190, 10);
  EXPECT_TRUE(Commands().empty());
  // Moved off and back on before the release.
  Ui().ButtonDown(link, 5, 10);
  Ui().MoveTo(link, 190, 10);
  Ui().MoveTo(link, 6, 9);
  Ui().ButtonUp(link, 6, 9);
  // This is the test's only command: the two scenarios before produced none, so where the pointer
  // was in between does not matter, only where the button goes up.
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(Hyperlink, NoKeyReachesTheStatic) {
  HWND link = Link("Load Defaults");
  SetFocus(link);
  // Cleared after SetFocus so that focus messages don't count. Each Press sends a key down and a
  // key up, and the handler keeps both for 'A' and for Space; WM_CHAR is not checked.
  m_below->messages.clear();
  Ui().Press('A');
  Ui().Press(VK_SPACE);
  for (UINT m : m_below->messages) EXPECT_TRUE(m != WM_KEYDOWN && m != WM_KEYUP) << m;
  EXPECT_EQ(Commands().size(), 1u);  // the Space
}

TEST_F(Hyperlink, HotRectangleFollowsTheAlignment) {
  // From the focus-frame test, the hot columns are 0 to w + 1 for SS_LEFT and 198 - w to 199 for
  // SS_RIGHT. For example, with w = 70: left, x = 70 is hot and 73 is not; right, 129 is hot and
  // 126 is not. SS_CENTERIMAGE changes only the vertical placement, so right alignment still
  // holds.
  const LONG w = TextWidth("Load Defaults");
  struct Case {
    DWORD style;
    int x;
    bool activates;
  } cases[] = {
      {SS_LEFT, 1, true},
      {SS_LEFT, w, true},
      {SS_LEFT, w + 3, false},
      {SS_RIGHT, 198, true},
      {SS_RIGHT, 200 - w - 1, true},
      {SS_RIGHT, 200 - w - 4, false},
      {SS_RIGHT, 5, false},
      {SS_CENTER, 100, true},
      {SS_CENTER, (200 - w) / 2 - 3, false},
      {SS_CENTER, (200 + w) / 2 + 3, false},
      {SS_CENTERIMAGE | SS_RIGHT, 198, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style) + " x " + std::to_string(c.x));
    Commands().clear();
    HWND link = Link("Load Defaults", c.style);
    Ui().Click(link, c.x, 10);
    // Exactly one command for a hot point and none otherwise, so a click never notifies twice.
    EXPECT_EQ(Commands().size(), c.activates ? 1u : 0u);
    DestroyWindow(link);
  }
}

TEST_F(Hyperlink, DrawTextFormats) {
  // A text that needs two lines at 60 pixels: wrapped, unless SS_CENTERIMAGE makes it
  // one line, centred vertically in the 20 pixels.
  struct Case {
    DWORD style;
    size_t lines;
  } cases[] = {{SS_LEFT, 2}, {SS_CENTERIMAGE, 1}, {SS_LEFTNOWORDWRAP, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // At 60 pixels the text no longer fits, which forces a wrap wherever wrapping is allowed.
    HWND link = Link("Load Defaults", c.style, "", "Open it", 60);
    const std::vector<DrawEntry> texts = Texts(link);
    // Each drawn line is its own text entry, so the count of entries is the count of lines.
    ASSERT_EQ(texts.size(), c.lines);
    if (c.style == SS_CENTERIMAGE) {
      EXPECT_EQ(texts[0].text, "Load Defaults");
      // The division is on integers: a font 13 pixels high gives a top of (20 - 13) / 2 = 3.
      EXPECT_EQ(texts[0].rect.top, (20 - texts[0].fontHeight) / 2);
    }
    DestroyWindow(link);
  }
}

TEST_F(Hyperlink, DisabledLinkIsEmbossedWithoutUnderline) {
  HWND link = Link("Load Defaults");
  // The link takes the focus before it is disabled, so the test also shows that a disabled link
  // draws no focus frame.
  SetFocus(link);
  EnableWindow(link, FALSE);
  const std::vector<DrawEntry> log = Ui().DrawLog(link);
  std::vector<DrawEntry> texts;
  for (const DrawEntry& e : log) {
    if (e.kind == DrawKind::Text) texts.push_back(e);
    EXPECT_NE(e.kind, DrawKind::Frame);
    EXPECT_NE(e.kind, DrawKind::FocusFrame);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].color, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(texts[1].color, GetSysColor(COLOR_BTNSHADOW));
  // The highlight copy comes first, one pixel right and one down from the shadow copy drawn over
  // it, which gives the embossed look.
  EXPECT_EQ(texts[0].rect.left, texts[1].rect.left + 1);
  EXPECT_EQ(texts[0].rect.top, texts[1].rect.top + 1);
  EXPECT_FALSE(texts[0].underline);
  EXPECT_FALSE(texts[1].underline);
}

TEST_F(Hyperlink, FocusFrameOfDotsAroundTheHotColumns) {
  // The frame spans the hot rectangle's columns and the whole client height: dots in
  // the window-text colour where x + y is odd, between them the DC's background colour,
  // which the parent's WM_CTLCOLORSTATIC set to the face colour it fills with.
  const LONG w = TextWidth("Load Defaults");
  // Dots use the window-text colour; the gaps are the button face that the parent sets as the
  // background.
  const COLORREF dark = GetSysColor(COLOR_WINDOWTEXT), light = GetSysColor(COLOR_BTNFACE);
  struct Case {
    const char* name;
    DWORD style;
    bool enabled;
    bool blurred;  // the focus gone again
    // An empty rectangle (right equal to left) marks the cases where no frame may appear.
    RECT frame;    // empty: none
  } cases[] = {
      {"left", SS_LEFT, true, false, {0, 0, w + 2, 20}},
      {"right", SS_RIGHT, true, false, {198 - w, 0, 200, 20}},
      {"disabled", SS_LEFT, false, false, {}},
      {"blurred", SS_LEFT, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND link = Link("Load Defaults", c.style);
    SetFocus(link);
    if (!c.enabled) EnableWindow(link, FALSE);
    if (c.blurred) SetFocus(m_host);
    const RECT& f = c.frame;
    // The corner (199, 19) has neither text nor, for a left link, a frame, so it gives the
    // background to compare column 0 with.
    if (f.right == f.left) {
      // Column 0, where a left frame would be and no text is, shows the background.
      const COLORREF background = Ui().Pixel(link, 199, 19);
      for (int y = 0; y < 20; ++y) ASSERT_EQ(Ui().Pixel(link, 0, y), background) << y;
      DestroyWindow(link);
      continue;
    }
    int dots = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 200; ++x) {
        const COLORREF pixel = Ui().Pixel(link, x, y);
        // The frame is the client's height: its top and bottom are rows 0 and 19.
        const bool onFrame =
            x >= f.left && x < f.right && (x == f.left || x == f.right - 1 || y == f.top || y == f.bottom - 1);
        if (onFrame) {
          // Odd x + y is a dot: (1, 0) is dark, (0, 0) and (1, 1) are light.
          ASSERT_EQ(pixel, (x + y) % 2 ? dark : light) << x << "," << y;
          ++dots;
        } else {
          // Outside the frame nothing is drawn in the window-text colour; the text has its own
          // link colour.
          ASSERT_NE(pixel, dark) << x << "," << y;
        }
      }
    }
    // The top and bottom rows give the frame's width each, and the two side columns give the 18
    // rows between them; a left frame w + 2 wide gives 2(w + 2) + 36 dots.
    EXPECT_EQ(dots, 2 * (f.right - f.left) + 2 * 18);
    DestroyWindow(link);
  }
}

TEST_F(Hyperlink, TooltipStaysSuppressedAfterAClickUntilThePointerLeaves) {
  HWND link = Link("Load Defaults", 0, "", "Restores the defaults");
  HWND tip = TooltipOf();
  ASSERT_NE(tip, nullptr);
  // The link registers exactly one tool with its tooltip.
  EXPECT_EQ(Ui().Tooltip(tip).tools, 1u);

  Ui().MoveTo(link, 5, 10);
  Ui().MoveTo(link, 6, 10);
  EXPECT_TRUE(Ui().Tooltip(tip).active);
  EXPECT_TRUE(Ui().Tooltip(tip).shown);
  EXPECT_EQ(Ui().Tooltip(tip).text, "Restores the defaults");
  // Over the text the pointer is the hand.
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));

  // After a click the tooltip stays inactive and hidden even while the pointer keeps moving over
  // the text.
  Ui().Click(link, 6, 10);
  Ui().MoveTo(link, 7, 10);
  EXPECT_FALSE(Ui().Tooltip(tip).active);
  EXPECT_FALSE(Ui().Tooltip(tip).shown);

  // Off the text (inside the control; the cursor follows at the next move), then out
  // of the control: the pointer left.
  Ui().MoveTo(link, 190, 10);
  Ui().MoveTo(link, 191, 10);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  // Leaving for the host and coming back onto the text makes the tooltip active and shown again.
  Ui().MoveTo(m_host, 280, 80);
  Ui().MoveTo(link, 5, 10);
  EXPECT_TRUE(Ui().Tooltip(tip).active);
  EXPECT_TRUE(Ui().Tooltip(tip).shown);

  DestroyWindow(link);
  // Destroying the link also destroys its tooltip window.
  EXPECT_FALSE(IsWindow(tip));
}

TEST_F(Hyperlink, TargetCanBeTheTooltip) {
  // This link has no id and no Below handler; only HyperlinkSubclass is stacked on it.
  HWND link =
      CreateWindowExA(0, "Static", "Site", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, m_host, nullptr, nullptr, nullptr);
  RefPtr<HyperlinkSubclass> handler(new HyperlinkSubclass);
  handler->SetToolTip(CodePageText("first", kTextAll, GetACP()));
  // With the second argument true, the target replaces the tooltip text "first", as the check at
  // the end shows.
  handler->SetTarget(CodePageText("https://example.org/", kTextAll, GetACP()), true);
  ASSERT_TRUE(SubclassWindow(link, handler));
  // The style is created without SS_NOTIFY, and subclassing adds it. A static without it reports
  // itself as transparent to hit testing, so mouse messages would go to the parent.
  EXPECT_NE(GetWindowLongA(link, GWL_STYLE) & SS_NOTIFY, 0);
  Ui().PumpUntilIdle();
  Ui().MoveTo(link, 3, 10);
  EXPECT_EQ(Ui().Tooltip(TooltipOf()).text, "https://example.org/");
}

TEST_F(Hyperlink, NoFocusHandlerRefusesTheFocusAndKeepsTheArrow) {
  HWND edit = CreateWindowExA(0, "Edit", "read only", WS_CHILD | WS_VISIBLE | ES_READONLY, 10, 40, 200, 40, m_host,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
  ASSERT_TRUE(SubclassWindow(edit, RefPtr<SubclassHandler>(new NoFocusHandler)));
  // Cleared so that only notifications caused by the SetFocus below are inspected.
  Commands().clear();
  SetFocus(edit);
  for (const Command& c : Commands()) EXPECT_NE(HIWORD(c.wParam), EN_SETFOCUS);
  Ui().MoveTo(edit, 20, 20);
  // Over the read-only edit the pointer stays the arrow, not the edit's text cursor.
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST_F(Hyperlink, HoverFontFollowsThePointer) {
  HFONT normal = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HFONT hover = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  HWND link = CreateWindowExA(0, "Static", "Hover", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 100, 20, m_host, nullptr,
                              nullptr, nullptr);
  const HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
  ASSERT_TRUE(SubclassWindow(link, RefPtr<SubclassHandler>(new HoverFontSubclass(normal, hover, hand))));
  // Subclassing applies the normal font at once, before any mouse move.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), normal);
  Ui().MoveTo(link, 5, 5);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), hover);
  EXPECT_EQ(GetCursor(), hand);
  // Leaving for the host puts the normal font back.
  Ui().MoveTo(m_host, 280, 80);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), normal);
}

TEST_F(Hyperlink, ClickedRichEditLinkOpensOnReleaseOnly) {
  // Loaded so that RICHEDIT_CLASSA is registered.
  ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
  HWND edit = CreateWindowExA(0, RICHEDIT_CLASSA, "see https://example.org/x now", WS_CHILD | WS_VISIBLE, 0, 0, 200, 40,
                              m_host, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  winplat::Transcript().Clear();
  for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    ENLINK link{};
    link.nmhdr.hwndFrom = edit;
    link.nmhdr.code = EN_LINK;
    link.msg = message;
    // Characters 4 to 25 (end exclusive) are the 21 characters after "see ", which is the address
    // in the text.
    link.chrg = CHARRANGE{4, 25};
    RichEdit_OpenClickedLink(&link);
  }
  // Of the move, the press and the release, only one is recorded, the release, and it opens the
  // address.
  EXPECT_EQ(winplat::Transcript().Texts("ShellExecute"),
            std::vector<std::string>{"\"open\" \"https://example.org/x\" null 1"});
}

}  // namespace

}  // namespace hyperlink_test
