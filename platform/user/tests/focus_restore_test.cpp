// The focus a window of pages gets back when a modal dialog opened from one of its
// controls closes: the opener's, never a control of a page hidden meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "ui_test_support.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace focus_restore_test {

namespace {

using uitest::Template;
using winplat::testing::FreshMachine;

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
enum : WORD { kTreeId = 10, kEditId = 300, kOpenId = 400, kOtherId = 401 };

// A window with a first control and two child dialog pages, the second one hidden: an
// "Edit..." button on the first, "Open..." and another button on the second. Each button
// runs a modal dialog (OK and Cancel) shown by its run; the one of "Edit..." focuses its
// first control at once, the one of "Open..." only when it shows (after its owner was
// disabled).
class Pages {
 public:
  Pages() {
    uitest::SetDialogFunction([this](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) return !m_openOnShow;
      if (m != WM_COMMAND || HIWORD(w) != BN_CLICKED) return FALSE;
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        if (d != m_window) EndDialog(d, LOWORD(w));
        return TRUE;
      }
      if (LOWORD(w) == kEditId || LOWORD(w) == kOpenId) {
        m_openOnShow = LOWORD(w) == kOpenId;
        Template modal(kDialogStyle & ~WS_VISIBLE, 100, 50, "modal");
        modal.Item("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 5, 40, 14, IDOK)
            .Item("Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 50, 5, 40, 14, IDCANCEL);
        m_result = DialogBoxIndirectParamA(nullptr, modal.Get(), m_window, uitest::TestDialogProc, 0);
      }
      return TRUE;
    });
    Template window(kDialogStyle, 300, 200, "pages");
    window.Item("Button", "Tree", WS_VISIBLE | WS_TABSTOP, 5, 5, 40, 14, kTreeId);
    m_window = CreateDialogIndirectParamA(nullptr, window.Get(), nullptr, uitest::TestDialogProc, 0);
    Template first(kPageStyle | WS_VISIBLE, 200, 100, "first");
    first.Item("Button", "Edit...", WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 14, kEditId);
    m_first = CreateDialogIndirectParamA(nullptr, first.Get(), m_window, uitest::TestDialogProc, 0);
    Template second(kPageStyle, 200, 100, "second");
    second.Item("Button", "Open...", WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 14, kOpenId)
        .Item("Button", "Other", WS_VISIBLE | WS_TABSTOP, 60, 5, 50, 14, kOtherId);
    m_second = CreateDialogIndirectParamA(nullptr, second.Get(), m_window, uitest::TestDialogProc, 0);
  }
  ~Pages() { uitest::SetDialogFunction(nullptr); }

  HWND Window() const { return m_window; }
  HWND EditButton() const { return GetDlgItem(m_first, kEditId); }
  HWND OpenButton() const { return GetDlgItem(m_second, kOpenId); }
  INT_PTR Result() const { return m_result; }

  // Space on a focused button, the modal run answering with `key`.
  void Run(HWND button, UINT key) {
    SetFocus(button);
    winplat::Ui().OnIdle([key](winplat::ModalContext& m) {
      if (m.window) winplat::Ui().Press(key);
    });
    winplat::Ui().Press(VK_SPACE);
    winplat::Ui().OnIdle(nullptr);
  }
  // The second page in place of the first.
  void SwitchPages() {
    ShowWindow(m_first, SW_HIDE);
    ShowWindow(m_second, SW_SHOW);
  }

 private:
  HWND m_window = nullptr;
  HWND m_first = nullptr;
  HWND m_second = nullptr;
  bool m_openOnShow = false;
  INT_PTR m_result = 0;
};

TEST(FocusRestore, AModalDialogGivesTheFocusBackToItsOpenerNotToAHiddenPage) {
  struct Case {
    const char* what;
    UINT key;
    INT_PTR result;
  } cases[] = {{"OK", VK_RETURN, IDOK}, {"Escape", VK_ESCAPE, IDCANCEL}};
  for (const Case& c : cases) {
    FreshMachine machine;
    Pages pages;
    pages.Run(pages.EditButton(), VK_ESCAPE);
    ASSERT_EQ(GetFocus(), pages.EditButton()) << c.what;
    pages.SwitchPages();
    pages.Run(pages.OpenButton(), c.key);
    EXPECT_EQ(pages.Result(), c.result) << c.what;
    EXPECT_EQ(GetFocus(), pages.OpenButton()) << c.what;
    EXPECT_EQ(GetActiveWindow(), pages.Window()) << c.what;
  }
}

// The opener hidden or disabled while the dialog runs: the window's first tab stop.
TEST(FocusRestore, AnOpenerGoneFromSightGivesTheFocusToTheFirstStop) {
  for (const bool hide : {true, false}) {
    FreshMachine machine;
    Pages pages;
    HWND opener = pages.EditButton();
    SetFocus(opener);
    winplat::Ui().OnIdle([&](winplat::ModalContext& m) {
      if (!m.window) return;
      if (hide)
        ShowWindow(opener, SW_HIDE);
      else
        EnableWindow(opener, FALSE);
      winplat::Ui().Press(VK_ESCAPE);
    });
    winplat::Ui().Press(VK_SPACE);
    winplat::Ui().OnIdle(nullptr);
    EXPECT_EQ(GetFocus(), GetDlgItem(pages.Window(), kTreeId)) << (hide ? "hidden" : "disabled");
  }
}

}  // namespace

}  // namespace focus_restore_test
