/*
 * Runs the installer's modal dialog once the rich edit library is loaded, and keeps the install
 * button's state and fonts in step with the licence check box.
 */
#include "installer/installer_dialog.h"

#include "zizer/dll_loader.h"

namespace {

constexpr int kDialogResource = 103;
constexpr int kLicenceBox = 1006;

}  // namespace

int InstallerDialog::Run(DLGPROC dialogProc, void* params) {
  // Static, so the library is loaded at most once per process and stays loaded; it is loaded
  // before the dialog is created so a rich edit control in the template can be made.
  static DllLoader richEdit;
  if (richEdit.Module() == nullptr) richEdit.Load(CodePageText("RICHED20.DLL", kTextAll, GetACP()), false);
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialogResource), nullptr,
                                         dialogProc, reinterpret_cast<LPARAM>(params));
  // DialogBoxParamA gives -1 when the dialog cannot be made; that, like any result but IDOK,
  // becomes IDCANCEL.
  return result == IDOK ? IDOK : IDCANCEL;
}

void UpdateInstallButton(HWND dialog, HFONT normalFont, HFONT boldFont) {
  const bool accepted = IsDlgButtonChecked(dialog, kLicenceBox) == BST_CHECKED;
  EnableWindow(GetDlgItem(dialog, IDOK), accepted);
  SendDlgItemMessageA(dialog, IDOK, WM_SETFONT, reinterpret_cast<WPARAM>(accepted ? boldFont : normalFont), TRUE);
  SendDlgItemMessageA(dialog, kLicenceBox, WM_SETFONT, reinterpret_cast<WPARAM>(accepted ? normalFont : boldFont),
                      TRUE);
}
