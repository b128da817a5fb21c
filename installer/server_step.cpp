/*
 * Registers an in-process COM server as an install step and undoes the registration on rollback.
 * The constructor registers the server and records an uninstall option; a failure's text and exit
 * code 111 go to the shared registration-failure handler. The destructor unregisters only when the
 * install rolls back after a successful registration.
 */
#include "installer/server_step.h"

#include "installer/com_server.h"
#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/registration_failure.h"

namespace {

constexpr int kExitServerFailed = 111;

}  // namespace

RegisterServerStep::RegisterServerStep(const std::string& path) : m_path(path) {
  PrintLine("Registering server " + path);
  std::string message;
  try {
    RegisterComServer(path);
    AppendUninstallOption("unregSvr", path);
    // m_registered is set last, so if either call throws InstallError it stays false and the
    // destructor does not unregister.
    m_registered = true;
    return;
  } catch (const InstallError& e) {
    message = e.what();
  }
  HandleRegistrationFailure({"Warning: server '" + path + "' registration failed.\nReason: " + message +
                                 "\nDo you want to continue with the installation anyway?",
                             "Server Registration Failed", "Installation canceled by user (server registration failed)",
                             "Warning: server " + path + " registration failed: " + message,
                             "Server " + path + " registration failed: " + message + ", aborting", kExitServerFailed});
}

RegisterServerStep::~RegisterServerStep() {
  if (!RollsBack() || !m_registered) return;
  // The outer catch keeps any exception out of the destructor. The inner catch reports a failed
  // unregistration and lets the rollback carry on.
  try {
    PrintLine("Rollback: unregistering previously registered server " + m_path);
    try {
      UnregisterComServer(m_path);
    } catch (const InstallError& e) {
      PrintLine(std::string("Unregister server failed: ") + e.what());
      ShowRollbackError("Unable to unregister previously registered server '" + m_path + "'.\nReason: " + e.what(),
                        "Unregistering Server Failed");
    }
  } catch (...) {
    // Out of memory for a text: the rollback goes on.
  }
}
