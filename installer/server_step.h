// The install step that registers an in-process COM server through its own
// DllRegisterServer, and unregisters it on rollback.
#pragma once

#include <string>

#include "installer/install_step.h"

class RegisterServerStep : public InstallStep {
 public:
  // Records -unregSvr once registered; a failure goes to the failure policy (exit code
  // 111) with the failure's text.
  explicit RegisterServerStep(const std::string& path);
  // Rollback: DllUnregisterServer.
  ~RegisterServerStep();

 private:
  std::string m_path;
  bool m_registered = false;
};
