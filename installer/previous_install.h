// Removal of an earlier installation of the site being installed (the instance name),
// through its uninstaller and the uninstaller handshake. Texts are narrow, in the ANSI
// code page.
#pragma once

#include <string>

// The site's uninstall key below HKEY_LOCAL_MACHINE.
std::string SiteUninstallKeyPath(const std::string& site);
// The values "UninstallString" and "Version" of that key; "" when they cannot be read.
std::string ReadSiteUninstallString(const std::string& site);
std::string ReadSiteVersion(const std::string& site);

// Where an uninstaller older than version 4.07 runs from: the embedded uninstaller
// (resource 110) written as "uninst.exe" into a new private folder of the temporary
// folder (a random name; SYSTEM and Administrators only), both scheduled for deletion
// at the next restart. A failed write tries "uninstNNNN.exe" (a random number below
// 9999) up to ten times. Throws AException "Getting temporary path failed: ..." or
// "Copying uninstaller to temporary path failed: ..."; a packed uninstaller that does
// not inflate throws its own error.
std::string CopyUninstallerToPrivateFolder();

// Runs the uninstaller of an earlier installation of the site, when its uninstall entry
// holds both an "UninstallString" and a "Version", and waits for its verdict. Returns
// when the installation may go on; a failure is a warning (interactive: a question) or,
// unattended without -force, ends the run with SilentExit(107).
void UninstallPreviousInstallation();
