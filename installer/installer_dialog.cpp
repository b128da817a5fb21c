#include "installer/installer_dialog.h"

#include "win/win.h"

int InstallerDialog::Run(InstallerDialogParams*) { return IDCANCEL; }
