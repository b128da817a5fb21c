#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace dialog_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;

// Records what a dialog procedure sees, answering as a test says.
struct Recorder {
  std::vector<std::string> log;
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> answer;
  Recorder() {
    uitest::SetDialogFunction([this](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
      if (m == WM_COMMAND) {
        // "control": the handle of the control with the command's id.
        const bool own = l == reinterpret_cast<LPARAM>(GetDlgItem(d, LOWORD(w)));
        log.push_back("command " + std::to_string(LOWORD(w)) + " " + (!l ? "0" : own ? "control" : "other"));
      } else {
        log.push_back(uitest::MessageName(m));
      }
      return answer ? answer(d, m, w, l) : FALSE;
    });
  }
  ~Recorder() { uitest::SetDialogFunction(nullptr); }
};

HWND Make(const Template& t, LPARAM param = 0) {
  return CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, param);
}

TEST(Dialogs, FontComesBeforeInitDialogWhichGetsTheFirstTabStop) {
  FreshMachine machine;
  Recorder recorder;
  HWND first = nullptr;
  recorder.answer = [&](HWND, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      first = reinterpret_cast<HWND>(w);
      EXPECT_EQ(l, 77);
      return TRUE;
    }
    return FALSE;
  };
  Template t(kDialogStyle, 200, 100, "init");
  t.Item("Static", "&Name:", 0, 5, 5, 40, 10, 10)
      .Item("Edit", "hidden", WS_TABSTOP, 50, 5, 60, 12, 11)
      .Item("Edit", "text", WS_TABSTOP | WS_VISIBLE, 50, 20, 60, 12, 12)
      .Item("Button", "OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 50, 40, 50, 14, IDOK);
  HWND dialog = Make(t, 77);
  ASSERT_NE(dialog, nullptr);
  const auto font = std::find(recorder.log.begin(), recorder.log.end(), "WM_SETFONT");
  const auto init = std::find(recorder.log.begin(), recorder.log.end(), "WM_INITDIALOG");
  ASSERT_NE(font, recorder.log.end());
  ASSERT_NE(init, recorder.log.end());
  EXPECT_LT(font, init);
  EXPECT_EQ(first, GetDlgItem(dialog, 12)) << "the hidden edit is no tab stop";
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 12));
  DWORD start = 9, end = 9;
  SendMessageA(GetDlgItem(dialog, 12), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(dialogFont, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(dialog, 12), WM_GETFONT, 0, 0)), dialogFont);
  LOGFONTA logFont{};
  ASSERT_EQ(GetObjectA(dialogFont, sizeof logFont, &logFont), static_cast<int>(sizeof logFont));
  EXPECT_EQ(logFont.lfHeight, -11);
  EXPECT_STREQ(logFont.lfFaceName, "MS Shell Dlg");
}

TEST(Dialogs, WhatTheProcedureHandledAnswersWithTheMessageResult) {
  FreshMachine machine;
  Recorder recorder;
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  recorder.answer = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    switch (m) {
      case WM_NCHITTEST:
        SetWindowLongPtrA(d, DWLP_MSGRESULT, HTBOTTOMRIGHT);
        return TRUE;
      case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(brush);
      case WM_USER + 5:
        SetWindowLongPtrA(d, DWLP_MSGRESULT, 1234);
        return FALSE;  // not handled: the default answers
      default:
        return FALSE;
    }
  };
  HWND dialog = Make(Template(kDialogStyle, 100, 60, "results"));
  EXPECT_EQ(SendMessageA(dialog, WM_NCHITTEST, 0, 0), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(brush));
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 5, 0, 0), 0);
  recorder.answer = nullptr;
  EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)));
  DeleteObject(brush);
}

TEST(Dialogs, EnterSendsTheFocusedButtonElseTheDefaultId) {
  FreshMachine machine;
  Recorder recorder;
  Template t(kDialogStyle, 200, 100, "enter");
  t.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 60, 12, 100)
      .Item("Button", "Apply", WS_TABSTOP | WS_VISIBLE, 5, 30, 50, 14, 101)
      .Item("Button", "OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 60, 30, 50, 14, IDOK);
  HWND dialog = Make(t);
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string command;
  } cases[] = {
      {"default push button", [&] { SetFocus(GetDlgItem(dialog, 100)); }, "command 1 control"},
      {"focused push button", [&] { SetFocus(GetDlgItem(dialog, 101)); }, "command 101 control"},
      {"DM_SETDEFID 8 without a control 8",
       [&] {
         SendMessageA(dialog, DM_SETDEFID, 8, 0);
         SetFocus(GetDlgItem(dialog, 100));
       },
       "command 8 0"},
  };
  for (const Case& c : cases) {
    c.setUp();
    recorder.log.clear();
    winplat::Ui().Press(VK_RETURN);
    std::vector<std::string> commands;
    for (const std::string& line : recorder.log)
      if (line.rfind("command", 0) == 0) commands.push_back(line);
    EXPECT_EQ(commands, std::vector<std::string>{c.command}) << c.what;
  }
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(8, DC_HASDEFID));
}

TEST(Dialogs, EscapeAndTheCloseBoxCancel) {
  FreshMachine machine;
  Recorder recorder;
  struct Case {
    const char* what;
    bool cancelButton;
    bool removeClose;
    bool useCloseBox;
    std::vector<std::string> commands;
  } cases[] = {
      {"Escape with a cancel button", true, false, false, {"command 2 control"}},
      {"Escape without one", false, false, false, {"command 2 0"}},
      {"close box with a cancel button", true, false, true, {"command 2 control"}},
      {"close box without one", false, false, true, {"command 2 0"}},
      {"close box after RemoveMenu(SC_CLOSE)", true, true, true, {}},
      {"Escape after RemoveMenu(SC_CLOSE)", true, true, false, {"command 2 control"}},
  };
  for (const Case& c : cases) {
    Template t(kDialogStyle, 160, 80, "cancel");
    t.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 60, 12, 100);
    if (c.cancelButton) t.Item("Button", "Cancel", WS_TABSTOP | WS_VISIBLE, 5, 30, 50, 14, IDCANCEL);
    HWND dialog = Make(t);
    if (c.removeClose) RemoveMenu(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
    recorder.log.clear();
    if (c.useCloseBox) {
      RECT window{};
      GetWindowRect(dialog, &window);
      POINT origin{0, 0};
      ClientToScreen(dialog, &origin);
      // The close box lies at the caption's right end, above the client area.
      const int x = window.right - origin.x - GetSystemMetrics(SM_CXDLGFRAME) - 4 - 6;
      const int y = window.top - origin.y + GetSystemMetrics(SM_CYDLGFRAME) + 6;
      winplat::Ui().Click(dialog, x, y);
    } else {
      winplat::Ui().Press(VK_ESCAPE);
    }
    std::vector<std::string> commands;
    for (const std::string& line : recorder.log)
      if (line.rfind("command", 0) == 0) commands.push_back(line);
    EXPECT_EQ(commands, c.commands) << c.what;
    DestroyWindow(dialog);
  }
}

std::vector<std::string> g_order;

LRESULT CALLBACK OrderFilter(int code, WPARAM wParam, LPARAM lParam) {
  MSG* message = reinterpret_cast<MSG*>(lParam);
  if (message->message == WM_KEYDOWN) g_order.push_back("filter " + std::to_string(code));
  return message->wParam == VK_F1 ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
}

WNDPROC g_editProc;

LRESULT CALLBACK OrderEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) {
    const MSG* asked = reinterpret_cast<const MSG*>(lParam);
    g_order.push_back(std::string("getdlgcode ") +
                      (asked && asked->message == WM_KEYDOWN ? "with the message" : "bare"));
  }
  return CallWindowProcA(g_editProc, window, message, wParam, lParam);
}

TEST(Dialogs, IsDialogMessageAsksTheFilterThenTheFocusThenActs) {
  FreshMachine machine;
  Recorder recorder;
  recorder.answer = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND) g_order.push_back("command");
    return FALSE;
  };
  Template t(kDialogStyle, 160, 80, "order");
  t.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 60, 12, 100);
  HWND dialog = Make(t);
  HWND edit = GetDlgItem(dialog, 100);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OrderEdit)));
  HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, OrderFilter, nullptr, GetCurrentThreadId());
  g_order.clear();
  winplat::Ui().Press(VK_RETURN);
  EXPECT_EQ(g_order, (std::vector<std::string>{"filter 0", "getdlgcode with the message", "command"}));
  g_order.clear();
  winplat::Ui().Press(VK_F1);
  EXPECT_EQ(g_order, std::vector<std::string>{"filter 0"}) << "a filter answering 1 ends it";
  UnhookWindowsHookEx(hook);
}

TEST(Dialogs, TabVisitsVisibleEnabledStopsIntoControlParentsAndWraps) {
  FreshMachine machine;
  Recorder recorder;
  Template t(kDialogStyle, 200, 120, "tabs");
  t.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 40, 12, 100)
      .Item("Static", "", WS_VISIBLE, 5, 20, 180, 14, 200, WS_EX_CONTROLPARENT)
      .Item("Edit", "", WS_TABSTOP, 5, 40, 40, 12, 101)
      .Item("Edit", "", WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 5, 55, 40, 12, 102)
      .Item("Button", "OK", WS_TABSTOP | WS_VISIBLE, 5, 70, 40, 14, IDOK);
  HWND dialog = Make(t);
  HWND field = GetDlgItem(dialog, 200);
  HWND parts[4];
  for (int i = 0; i < 4; ++i)
    parts[i] = CreateWindowExA(0, "Edit", "0", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER, 1 + i * 40, 1, 38, 12,
                               field, reinterpret_cast<HMENU>(static_cast<intptr_t>(200)), nullptr, nullptr);
  HWND first = GetDlgItem(dialog, 100), ok = GetDlgItem(dialog, IDOK);
  SetFocus(first);
  const std::vector<HWND> forward = {parts[0], parts[1], parts[2], parts[3], ok, first};
  for (HWND expected : forward) {
    winplat::Ui().Press(VK_TAB);
    EXPECT_EQ(GetFocus(), expected);
  }
  winplat::Ui().Press(VK_TAB, winplat::kShift);
  EXPECT_EQ(GetFocus(), ok);
  winplat::Ui().Press(VK_TAB, winplat::kShift);
  EXPECT_EQ(GetFocus(), parts[3]);
  SendMessageA(dialog, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetFocus(), parts[2]);
  SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), parts[3]);
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  EXPECT_EQ(GetFocus(), first);
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, TRUE), ok);
}

// The focus in a combo box's edit: Tab, Shift+Tab, WM_NEXTDLGCTL, the arrows' group and
// mnemonics step from the combo box, as from any control of the dialog.
TEST(Dialogs, AComboBoxsEditStepsAsItsComboBox) {
  FreshMachine machine;
  Recorder recorder;
  Template t(kDialogStyle, 200, 120, "combo");
  t.Item("Static", "&Name", WS_VISIBLE, 5, 5, 40, 10, 99)
      .Item("Edit", "", WS_TABSTOP | WS_VISIBLE | WS_GROUP, 50, 5, 40, 12, 100)
      .Item("ComboBox", "", WS_TABSTOP | WS_VISIBLE | CBS_DROPDOWN, 5, 20, 60, 60, 101)
      .Item("Static", "&Nick", WS_VISIBLE, 5, 40, 40, 10, 102)
      .Item("Edit", "", WS_TABSTOP | WS_VISIBLE | WS_GROUP, 50, 40, 40, 12, 103)
      .Item("Button", "OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 5, 70, 40, 14, IDOK)
      .Item("Button", "Other", WS_TABSTOP | WS_VISIBLE, 50, 70, 40, 14, 104);
  HWND dialog = Make(t);
  HWND first = GetDlgItem(dialog, 100), combo = GetDlgItem(dialog, 101), name = GetDlgItem(dialog, 103);
  HWND edit = GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  auto inCombo = [&] {
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
  };
  EXPECT_EQ(GetNextDlgTabItem(dialog, edit, FALSE), name);
  EXPECT_EQ(GetNextDlgTabItem(dialog, edit, TRUE), first);
  inCombo();
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(GetFocus(), name);
  inCombo();
  winplat::Ui().Press(VK_TAB, winplat::kShift);
  EXPECT_EQ(GetFocus(), first);
  inCombo();
  SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), name);
  inCombo();
  SendMessageA(dialog, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetFocus(), first);
  // Its group: the first edit, the combo box and the label after it.
  EXPECT_EQ(GetNextDlgGroupItem(dialog, edit, FALSE), GetDlgItem(dialog, 102));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, edit, TRUE), first);
  // The next control with the mnemonic after the combo box.
  inCombo();
  winplat::Ui().Alt('n');
  EXPECT_EQ(GetFocus(), name);
  // A push button left for the combo box gives the default look back to the default.
  HWND ok = GetDlgItem(dialog, IDOK), other = GetDlgItem(dialog, 104);
  auto look = [](HWND button) { return GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK; };
  SetFocus(other);
  ASSERT_EQ(look(other), BS_DEFPUSHBUTTON);
  ASSERT_EQ(look(ok), BS_PUSHBUTTON);
  inCombo();
  EXPECT_EQ(look(other), BS_PUSHBUTTON);
  EXPECT_EQ(look(ok), BS_DEFPUSHBUTTON);
}

TEST(Dialogs, ChildDialogsTakePartInTheirParentsTabOrder) {
  FreshMachine machine;
  Template outer(kDialogStyle, 200, 120, "outer");
  outer.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 40, 12, 100);
  HWND dialog = Make(outer);
  Template page(WS_CHILD | WS_VISIBLE | DS_CONTROL, 150, 50, "page");
  page.Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 5, 40, 12, 300)
      .Item("Edit", "", WS_TABSTOP | WS_VISIBLE, 5, 20, 40, 12, 301);
  HWND child = CreateDialogIndirectParamA(nullptr, page.Get(), dialog, uitest::TestDialogProc, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_NE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
  SetFocus(GetDlgItem(dialog, 100));
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(child, 300));
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(child, 301));
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 100));
}

TEST(Dialogs, UnknownClassesFailTheDialogUnlessItMayGoWithout) {
  FreshMachine machine;
  Template failing(kDialogStyle, 100, 50, "fail");
  failing.Item("NoSuchClass", "", WS_VISIBLE, 0, 0, 10, 10, 5);
  SetLastError(0);
  EXPECT_EQ(Make(failing), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  Template lenient(kDialogStyle | DS_NOFAILCREATE, 100, 50, "lenient");
  lenient.Item("NoSuchClass", "", WS_VISIBLE, 0, 0, 10, 10, 5).Item("Static", "s", WS_VISIBLE, 0, 0, 10, 10, 6);
  HWND dialog = Make(lenient);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetDlgItem(dialog, 5), nullptr);
  EXPECT_NE(GetDlgItem(dialog, 6), nullptr);
}

TEST(Dialogs, NegativeTemplateSizesAreNone) {
  FreshMachine machine;
  Template t(kDialogStyle, -20, 40, "negative");
  t.Item("Static", "s", WS_VISIBLE, 4, 8, -8, 16, 6);
  HWND dialog = Make(t);
  ASSERT_NE(dialog, nullptr);
  RECT client{};
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 0);
  EXPECT_EQ(client.bottom, 65);
  RECT control{};
  GetClientRect(GetDlgItem(dialog, 6), &control);
  EXPECT_EQ(control.right, 0);
  EXPECT_EQ(control.bottom, 26);
}

}  // namespace

}  // namespace dialog_test
