// Error balloons on their controls and the message bar with its timers, on a window
// that carries the settings window's tab control and OK button.
#include "editor/error_balloons.h"

#include <cryptopp/cryptlib.h>
#include <gtest/gtest.h>

#include "host_dialog.h"
#include "winplat/clock.h"
#include "winplat/faults.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace error_balloons_test {

namespace {

using winplat::testing::FreshMachine;

// The dialog procedure is a plain callback with no state of its own, so this global tells it which
// window state receives timer messages. Tests null it before destroying the window.
SettingsWindowState* g_window = nullptr;

// Accepts WM_INITDIALOG and forwards each WM_TIMER with its timer id to OnMessageBarTimer,
// returning whatever that returns. All other messages go unhandled.
INT_PTR CALLBACK BarHostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_TIMER && g_window != nullptr) return OnMessageBarTimer(*g_window, wParam);
  return FALSE;
}

struct Host {
  SettingsWindowState window;
  HWND edit = nullptr;
  HWND button = nullptr;
  HWND label = nullptr;
};

HWND Child(HWND parent, const char* className, const char* text, int x, int y, int width, int height) {
  return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr, nullptr,
                         nullptr);
}

// The balloons flag selects balloon tips or the message bar. Tab control, OK button and test
// controls sit at fixed places so the layout arithmetic can be checked.
void MakeHost(Host& host, bool balloons) {
  g_window = &host.window;
  host.window.m_useBalloons = balloons;
  host.window.m_window = MakeHostDialog(BarHostProc);
  host.window.m_tabControl = Child(host.window.m_window, "SysTabControl32", "", 10, 10, 400, 200);
  host.window.m_okButton = Child(host.window.m_window, "Button", "OK", 300, 240, 80, 24);
  host.edit = Child(host.window.m_window, "Edit", "some text", 20, 40, 100, 22);
  host.button = Child(host.window.m_window, "Button", "Press", 20, 80, 100, 30);
  host.label = Child(host.window.m_window, "Static", "label", 20, 120, 100, 20);
}

WString Wide(const char16_t* text) { return WString(text); }

// Converts client coordinates of window into screen coordinates, the space the tooltip positions
// are compared in.
POINT Screen(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

TEST(ErrorBalloons, PointAtTheControlByItsClass) {
  FreshMachine machine;
  Host host;
  MakeHost(host, true);

  // An edit gets a tracking error tip, 150 pixels wide, owned by the dialog and tied to the edit.
  ShowBalloonTip(host.window, host.edit, Wide(u"Not a number"), Wide(u"Error"));
  ASSERT_NE(host.window.m_balloon, nullptr);
  winplat::TooltipInfo tip = winplat::Ui().Tooltip(host.window.m_balloon);
  EXPECT_TRUE(tip.tracking);
  EXPECT_EQ(tip.text, "Not a number");
  EXPECT_EQ(tip.title, "Error");
  EXPECT_EQ(tip.icon, static_cast<UINT_PTR>(TTI_ERROR));
  EXPECT_EQ(tip.maxWidth, 150);
  EXPECT_EQ(tip.toolWindow, host.edit);
  EXPECT_EQ(tip.toolFlags & (TTF_TRACK | TTF_CENTERTIP | TTF_TRANSPARENT),
            static_cast<UINT>(TTF_TRACK | TTF_CENTERTIP | TTF_TRANSPARENT));
  EXPECT_EQ(GetWindow(host.window.m_balloon, GW_OWNER), host.window.m_window);
  // Asks for the position of character 8, the last character of "some text". The tip sits 10
  // pixels below it, and the coordinates are cast to short so that negative values survive.
  const LRESULT last = SendMessageA(host.edit, EM_POSFROMCHAR, 8, 0);
  POINT below = Screen(host.edit, static_cast<short>(LOWORD(last)), static_cast<short>(HIWORD(last)));
  EXPECT_EQ(tip.position.x, below.x);
  EXPECT_EQ(tip.position.y, below.y + 10);

  // A text wider than the edit: the tip follows the last character out of it.
  SetWindowTextA(host.edit, "a text much wider than the little edit box holds");
  // Once the text outgrows the edit, repositioning follows the last character past the edit's
  // right edge.
  PositionBalloonTip(host.window, host.edit);
  EXPECT_GT(winplat::Ui().Tooltip(host.window.m_balloon).position.x, winplat::Ui().Rect(host.edit).right);

  HWND first = host.window.m_balloon;
  ShowBalloonTip(host.window, host.button, Wide(u"b"), Wide(u"Error"));
  EXPECT_FALSE(IsWindow(first)) << "one balloon per window";
  RECT button = winplat::Ui().Rect(host.button);
  tip = winplat::Ui().Tooltip(host.window.m_balloon);
  // A button gets the tip at its centre, and a static label gets it at its left edge, 4 pixels
  // above its bottom.
  EXPECT_EQ(tip.position.x, (button.left + button.right) / 2);
  EXPECT_EQ(tip.position.y, (button.top + button.bottom) / 2);

  ShowBalloonTip(host.window, host.label, Wide(u"c"), Wide(u"Error"));
  RECT label = winplat::Ui().Rect(host.label);
  tip = winplat::Ui().Tooltip(host.window.m_balloon);
  EXPECT_EQ(tip.position.x, label.left);
  EXPECT_EQ(tip.position.y, label.bottom - 4);

  // Hiding returns true once and clears m_balloon; a second hide has nothing to hide and returns
  // false.
  EXPECT_TRUE(HideBalloonTip(host.window));
  EXPECT_EQ(host.window.m_balloon, nullptr);
  EXPECT_FALSE(HideBalloonTip(host.window));
  PositionBalloonTip(host.window, host.edit);  // nothing without a balloon
  DestroyWindow(host.window.m_window);
}

TEST(ErrorBalloons, AHiddenControlGetsNoneAndTheOldOneGoes) {
  FreshMachine machine;
  Host host;
  MakeHost(host, true);
  ShowBalloonTip(host.window, host.edit, Wide(u"first"), Wide(u"Error"));
  HWND first = host.window.m_balloon;
  ShowWindow(host.button, SW_HIDE);
  // A hidden control gets no balloon, but the old balloon is still destroyed; with balloons on, no
  // message bar is created either.
  ShowBalloonTip(host.window, host.button, Wide(u"second"), Wide(u"Error"));
  EXPECT_EQ(host.window.m_balloon, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(host.window.m_messageBar, nullptr) << "no bar with balloons";
  DestroyWindow(host.window.m_window);
}

TEST(ErrorBalloons, AFailedBalloonIsReported) {
  FreshMachine machine;
  Host host;
  MakeHost(host, true);
  // Makes CreateWindowExA fail with ERROR_NOT_ENOUGH_MEMORY for the tooltip class only, so the
  // dialog's own controls are unaffected.
  winplat::Faults().Add("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY, 1, "tooltips_class32");
  try {
    ShowBalloonTip(host.window, host.edit, Wide(u"x"), Wide(u"Error"));
    ADD_FAILURE() << "no failure";
  } catch (const CryptoPP::OS_Error& error) {
    EXPECT_EQ(error.GetWhat(), "Balloon ToolTip could not be created.");
    EXPECT_EQ(error.GetOperation(), "CreateWindow");
    EXPECT_EQ(error.GetErrorCode(), ERROR_NOT_ENOUGH_MEMORY);
  }
  EXPECT_EQ(host.window.m_balloon, nullptr);
  DestroyWindow(host.window.m_window);
}

TEST(MessageBar, ShowsHidesAndShakes) {
  FreshMachine machine;
  // A fixed clock, advanced only by the test, makes every timer step below deterministic.
  winplat::Clock().SetUnix(1800000000);
  Host host;
  MakeHost(host, false);
  CreateMessageBar(host.window);
  HWND bar = host.window.m_messageBar;
  ASSERT_NE(bar, nullptr);
  // The bar is a RichEdit20A control with id 1000 and a static edge, hidden until the first
  // message.
  EXPECT_EQ(GetDlgCtrlID(bar), 1000);
  EXPECT_EQ(GetWindowClassName(bar), "RichEdit20A");
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_TRUE(GetWindowLongA(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE);
  LayoutMessageBar(host.window);
  RECT place = winplat::Ui().Rect(bar);
  RECT tab = winplat::Ui().Rect(host.window.m_tabControl);
  RECT frame = winplat::Ui().Rect(host.window.m_window);
  RECT ok = winplat::Ui().Rect(host.window.m_okButton);
  // Layout: 5 pixels below the tab control, 25 pixels narrower than the distance from the frame's
  // left edge to the OK button, and extending to 15 pixels above the frame's bottom.
  EXPECT_EQ(place.top, tab.bottom + 5);
  EXPECT_EQ(place.right - place.left, ok.left - frame.left - 25);
  EXPECT_EQ(place.bottom - place.top, frame.bottom - tab.bottom - 15);

  // With balloons off, the message goes into the bar and no balloon is created.
  ShowBalloonTip(host.window, host.edit, Wide(u"First message"), Wide(u"Error"));
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_EQ(winplat::Ui().Text(bar), "First message");
  EXPECT_EQ(host.window.m_balloon, nullptr);

  winplat::Clock().Advance(3000);
  winplat::Ui().PumpUntilIdle();
  ShowBalloonTip(host.window, host.edit, Wide(u"Second"), Wide(u"Error"));
  EXPECT_EQ(winplat::Ui().Text(bar), "Second");
  // It swings +2, -2, +2 ... around its place, 100 ms a step, for 800 ms.
  std::vector<int> offsets;
  for (int step = 0; step < 8; ++step) {
    winplat::Clock().Advance(100);
    winplat::Ui().PumpUntilIdle();
    offsets.push_back(winplat::Ui().Rect(bar).left - place.left);
  }
  // Eight 100 ms steps alternate +2 and -2, and the eighth step settles at 0.
  EXPECT_EQ(offsets, (std::vector<int>{2, -2, 2, -2, 2, -2, 2, 0}));
  winplat::Clock().Advance(1000);
  winplat::Ui().PumpUntilIdle();
  EXPECT_EQ(winplat::Ui().Rect(bar).left, place.left) << "still";

  // Up until 5 s after the second message (8 s after the first).
  winplat::Clock().Advance(3200 - 1);
  winplat::Ui().PumpUntilIdle();
  EXPECT_TRUE(IsWindowVisible(bar));
  winplat::Clock().Advance(1);
  winplat::Ui().PumpUntilIdle();
  EXPECT_FALSE(IsWindowVisible(bar));
  // A timer id the bar does not own is not claimed.
  EXPECT_FALSE(OnMessageBarTimer(host.window, 7));
  // Nulled before the window is destroyed, so no later timer message is forwarded to this
  // stack-allocated state.
  g_window = nullptr;
  DestroyWindow(host.window.m_window);
}

TEST(MessageBar, AFailedBarIsReported) {
  FreshMachine machine;
  Host host;
  MakeHost(host, false);
  // Fails only the creation of the RichEdit20A bar, with ERROR_NOT_ENOUGH_MEMORY.
  winplat::Faults().Add("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY, 1, "RichEdit20A");
  try {
    CreateMessageBar(host.window);
    ADD_FAILURE() << "no failure";
  } catch (const CryptoPP::OS_Error& error) {
    EXPECT_EQ(error.GetWhat(), "CreateWindow call failed");
    EXPECT_EQ(error.GetOperation(), "CreateWindow");
  }
  g_window = nullptr;
  DestroyWindow(host.window.m_window);
}

}  // namespace

}  // namespace error_balloons_test
