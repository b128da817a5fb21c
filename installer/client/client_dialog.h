// The client installer's interactive road: the dialog that asks for the licence, the
// folder and the choices before anything changes.
#pragma once

#include <string>

// What main hands the dialog and gets back: the choices are main's own, changed in place.
struct ClientInstallerOptions {
  std::string buttonText;  // "Install", "Upgrade" or "Replace"
  bool* acceptEula = nullptr;
  std::string* installDir = nullptr;
  bool* allUsers = nullptr;
  bool* createDesktopIcon = nullptr;
  bool* runClientWhenDone = nullptr;
};

// IDOK to install, IDCANCEL otherwise. The dialog is not built yet: the road ends here
// with IDCANCEL, so an interactive run changes nothing.
int RunClientInstallerDialog(ClientInstallerOptions* options);

// "Install" when nothing is installed; "Upgrade" when the installed version compares
// lower (byte-wise) than this one, else "Replace".
std::string InstallButtonText(const std::string& installedVersion);
