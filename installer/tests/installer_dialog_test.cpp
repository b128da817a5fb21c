// The pieces both installers' dialogs share: running dialog 103 with a procedure and
// its block, the install button, and the package window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installer/installer_dialog.h"
#include "installer/package_window.h"
#include "testing/source_tree.h"
#include "ui/rich_edit_text.h"
#include "ui/template_bytes.h"
#include "win/win.h"
#include "winplat/testing.h"
#include "winplat/ui.h"

namespace installer_dialog_test {

namespace {

using winplat::testing::FreshMachine;

// Filled by EndingProc: the lParam of WM_INITDIALOG, the window caption, and in `end` the value
// the test wants passed to EndDialog.
struct RunLog {
  LPARAM block = 0;
  std::string caption;
  INT_PTR end = IDOK;
};
// A dialog procedure has no state of its own, so the test points this at its log before each Run.
RunLog* g_run = nullptr;

// Records what WM_INITDIALOG brings and ends with the result the test set.
INT_PTR CALLBACK EndingProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  // FALSE lets the dialog manager handle every other message.
  if (message != WM_INITDIALOG) return FALSE;
  g_run->block = lParam;
  char caption[100] = "";
  GetWindowTextA(dialog, caption, sizeof caption);
  g_run->caption = caption;
  // The template's rich edit exists, so the library was loaded first.
  EXPECT_NE(GetDlgItem(dialog, 1005), nullptr);
  // Ending inside WM_INITDIALOG makes Run return as soon as the dialog is created.
  EndDialog(dialog, g_run->end);
  return TRUE;
}

// Nothing here ever ends the dialog. Only the test machine's stall handling, or an idle hook, can
// close it.
INT_PTR CALLBACK IdleProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(InstallerDialog, RunGivesTheBlockAndKeepsOnlyIdok) {
  FreshMachine machine;
  int block = 0;
  // The ends tried are IDOK, IDCANCEL, an arbitrary 5 and -1. Run hands back IDOK only for IDOK,
  // and IDCANCEL for each of the rest.
  for (INT_PTR end : {INT_PTR{IDOK}, INT_PTR{IDCANCEL}, INT_PTR{5}, INT_PTR{-1}}) {
    SCOPED_TRACE(end);
    RunLog log;
    log.end = end;
    g_run = &log;
    EXPECT_EQ(InstallerDialog::Run(EndingProc, &block), end == IDOK ? IDOK : IDCANCEL);
    EXPECT_EQ(log.block, reinterpret_cast<LPARAM>(&block));
    EXPECT_EQ(log.caption, "Quarvel Halvern Installer");
  }
  g_run = nullptr;
  // Nothing drives it: the dialog stalls and ends as cancelled.
  EXPECT_EQ(InstallerDialog::Run(IdleProc, nullptr), IDCANCEL);
  EXPECT_EQ(winplat::Transcript().Texts("Stalled"),
            std::vector<std::string>{"modal loop stalled: Quarvel Halvern Installer"});
}

TEST(InstallerDialog, InstallButtonFollowsTheLicenceBox) {
  FreshMachine machine;
  HWND dialog = nullptr;
  // The idle hook runs inside the modal loop and receives the live dialog window.
  winplat::Ui().OnIdle([&](winplat::ModalContext& m) {
    dialog = m.window;
    // The stock system font is passed as the bold font. It differs from the dialog's own font, so
    // each control's font shows which state was applied.
    HFONT normal = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    HFONT bold = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // Checked, then unchecked, then checked again, so the button is seen to follow the box both
    // ways.
    for (UINT check : {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}) {
      SCOPED_TRACE(check);
      CheckDlgButton(dialog, 1006, check);
      UpdateInstallButton(dialog, normal, bold);
      const bool on = check == BST_CHECKED;
      // Checked means the install button is enabled and uses the bold font while box 1006 uses the
      // normal one. Unchecked swaps the fonts and disables the button.
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE, on);
      EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDOK, WM_GETFONT, 0, 0)), on ? bold : normal);
      EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, 1006, WM_GETFONT, 0, 0)), on ? normal : bold);
    }
    // Ending from the hook is what lets the Run below return.
    EndDialog(dialog, IDCANCEL);
  });
  InstallerDialog::Run(IdleProc, nullptr);
  EXPECT_NE(dialog, nullptr);
}

// An owner that counts the package window's goodbye.
int g_closedNotes = 0;
// Counts the kPackageWindowClosed notes. Every message still goes to DefWindowProcA.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPackageWindowClosed) ++g_closedNotes;
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(InstallerDialog, PackageWindowShowsTheContents) {
  FreshMachine machine;
  // Loading this library registers the RichEdit20A class, which the package window needs for its
  // view.
  ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
  WNDCLASSEXA cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = OwnerProc;
  cls.lpszClassName = "PackageOwner";
  ASSERT_NE(RegisterClassExA(&cls), 0);
  HWND owner = CreateWindowExA(0, "PackageOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  g_closedNotes = 0;
  // A bare template with no controls; PackageContentsProc adds the rich edit view itself.
  datavect<BYTE> bytes =
      BuildBareDialogTemplate(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFOREGROUND,
                              WS_EX_TOOLWINDOW, 0, 0, 190, 190, 0);
  SetDialogTemplateTitle(bytes, Utf16Text(u"Contents"));
  SetDialogTemplateFont(bytes, 8, Utf16Text(u"MS Shell Dlg"));
  winplat::Ui().MoveTo(owner, 200, 150);
  POINT pointer{};
  GetCursorPos(&pointer);
  HWND window = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.Data()), owner,
                                           PackageContentsProc, 0);
  ASSERT_NE(window, nullptr);
  RECT frame = winplat::Ui().Rect(window);
  // The window is centred on the pointer. Integer halving of the frame allows a one-pixel
  // difference.
  EXPECT_LE(std::abs((frame.left + frame.right) / 2 - pointer.x), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - pointer.y), 1);

  HWND view = winplat::Ui().FindChild(window, "RichEdit20A");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetWindowLongA(view, GWL_STYLE) & (ES_READONLY | ES_MULTILINE | WS_VSCROLL),
            ES_READONLY | ES_MULTILINE | WS_VSCROLL);
  // The view takes the dialog's font.
  EXPECT_EQ(SendMessageA(view, WM_GETFONT, 0, 0), SendMessageA(window, WM_GETFONT, 0, 0));
  winplat::RichEditInfo info = winplat::Ui().RichEdit(view);
  EXPECT_EQ(info.background, GetSysColor(COLOR_INFOBK));
  // The view's text starts with a fixed heading line; rich edit ends lines with "\r".
  EXPECT_EQ(info.text.substr(0, 19), "The package holds:\r");
  // It fills the client area, before and after a resize.
  for (int grow : {0, 60}) {
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client{}, inner{};
    GetClientRect(window, &client);
    GetWindowRect(view, &inner);
    EXPECT_EQ(inner.right - inner.left, client.right);
    EXPECT_EQ(inner.bottom - inner.top, client.bottom);
  }
  MINMAXINFO limits{};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0);
  RECT units{0, 0, 150, 100};
  MapDialogRect(window, &units);
  // The minimum track size is 150 by 100 dialog units in pixels. Width adds two border widths plus
  // 6; height adds the caption, two border widths plus 7.
  EXPECT_EQ(limits.ptMinTrackSize.x, units.right + 2 * metrics.iBorderWidth + 6);
  EXPECT_EQ(limits.ptMinTrackSize.y, units.bottom + metrics.iCaptionHeight + 2 * metrics.iBorderWidth + 7);

  // Closing destroys the window and notifies the owner exactly once.
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_closedNotes, 1);
  DestroyWindow(owner);
}

}  // namespace

}  // namespace installer_dialog_test
