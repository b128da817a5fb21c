// The installers' interactive road: the dialog that asks for the licence, the site or
// the folder and the choices before anything changes, and the pieces both installers'
// dialogs share.
#pragma once

#include <vector>

#include "VoRarEzu/text/text.h"
#include "installer/installed_sites.h"
#include "win/win.h"

// What the server's dialog reads and writes: the accept flag, the install folder and
// the control-panel flag are the installer's own, changed in place.
struct InstallerDialogParams {
  bool* acceptEula = nullptr;
  CodePageText* installDir = nullptr;
  bool* startControlPanel = nullptr;
  const std::vector<InstalledSite>* installedSites = nullptr;
};

class InstallerDialog {
 public:
  // Loads "RICHED20.DLL" (once, kept until exit; throws DllLoader::Err when it cannot),
  // then runs the program's dialog 103 modally, without owner, with the procedure and
  // the parameter block. IDOK to install; IDCANCEL for any other end, a dialog that
  // could not be made included.
  static int Run(DLGPROC dialogProc, void* params);
};

// The server installer's dialog procedure; lParam of WM_INITDIALOG is an
// InstallerDialogParams.
INT_PTR CALLBACK InstallerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The install button (IDOK) is enabled exactly while the licence box 1006 is checked;
// the bold font goes to IDOK when it is, else to 1006, the normal font to the other.
void UpdateInstallButton(HWND dialog, HFONT normalFont, HFONT boldFont);
