// The client installer's interactive road: the dialog that asks for the licence, the
// folder and the choices before anything changes.
#pragma once

#include <string>

#include "win/win.h"

// What main hands the dialog and gets back: the choices are main's own, changed in
// place when Install is pressed.
struct ClientInstallerOptions {
  bool* acceptEula = nullptr;
  std::string* installDir = nullptr;
  bool* allUsers = nullptr;
  bool* createDesktopIcon = nullptr;
  bool* runClientWhenDone = nullptr;
  std::string buttonText;  // "Install", "Upgrade" or "Replace"
};

// The procedure of dialog resource 103; WM_INITDIALOG's lParam is the options block.
// It ends the dialog with IDOK (the choices read back) or IDCANCEL (nothing changed).
INT_PTR CALLBACK ClientInstallerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The engine's InstallerDialog::Run with ClientInstallerDialogProc and the options:
// IDOK to install, IDCANCEL otherwise.
int RunClientInstallerDialog(ClientInstallerOptions* options);

// "Install" when nothing is installed; "Upgrade" when the installed version compares
// lower (byte-wise) than this one, else "Replace".
std::string InstallButtonText(const std::string& installedVersion);
