#include "installer/client/client_dialog.h"

#include "installer/client/client_texts.h"
#include "win/win.h"

int RunClientInstallerDialog(ClientInstallerOptions*) { return IDCANCEL; }

std::string InstallButtonText(const std::string& installedVersion) {
  if (installedVersion.empty()) return "Install";
  return installedVersion < ProductVersion ? "Upgrade" : "Replace";
}
