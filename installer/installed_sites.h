// The installed sites of a product, as its uninstall entries below
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall list them, and
// the site an install folder stands for. Texts are narrow, in the ANSI code page.
#pragma once

#include <exception>
#include <string>
#include <vector>

struct InstalledSite {
  std::string name;        // the uninstall key's name, as listed
  std::string installDir;  // the site's install folder
  std::string version;     // the key's "Version"
};

// An uninstall entry that names no usable install folder.
class InvalidUninstData : public std::exception {
 public:
  const char* what() const noexcept override { return "Invalid uninstallation data."; }
};

// The sites of `productWord`, in listing order: the keys named the product word, or the
// product word and a hyphen followed by anything, without regard to case. A site needs
// "Version", and its folder from "InstallDir" or else from the quoted uninstaller path
// at the start of "UninstallString"; one without is left out. Never throws for a
// registry problem (an unreadable list gives none).
std::vector<InstalledSite> ReadInstalledSites(const std::string& productWord);

// The site of an install folder: `defaultSite`, or, when the folder's last part starts
// with the product word and a hyphen (any case), `defaultSite` followed by that part
// from its hyphen on ("C:\x\HALVERN-lab\" gives "Halvern-lab").
std::string SiteNameFromDirectory(const std::string& defaultSite, const std::string& installFolder);
