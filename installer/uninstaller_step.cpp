#include "installer/uninstaller_step.h"

#include <exception>

#include "VoRarEzu/path_utils.h"
#include "VoRarEzu/win_error_message.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "installer/product_texts.h"
#include "installer/registration_failure.h"
#include "installer/registry_texts.h"
#include "win/win.h"

namespace {

constexpr int kExitUninstallerFailed = 113;

}  // namespace

RegisterUninstallerStep::RegisterUninstallerStep(const std::string& site, const std::string& displayName,
                                                 const std::string& version)
    : m_keyPath(std::string(kUninstallKeyPath) + "\\" + site) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_keyPath.c_str());
  PrintLine("Registering uninstaller");

  const InstallOptions& options = InstallOptions::Global();
  const std::string key = m_keyPath;
  const auto write = [&](const char* name, const std::string& text) {
    WriteRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), name, text, false);
  };
  std::string message;
  // Set before the first value: whatever the key holds from here on is this step's, so
  // a rollback also removes a partly written entry.
  m_registered = true;
  try {
    // The list of programs shows the entry once it has a DisplayName: that goes last,
    // so a run killed half way leaves no entry that cannot be removed from there.
    write("DisplayIcon", options.m_uninstallerPath.Str());
    AppendUninstallOption("delRegKey", "HKEY_LOCAL_MACHINE\\" + m_keyPath);
    // The site is quoted when it holds a blank or a quote, so it stays one argument.
    const std::string quotedSite = QuoteArgument(CodePageText(site, 0, kTextAll, GetACP())).Str();
    write("UninstallString", "\"" + options.m_uninstallerPath.Str() + "\" " + quotedSite + " ");
    write("UninstallParam", options.m_uninstallParam.Str());
    write("InstallDir", options.m_installDir.Str());
    write("Version", version);
    write("DisplayName", displayName);
    return;
  } catch (const std::exception& e) {
    message = e.what();
  }
  try {
    HandleRegistrationFailure({"Warning: uninstaller registration failed.\nReason: " + message +
                                   "\nDo you want to continue with the installation anyway?",
                               "Uninstaller Registration Failed",
                               "Installation canceled by user (uninstaller registration failed)",
                               "Warning: uninstaller registration failed: " + message,
                               "Uninstaller registration failed: " + message + ", aborting", kExitUninstallerFailed});
  } catch (const SilentExit&) {
    // The run ends here and no destructor will run for this step: undo now.
    Undo();
    throw;
  }
}

RegisterUninstallerStep::~RegisterUninstallerStep() { Undo(); }

void RegisterUninstallerStep::Undo() noexcept {
  if (!RollsBack() || !m_registered) return;
  m_registered = false;
  try {
    PrintLine("Rollback: unregistering uninstaller");
    const LONG code = RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_keyPath.c_str());
    // A key that is not there (never made by a failed first write) is nothing to undo.
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND) return;
    const std::string error = FormatWindowsError(static_cast<DWORD>(code)).Str();
    PrintLine("Uninstaller unregistration failed: " + error);
    ShowRollbackError("Unable to unregister previously registered uninstaller.\nReason: " + error,
                      "Uninstaller Unregistration Failed");
  } catch (...) {
  }
}
