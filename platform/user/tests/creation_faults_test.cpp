// Injected failures of the calls that make hooks, accelerator tables, fonts and
// dialogs: the call fails with the rule's code, a rule naming a face or a dialog's
// title hits only that one, and a counted rule is used up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/faults.h"
#include "winplat/testing.h"

namespace creation_faults_test {

namespace {

using winplat::testing::FreshMachine;

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

HFONT Font(const char* face) {
  LOGFONTA font{};
  font.lfHeight = -11;
  std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&font);
}

HWND Modeless(const char* title) {
  uitest::Template t(WS_POPUP | DS_SETFONT, 100, 60, title);
  return CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
}

INT_PTR Modal(const char* title) {
  uitest::SetDialogFunction([](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) EndDialog(dialog, 7);
    return FALSE;
  });
  uitest::Template t(WS_POPUP | DS_SETFONT, 100, 60, title);
  const INT_PTR result = DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0);
  uitest::SetDialogFunction(nullptr);
  return result;
}

TEST(CreationFaults, FailWithTheCodeOnlyWhereTheRuleMatches) {
  FreshMachine machine;
  ACCEL entries[] = {{FALT, 'q', 1}};
  struct Case {
    const char* function;
    const char* match;
    // Made with an argument the rule does not match (nothing when the rule has no
    // match), then with one it does; true when made.
    std::function<bool()> other, hit;
  } cases[] = {
      {"SetWindowsHookExA", "", nullptr,
       [] { return SetWindowsHookExA(WH_MSGFILTER, PassOn, nullptr, GetCurrentThreadId()) != nullptr; }},
      {"CreateAcceleratorTableA", "", nullptr, [&] { return CreateAcceleratorTableA(entries, 1) != nullptr; }},
      {"CreateFontIndirectA", "Courier New", [] { return Font("MS Shell Dlg 2") != nullptr; },
       [] { return Font("Courier New") != nullptr; }},
      {"CreateDialogIndirectParamA", "Query", [] { return Modeless("Settings") != nullptr; },
       [] { return Modeless("Query") != nullptr; }},
      {"DialogBoxIndirectParamA", "Confirm", [] { return Modal("Other") == 7; },
       [] { return Modal("Confirm Default Set") == 7; }},
  };
  for (const Case& c : cases) {
    winplat::Faults().Add(c.function, ERROR_NOT_ENOUGH_MEMORY, 1, c.match);
    if (c.other) {
      EXPECT_TRUE(c.other()) << c.function << ": another argument";
    }
    SetLastError(0);
    EXPECT_FALSE(c.hit()) << c.function;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << c.function;
    EXPECT_TRUE(c.hit()) << c.function << ": the rule is used up";
  }
}

}  // namespace

}  // namespace creation_faults_test
