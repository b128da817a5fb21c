// The server installer's interactive road: the dialog that asks for the licence, the
// site and the install folder before anything changes.
#pragma once

#include <vector>

#include "VoRarEzu/text/text.h"
#include "installer/installed_sites.h"

// What the dialog reads and writes: the accept flag, the install folder and the
// control-panel flag are the installer's own, changed in place.
struct InstallerDialogParams {
  bool* acceptEula = nullptr;
  CodePageText* installDir = nullptr;
  bool* startControlPanel = nullptr;
  const std::vector<InstalledSite>* installedSites = nullptr;
};

class InstallerDialog {
 public:
  // IDOK to install, IDCANCEL otherwise. The dialog is not built yet: the road ends
  // here with IDCANCEL, so an interactive run changes nothing.
  static int Run(InstallerDialogParams* params);
};
