/*
 * Reads the installed client's uninstall entry through ReadUninstallValue and describes that
 * installation for its removal.
 */
#include "installer/client/installed_client.h"

#include "VoRarEzu/path_utils.h"
#include "installer/client/client_texts.h"
#include "installer/shell_folders.h"
#include "win/win.h"

std::string ReadInstalledUninstallString() { return ReadUninstallValue(UninstallKeyPath, "UninstallString"); }

std::string ReadInstalledVersion() { return ReadUninstallValue(UninstallKeyPath, "Version"); }

std::string ReadInstalledInstallDir() {
  const std::string folder = ReadUninstallValue(UninstallKeyPath, "InstallDir");
  // An empty value falls back to the Program Files folder joined by a backslash with the product's
  // full name.
  if (!folder.empty()) return folder;
  const UINT ansi = GetACP();
  return JoinPath(CodePageText(GetProgramFilesFolder(), 0, kTextAll, ansi),
                  CodePageText(ProductFullName, kTextAll, ansi), '\\')
      .Str();
}

EarlierInstallation ClientInstallation() {
  return {ProductShortName, UninstallKeyPath, kClientUninstallerResource, ProductShortName};
}
