// The install step that writes one packed file from the program's resources.
#pragma once

#include <string>

#include "installer/install_step.h"

class InstallFileStep : public InstallStep {
 public:
  // Inflates the zlib "BINARY" resource into `path` (empty: the uninstaller's path),
  // printing "Installing <path>" and recording it for the uninstaller. A file that was
  // there is overwritten only when ConfirmOverwrite lets it (else SilentExit 104) and is
  // never removed by the rollback. A failed write throws on, the new file removed.
  InstallFileStep(int resourceId, const std::string& path);
  // Rollback: the file removed unless it was there before.
  ~InstallFileStep();

 private:
  std::string m_path;
};
