/*
 * Tests push, check and radio buttons and static controls, driving them through dialogs built from
 * templates or through child windows. A subclassed button logs each BM_SETSTATE, and the dialog
 * function logs each WM_COMMAND notification, both into the shared g_log. Each test runs a table
 * of cases in order and compares the log, the check states or the focus after every action. Tests
 * that install a dialog function clear it at the end, so it cannot log into the next test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace button_static_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

// Cleared by each case; holds BM_SETSTATE entries and notifications in the order they arrive.
std::vector<std::string> g_log;
// The button's procedure from before the subclass; LoggingButton forwards every message to it.
WNDPROC g_buttonProc;

LRESULT CALLBACK LoggingButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == BM_SETSTATE) g_log.push_back("BM_SETSTATE " + std::to_string(wParam));
  return CallWindowProcA(g_buttonProc, window, message, wParam, lParam);
}

// A dialog whose procedure logs the notifications of its controls.
HWND Dialog(const Template& t) {
  uitest::SetDialogFunction([](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    // Each entry reads as "notify id code"; BN_CLICKED (0) from control 20 is logged as "notify 20
    // 0".
    if (m == WM_COMMAND) g_log.push_back("notify " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
    return FALSE;
  });
  return CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
}

TEST(Buttons, PressingSetsTheStateThenReleasingClicks) {
  FreshMachine machine;
  Template t(kDialogStyle, 150, 60, "press");
  t.Item("Button", "Go", WS_VISIBLE | WS_TABSTOP, 5, 25, 50, 14, 20);
  HWND dialog = Dialog(t);
  HWND button = GetDlgItem(dialog, 20);
  // Installing LoggingButton returns the old procedure; it must be stored before any case runs.
  g_buttonProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LoggingButton)));
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> log;
  } cases[] = {
      {"a click", [&] { winplat::Ui().Click(button); }, {"BM_SETSTATE 1", "BM_SETSTATE 0", "notify 20 0"}},
      {"Space", [&] { winplat::Ui().Press(VK_SPACE); }, {"BM_SETSTATE 1", "BM_SETSTATE 0", "notify 20 0"}},
      {"released outside",
       [&] {
         // The press starts inside the 50-unit-wide button, and the release lands at x=500,
         // outside it. The pressed state is undone but no click is sent.
         SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
         SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(500, 3));
       },
       {"BM_SETSTATE 1", "BM_SETSTATE 0"}},
      {"BM_CLICK", [&] { SendMessageA(button, BM_CLICK, 0, 0); }, {"BM_SETSTATE 1", "BM_SETSTATE 0", "notify 20 0"}},
  };
  for (const Case& c : cases) {
    // Each case compares only its own log entries.
    g_log.clear();
    c.act();
    EXPECT_EQ(g_log, c.log) << c.what;
  }
  EXPECT_EQ(GetFocus(), button);
  // After the cases the button keeps focus and is no longer shown pressed.
  EXPECT_EQ(SendMessageA(button, BM_GETSTATE, 0, 0), BST_FOCUS);
  // Clears the dialog function so later tests do not write into g_log.
  uitest::SetDialogFunction(nullptr);
}

TEST(Buttons, AutomaticButtonsChangeTheirStates) {
  FreshMachine machine;
  Template t(kDialogStyle, 200, 120, "states");
  t.Item("Button", "one", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 5, 60, 10, 1)
      .Item("Button", "two", WS_VISIBLE | BS_AUTORADIOBUTTON, 5, 17, 60, 10, 2)
      .Item("Button", "three", WS_VISIBLE | BS_AUTORADIOBUTTON, 5, 29, 60, 10, 3)
      .Item("Button", "other group", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 5, 41, 60, 10, 4)
      .Item("Button", "check", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 53, 60, 10, 5)
      .Item("Button", "three states", WS_VISIBLE | WS_TABSTOP | BS_AUTO3STATE, 5, 65, 60, 10, 6)
      .Item("Button", "manual", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 5, 77, 60, 10, 7);
  HWND dialog = Dialog(t);
  auto states = [&] {
    std::string s;
    // One digit per button, ids 1 to 7, each the IsDlgButtonChecked value 0, 1 or 2.
    for (int id = 1; id <= 7; ++id) s += std::to_string(IsDlgButtonChecked(dialog, id));
    return s;
  };
  CheckDlgButton(dialog, 1, BST_CHECKED);
  // Checks one button in each radio group, so the string starts as "1001000".
  CheckDlgButton(dialog, 4, BST_CHECKED);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string states;
    int focus;
  } cases[] = {
      {"clicking a radio clears its group only", [&] { winplat::Ui().Click(GetDlgItem(dialog, 2)); }, "0101000", 2},
      {"Down moves and checks", [&] { winplat::Ui().Press(VK_DOWN); }, "0011000", 3},
      {"Down wraps in the group", [&] { winplat::Ui().Press(VK_DOWN); }, "1001000", 1},
      {"Up wraps back", [&] { winplat::Ui().Press(VK_UP); }, "0011000", 3},
      {"a check box toggles", [&] { winplat::Ui().Click(GetDlgItem(dialog, 5)); }, "0011100", 5},
      {"and back", [&] { winplat::Ui().Press(VK_SPACE); }, "0011000", 5},
      {"three states cycle", [&] { winplat::Ui().Click(GetDlgItem(dialog, 6)); }, "0011010", 6},
      {"to the third", [&] { winplat::Ui().Click(GetDlgItem(dialog, 6)); }, "0011020", 6},
      {"and round", [&] { winplat::Ui().Click(GetDlgItem(dialog, 6)); }, "0011000", 6},
      {"a manual check box only notifies", [&] { winplat::Ui().Click(GetDlgItem(dialog, 7)); }, "0011000", 7},
      {"its state is the program's", [&] { CheckDlgButton(dialog, 7, BST_INDETERMINATE); }, "0011001", 7},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(states(), c.states) << c.what;
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focus)) << c.what;
  }
  uitest::SetDialogFunction(nullptr);
}

TEST(Buttons, ManualThreeStateButtonsOnlyNotifyWithTheirOwnHandle) {
  FreshMachine machine;
  // Two buttons that share one id, as type buttons do: the handle tells them apart.
  Template t(kDialogStyle, 150, 60, "tri");
  // Both buttons are BS_3STATE, so a click sends BN_CLICKED but never changes the check that the
  // program set.
  t.Item("Button", "first", WS_VISIBLE | WS_TABSTOP | BS_3STATE, 5, 5, 60, 10, 1114)
      .Item("Button", "second", WS_VISIBLE | WS_TABSTOP | BS_3STATE, 5, 20, 60, 10, 1114);
  std::vector<LPARAM> from;
  uitest::SetDialogFunction([&](HWND, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
    if (m == WM_COMMAND && w == MAKEWPARAM(1114, BN_CLICKED)) from.push_back(l);
    return FALSE;
  });
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  HWND first = GetDlgItem(dialog, 1114);
  // GetDlgItem returns the first button with the shared id, so the second is reached as the next
  // sibling.
  HWND second = GetWindow(first, GW_HWNDNEXT);
  ASSERT_NE(second, nullptr);
  struct Case {
    HWND button;
    WPARAM set;  // BM_SETCHECK before the click
    std::function<void()> act;
  } cases[] = {
      {first, BST_UNCHECKED, [&] { winplat::Ui().Click(first); }},
      {second, BST_CHECKED, [&] { winplat::Ui().Click(second); }},
      {second, BST_INDETERMINATE, [&] { winplat::Ui().Press(VK_SPACE); }},
      {first, BST_INDETERMINATE, [&] { winplat::Ui().Click(first); }},
  };
  for (const Case& c : cases) {
    SendMessageA(c.button, BM_SETCHECK, c.set, 0);
    from.clear();
    c.act();
    // Exactly one notification is expected, and its lParam must be the handle of the button that
    // was acted on.
    EXPECT_EQ(from, std::vector<LPARAM>{reinterpret_cast<LPARAM>(c.button)}) << c.set;
    EXPECT_EQ(SendMessageA(c.button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.set)) << c.set;
    // The low two bits of BM_GETSTATE mirror the check value.
    EXPECT_EQ(SendMessageA(c.button, BM_GETSTATE, 0, 0) & 3, static_cast<LRESULT>(c.set)) << c.set;
  }
  // The indeterminate look is drawn.
  bool grey = false;
  // The third case left the second button indeterminate, so its draw log should hold an
  // indeterminate mark.
  for (const winplat::DrawEntry& e : winplat::Ui().DrawLog(second))
    if (e.kind == winplat::DrawKind::Mark && (e.state & winplat::kMarkIndeterminate)) grey = true;
  EXPECT_TRUE(grey);
  uitest::SetDialogFunction(nullptr);
}

TEST(Statics, ClicksPassThroughUnlessTheyNotify) {
  FreshMachine machine;
  HWND top = uitest::MakeTopLevel("top");
  HWND plain = CreateWindowExA(0, "Static", "plain", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, top,
                               reinterpret_cast<HMENU>(31), nullptr, nullptr);
  HWND notify = CreateWindowExA(0, "Static", "notify", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 40, 60, 20, top,
                                reinterpret_cast<HMENU>(32), nullptr, nullptr);
  struct Case {
    HWND target;
    std::vector<std::string> parentSees;
  } cases[] = {
      {plain, {"top:WM_LBUTTONDOWN", "top:WM_LBUTTONUP"}},
      {notify, {"top:WM_COMMAND"}},
  };
  for (const Case& c : cases) {
    uitest::Log().clear();
    winplat::Ui().Click(c.target);
    // Only filters the log down to the listed messages. A plain static lets the parent receive the
    // mouse messages; an SS_NOTIFY static gives it only WM_COMMAND.
    EXPECT_EQ(uitest::Only(uitest::Log(), {"WM_LBUTTONDOWN", "WM_LBUTTONUP", "WM_COMMAND"}), c.parentSees);
  }
}

TEST(Statics, AnIconOrdinalNamesASystemIconAndSizesTheControl) {
  FreshMachine machine;
  uitest::RegisterRecorder();
  // Marker byte, then low byte, then high byte, then NUL, in the order IconOfTitle reads them.
  const char title[] = {'\xFF', static_cast<char>(32515 & 0xFF), static_cast<char>(32515 >> 8), '\0'};
  HWND top = uitest::MakeTopLevel("top");
  // Created with zero size; any size it has afterwards comes from the icon.
  HWND icon =
      CreateWindowExA(0, "Static", title, WS_CHILD | WS_VISIBLE | SS_ICON, 5, 5, 0, 0, top, nullptr, nullptr, nullptr);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)), LoadIconA(nullptr, IDI_EXCLAMATION));
  RECT r{};
  GetClientRect(icon, &r);
  // The client size is expected to match the system icon metrics.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));
  const std::vector<winplat::DrawEntry> drawn = winplat::Ui().DrawLog(icon);
  bool marked = false;
  for (const winplat::DrawEntry& e : drawn)
    if (e.kind == winplat::DrawKind::Mark && e.style == winplat::kMarkIcon && e.state == 32515) marked = true;
  EXPECT_TRUE(marked);
}

// A text set wide comes back whole through the wide calls and in the code page through
// the ANSI ones; an ANSI text set after it is the text again.
TEST(Statics, AWideTextStaysWhole) {
  FreshMachine machine;
  HWND label = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(label, nullptr);
  // Ten UTF-16 units: one for the first character, nine for "mega caf", and one for the final
  // accented letter.
  const WString text = u"\x3A9mega caf\xE9";
  ASSERT_TRUE(SetWindowTextW(label, text.c_str()));
  WCHAR wide[32] = {};
  EXPECT_EQ(GetWindowTextLengthW(label), 10);
  EXPECT_EQ(GetWindowTextW(label, wide, 32), 10);
  EXPECT_EQ(WString(wide), text);
  // The test expects the first character to become '?' in the code page while the accented letter
  // keeps its byte.
  EXPECT_EQ(winplat::Ui().Text(label), "?mega caf\xE9");
  SetWindowTextA(label, "plain");
  // After the ANSI set, the wide read is converted from "plain", which is 5 units.
  EXPECT_EQ(GetWindowTextW(label, wide, 32), 5);
  EXPECT_EQ(WString(wide), u"plain");
  DestroyWindow(label);
}

}  // namespace

}  // namespace button_static_test
