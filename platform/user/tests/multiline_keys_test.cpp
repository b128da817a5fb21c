// The dialog keys in a multiline edit: Tab and Shift+Tab move on, Ctrl+Tab types a tab,
// Enter presses the default button unless the edit wants returns, Escape cancels; the
// edit's text changes only where a key types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace multiline_keys_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
constexpr DWORD kMulti = WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
enum : WORD { kBefore = 100, kPlain = 101, kReadOnly = 102, kWantsReturn = 103, kAfter = 104 };

TEST(MultilineEdits, DialogKeysLeaveOnlyTabsAndReturnsTheyAskFor) {
  FreshMachine machine;
  std::vector<WORD> commands;
  uitest::SetDialogFunction([&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) commands.push_back(LOWORD(w));
    return FALSE;
  });
  Template t(kDialogStyle, 200, 160, "comments");
  t.Item("Edit", "", WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12, kBefore)
      .Item("Edit", "", kMulti, 5, 20, 80, 30, kPlain)
      .Item("Edit", "", kMulti | ES_READONLY, 5, 55, 80, 30, kReadOnly)
      .Item("Edit", "", kMulti | ES_WANTRETURN, 5, 90, 80, 30, kWantsReturn)
      .Item("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 125, 40, 14, kAfter);
  HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  SendMessageA(dialog, DM_SETDEFID, kAfter, 0);
  const WORD kNone = 0;
  struct Case {
    const char* what;
    WORD edit;
    UINT key;
    unsigned modifiers;
    WORD focus;        // where the focus is after the key
    const char* text;  // the edit's text after it, from "ab" with the caret at the end
    WORD command;      // the dialog's command, kNone for none
  } cases[] = {
      {"Tab", kPlain, VK_TAB, winplat::kNoModifiers, kReadOnly, "ab", kNone},
      {"Shift+Tab", kPlain, VK_TAB, winplat::kShift, kBefore, "ab", kNone},
      {"Ctrl+Tab", kPlain, VK_TAB, winplat::kControl, kPlain, "ab\t", kNone},
      {"Enter", kPlain, VK_RETURN, winplat::kNoModifiers, kPlain, "ab", kAfter},
      {"Ctrl+Enter", kPlain, VK_RETURN, winplat::kControl, kPlain, "ab\r\n", kNone},
      {"Escape", kPlain, VK_ESCAPE, winplat::kNoModifiers, kPlain, "ab", IDCANCEL},
      {"Tab, read-only", kReadOnly, VK_TAB, winplat::kNoModifiers, kWantsReturn, "ab", kNone},
      {"Shift+Tab, read-only", kReadOnly, VK_TAB, winplat::kShift, kPlain, "ab", kNone},
      {"Ctrl+Tab, read-only", kReadOnly, VK_TAB, winplat::kControl, kReadOnly, "ab", kNone},
      {"Enter, read-only", kReadOnly, VK_RETURN, winplat::kNoModifiers, kReadOnly, "ab", kAfter},
      {"Escape, read-only", kReadOnly, VK_ESCAPE, winplat::kNoModifiers, kReadOnly, "ab", IDCANCEL},
      {"Enter, ES_WANTRETURN", kWantsReturn, VK_RETURN, winplat::kNoModifiers, kWantsReturn, "ab\r\n", kNone},
      {"Tab, ES_WANTRETURN", kWantsReturn, VK_TAB, winplat::kNoModifiers, kAfter, "ab", kNone},
  };
  for (const Case& c : cases) {
    HWND edit = GetDlgItem(dialog, c.edit);
    SetWindowTextA(edit, "ab");
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 2, 2);
    commands.clear();
    winplat::Ui().Press(c.key, c.modifiers);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focus)) << c.what;
    EXPECT_EQ(winplat::Ui().Text(edit), c.text) << c.what;
    EXPECT_EQ(commands, c.command == kNone ? std::vector<WORD>{} : std::vector<WORD>{c.command}) << c.what;
  }
  uitest::SetDialogFunction(nullptr);
}

WNDPROC g_editProc;
std::vector<WPARAM> g_keys;

LRESULT CALLBACK KeySpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) g_keys.push_back(wParam);
  return CallWindowProcA(g_editProc, window, message, wParam, lParam);
}

// A multiline edit on a child dialog page: its window procedure sees the dialog keys
// first, and Tab goes on through the outer dialog's order.
TEST(MultilineEdits, OnAPageTheEditSeesTheKeysAndTabGoesOnInTheWindow) {
  FreshMachine machine;
  Template outer(kDialogStyle, 200, 120, "outer");
  outer.Item("Button", "OK", WS_VISIBLE | WS_TABSTOP, 5, 90, 40, 14, IDOK);
  HWND dialog = CreateDialogIndirectParamA(nullptr, outer.Get(), nullptr, uitest::TestDialogProc, 0);
  Template page(WS_CHILD | WS_VISIBLE | DS_CONTROL, 150, 80, "page");
  page.Item("Edit", "", kMulti, 5, 5, 80, 30, kPlain);
  HWND child = CreateDialogIndirectParamA(nullptr, page.Get(), dialog, uitest::TestDialogProc, 0);
  ASSERT_NE(child, nullptr);
  HWND edit = GetDlgItem(child, kPlain);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeySpy)));
  g_keys.clear();
  for (UINT key : {VK_RETURN, VK_ESCAPE, VK_TAB}) {
    SetFocus(edit);
    winplat::Ui().Press(key);
  }
  EXPECT_EQ(g_keys, (std::vector<WPARAM>{VK_RETURN, VK_ESCAPE, VK_TAB}));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
  EXPECT_EQ(winplat::Ui().Text(edit), "");
}

// Out of a dialog nothing moves the focus on: Tab types a tab.
TEST(MultilineEdits, OutOfADialogTabTypesATab) {
  FreshMachine machine;
  HWND window = uitest::MakeTopLevel("plain");
  HWND edit = CreateWindowExA(0, "Edit", "ab", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 5, 5, 100, 40, window, nullptr,
                              nullptr, nullptr);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 2, 2);
  winplat::Ui().Press(VK_TAB);
  EXPECT_EQ(winplat::Ui().Text(edit), "ab\t");
  EXPECT_EQ(GetFocus(), edit);
}

}  // namespace

}  // namespace multiline_keys_test
