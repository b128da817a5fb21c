// The install step that lists the installation among the installed programs: the key
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<site> with
// the uninstaller's command line and the uninstall-parameter text.
#pragma once

#include <string>

#include "installer/install_step.h"

class RegisterUninstallerStep : public InstallStep {
 public:
  // Replaces the site's entry: "DisplayName", "DisplayIcon", "UninstallString",
  // "UninstallParam" (which then ends with this step's own -delRegKey), "InstallDir",
  // "Version". A failure goes to the failure policy (exit code 113); when that ends the
  // run, the entry is deleted first.
  RegisterUninstallerStep(const std::string& site, const std::string& displayName, const std::string& version);
  // Rollback: the entry deleted.
  ~RegisterUninstallerStep();

 private:
  void Undo() noexcept;

  std::string m_keyPath;
  bool m_registered = false;
};
