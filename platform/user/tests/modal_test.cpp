/*
 * Checks modal dialog runs through DialogBoxIndirectParamA. A run is driven by an idle callback
 * that receives the dialog's caption, nesting depth, window and idle-call count; by a script
 * passed to RunScript or written to ui-script.txt in the machine's root; or by nothing, in which
 * case it stalls, ends with IDCANCEL and leaves a "Stalled" transcript entry. RunWhole installs a
 * dialog function for the whole-dialog template, records the text of control 1001 and the check of
 * control 1002 when OK or Cancel ends the run, and removes the function afterwards. Other tests
 * cover nested runs, disabling and re-enabling the owner, exceptions, and EndDialog during
 * WM_INITDIALOG.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/machine.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace modal_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;

struct WholeResult {
  std::string text;
  // 99 is no BST_ value, so a result still holding it shows the dialog procedure never recorded
  // the check.
  UINT checked = 99;
};

INT_PTR RunWhole(WholeResult* result, HWND owner = nullptr) {
  uitest::SetDialogFunction([result](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) return TRUE;
    // The controls are read before EndDialog, while the dialog still exists. The run then returns
    // the command id: IDOK is 1 and IDCANCEL is 2.
    if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
      char text[64] = {};
      GetDlgItemTextA(d, 1001, text, sizeof text);
      result->text = text;
      result->checked = IsDlgButtonChecked(d, 1002);
      EndDialog(d, LOWORD(w));
      return TRUE;
    }
    return FALSE;
  });
  const Template t = uitest::WholeDialog();
  const INT_PTR answer = DialogBoxIndirectParamA(nullptr, t.Get(), owner, uitest::TestDialogProc, 0);
  // Removed so the function, which holds result, is not called after this call returns.
  uitest::SetDialogFunction(nullptr);
  return answer;
}

TEST(Modal, AnIdleDriverRunsTheWholeDialogAsAUser) {
  FreshMachine machine;
  winplat::Ui().OnIdle([](winplat::ModalContext& m) {
    EXPECT_EQ(m.caption, "Whole");
    EXPECT_EQ(m.depth, 1);
    // Enter ends the run with IDOK, so RunWhole must return 1 with the typed text and the box
    // checked.
    winplat::Ui().Type("abc");
    winplat::Ui().Click(winplat::Ui().FindChild(m.window, 1002));
    winplat::Ui().Press(VK_RETURN);
  });
  WholeResult result;
  EXPECT_EQ(RunWhole(&result), 1);
  EXPECT_EQ(result.text, "abc");
  EXPECT_EQ(result.checked, static_cast<UINT>(BST_CHECKED));
  winplat::Ui().OnIdle(nullptr);
}

TEST(Modal, ScriptsRunTheWholeDialogFromTheTestOrTheMachine) {
  struct Case {
    const char* what;
    std::string script;
    bool inFile;
    INT_PTR answer;
    std::string text;
    UINT checked;
  } cases[] = {
      {"RunScript", "dialog \"Whole\": type \"abc\"; click 1002; press enter", false, 1, "abc", BST_CHECKED},
      {"ui-script.txt",
       "; a comment\ndialog \"Other\": press escape\ndialog \"Whole\": settext 1001 \"C:\\X\"; click 1", true, 1,
       "C:\\X", BST_UNCHECKED},
      {"Escape", "dialog \"Whole\": type \"x\"; press escape", false, 2, "x", BST_UNCHECKED},
      {"Alt and a mnemonic", "dialog \"Whole\": alt r; press enter", false, 1, "", BST_CHECKED},
  };
  // The file case skips its comment line, and the "Other" line names no running dialog, so only
  // the "Whole" line acts: it sets the text and clicks button 1. Escape ends with 2, yet the text
  // typed before it is still recorded. "alt r" is expected to check box 1002.
  for (const Case& c : cases) {
    FreshMachine machine;
    if (c.inFile)
      std::ofstream(winplat::RootFile("ui-script.txt")) << c.script << "\n";
    else
      winplat::Ui().RunScript(c.script);
    WholeResult result;
    EXPECT_EQ(RunWhole(&result), c.answer) << c.what;
    EXPECT_EQ(result.text, c.text) << c.what;
    EXPECT_EQ(result.checked, c.checked) << c.what;
    // An empty "Stalled" list shows the script, not the stall, ended the run.
    EXPECT_TRUE(winplat::Transcript().Texts("Stalled").empty()) << c.what;
  }
}

TEST(Modal, NothingToDriveTheRunStallsItWithCancel) {
  FreshMachine machine;
  winplat::Transcript().Clear();
  WholeResult result;
  EXPECT_EQ(RunWhole(&result), IDCANCEL);
  EXPECT_EQ(winplat::Transcript().Texts("Stalled"), std::vector<std::string>{"modal loop stalled: Whole"});
  winplat::Ui().OnIdle([](winplat::ModalContext&) {});
  winplat::Transcript().Clear();
  // A driver that returns without acting counts as nothing to drive, so this run stalls again,
  // with exactly one new entry.
  EXPECT_EQ(RunWhole(&result), IDCANCEL) << "a driver that does nothing stalls it too";
  EXPECT_EQ(winplat::Transcript().Texts("Stalled").size(), 1u);
  winplat::Ui().OnIdle(nullptr);
}

TEST(Modal, RunsDisableTheOwnerNestAndReturnEndDialogsValue) {
  FreshMachine machine;
  HWND owner = uitest::MakeTopLevel("owner");
  std::vector<std::string> seen;
  winplat::Ui().OnIdle([&](winplat::ModalContext& m) {
    seen.push_back(m.caption + " " + std::to_string(m.depth) + (IsWindowEnabled(owner) ? " enabled" : " disabled"));
    // On its first idle call the outer run starts the inner one, owned by the outer dialog. The
    // inner run ends with 42, and on a later idle the outer ends with 7. The owner stays disabled
    // at both depths.
    if (m.caption == "outer" && m.idleCalls == 1) {
      Template inner(kDialogStyle, 80, 40, "inner");
      // With no dialog function the inner dialog only shows; the idle callback ends it.
      uitest::SetDialogFunction(nullptr);
      const INT_PTR answer = DialogBoxIndirectParamA(nullptr, inner.Get(), m.window, uitest::TestDialogProc, 0);
      seen.push_back("inner gave " + std::to_string(answer));
      EXPECT_TRUE(IsWindowEnabled(m.window)) << "the inner run enabled its owner again";
    } else if (m.caption == "inner") {
      EndDialog(m.window, 42);
    } else {
      EndDialog(m.window, 7);
    }
  });
  Template outer(kDialogStyle, 100, 50, "outer");
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, outer.Get(), owner, uitest::TestDialogProc, 0), 7);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"outer 1 disabled", "inner 2 disabled", "inner gave 42", "outer 1 disabled"}));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  Template broken(kDialogStyle, 100, 50, "broken");
  // A control of an unregistered class fails the creation, so the run returns -1 and must still
  // leave the owner enabled.
  broken.Item("NoSuchClass", "", WS_VISIBLE, 0, 0, 1, 1, 3);
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, broken.Get(), owner, uitest::TestDialogProc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  winplat::Ui().OnIdle(nullptr);
}

TEST(Modal, ExceptionsPassThroughAndTheRunCleansUp) {
  FreshMachine machine;
  HWND owner = uitest::MakeTopLevel("owner");
  HWND dialog = nullptr;
  uitest::SetDialogFunction([&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) dialog = d;
    if (m == WM_COMMAND) throw std::runtime_error("from the dialog procedure");
    return FALSE;
  });
  // Escape sends WM_COMMAND, which makes the dialog function throw inside the run.
  winplat::Ui().OnIdle([](winplat::ModalContext&) { winplat::Ui().Press(VK_ESCAPE); });
  Template t(kDialogStyle, 100, 50, "throws");
  EXPECT_THROW(DialogBoxIndirectParamA(nullptr, t.Get(), owner, uitest::TestDialogProc, 0), std::runtime_error);
  // The exception leaves the run, but the dialog is already destroyed and the owner enabled again.
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(owner));
  uitest::SetDialogFunction(nullptr);
  winplat::Ui().OnIdle(nullptr);
}

TEST(Modal, EndDialogDuringInitEndsTheRunAtOnce) {
  FreshMachine machine;
  uitest::SetDialogFunction([](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) EndDialog(d, -1);
    return FALSE;
  });
  Template t(kDialogStyle, 100, 50, "init fails");
  winplat::Transcript().Clear();
  // The run returns the -1 given during WM_INITDIALOG and never waits for input, so nothing is
  // recorded as stalled.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.Get(), nullptr, uitest::TestDialogProc, 0), -1);
  EXPECT_TRUE(winplat::Transcript().Texts("Stalled").empty());
  uitest::SetDialogFunction(nullptr);
}

}  // namespace

}  // namespace modal_test
