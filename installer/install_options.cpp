#include "installer/install_options.h"

#include "win/win.h"

InstallOptions::InstallOptions()
    : m_installDir(GetACP()), m_mainProgramPath(GetACP()), m_uninstallParam(GetACP()), m_uninstallerPath(GetACP()) {}

InstallOptions& InstallOptions::Global() {
  static InstallOptions options;
  return options;
}
