// What an earlier installation of the client registered under its uninstall entry,
// and its removal.
#pragma once

#include <string>

#include "installer/previous_install.h"

// The entry's "UninstallString" and "Version"; "" when they cannot be read in any way.
std::string ReadInstalledUninstallString();
std::string ReadInstalledVersion();
// The entry's "InstallDir"; on any failure the Program Files folder joined with the
// product's full name.
std::string ReadInstalledInstallDir();

// The client as an earlier installation: its entry, the uninstaller of resource 149,
// whose copy is given the bare product word.
EarlierInstallation ClientInstallation();
