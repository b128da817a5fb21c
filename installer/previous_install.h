// Removal of an earlier installation of a product (a server site or the client),
// through its uninstaller and the uninstaller handshake. Texts are narrow, in the ANSI
// code page.
#pragma once

#include <string>

// What an earlier installation is known by.
struct EarlierInstallation {
  std::string name;          // printed: "Uninstalling the existing <name> <version> installation"
  std::string keyPath;       // its uninstall entry below HKEY_LOCAL_MACHINE
  int uninstallerResource;   // the embedded uninstaller (zlib) run for old versions
  std::string copyArgument;  // what follows the copy's quoted path on its command line
};

// A server site: its entry, resource 110, the copy given the site in double quotes.
EarlierInstallation SiteInstallation(const std::string& site);

// The entry's text value; "" when it cannot be read in any way.
std::string ReadUninstallValue(const std::string& keyPath, const char* value);

// The site's uninstall key below HKEY_LOCAL_MACHINE.
std::string SiteUninstallKeyPath(const std::string& site);
// The values "UninstallString" and "Version" of that key; "" when they cannot be read.
std::string ReadSiteUninstallString(const std::string& site);
std::string ReadSiteVersion(const std::string& site);

// Where an uninstaller older than version 4.07 runs from: the embedded uninstaller
// (resource `resource`) written as "uninst.exe" into a new private folder of the temporary
// folder (a random name; SYSTEM and Administrators only), both scheduled for deletion
// at the next restart (on NT before they are made, so that a kill leaves nothing the
// restart does not remove). A failed write tries "uninstNNNN.exe" (a random number below
// 9999) up to ten times. Throws AException "Getting temporary path failed: ..." or
// "Copying uninstaller to temporary path failed: ..."; a packed uninstaller that does
// not inflate throws its own error.
std::string CopyUninstallerToPrivateFolder(int resource);

// Runs the uninstaller of the earlier installation, when its uninstall entry holds both
// an "UninstallString" and a "Version", and waits for its verdict: the registered
// command from version 4.07 on, a fresh copy of the embedded one before (compared
// byte-wise). Returns when the installation may go on; a failure is a warning
// (interactive: a question) or, unattended without -force, ends the run with
// SilentExit(107).
void UninstallPreviousInstallation(const EarlierInstallation& earlier);
