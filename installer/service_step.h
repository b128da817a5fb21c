// The install step that registers the server program as a service: it runs
// `"<path>" -service` and, on rollback, `"<path>" /unregserver`.
#pragma once

#include <string>

#include "installer/install_step.h"

class RegisterServiceStep : public InstallStep {
 public:
  // Records -unregSvc when the program exits with 0; else the failure policy (exit
  // code 110), the message "Error code 0x<8 hex digits> received" or the start failure.
  explicit RegisterServiceStep(const std::string& path);
  // Rollback of a registration: the program run with /unregserver.
  ~RegisterServiceStep();

 private:
  std::string m_path;
  bool m_registered = false;
};
