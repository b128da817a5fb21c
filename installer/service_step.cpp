/*
 * Registers the server program as a service by running it, and undoes the registration on
 * rollback. RunProgram turns a run into a message: empty for exit code 0, otherwise the exit code
 * as text or the text of the exception that stopped the run. The constructor records the uninstall
 * option on an empty message; otherwise it passes exit code 110 and the message to the failure
 * handler.
 */
#include "installer/service_step.h"

#include <cstdio>
#include <exception>

#include "installer/console.h"
#include "installer/registration_failure.h"
#include "installer/run_program.h"

namespace {

constexpr int kExitServiceFailed = 110;

std::string ExitCodeText(DWORD code) {
  char digits[9];
  // Nine bytes hold the eight zero-padded lowercase hex digits plus the terminator. For example,
  // exit code 5 gives "Error code 0x00000005 received".
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(code));
  return std::string("Error code 0x") + digits + " received";
}

// Runs the program with the argument; "" when it exits with 0, else what went wrong.
std::string RunProgram(const std::string& path, const char* argument) {
  try {
    // Quotes around the path keep a path with spaces as one program name.
    const DWORD code = RunAndWait("\"" + path + "\" " + argument, true, false);
    return code == 0 ? "" : ExitCodeText(code);
  } catch (const std::exception& e) {
    // The exception's text becomes the message, so failing to start counts as a failure just like
    // a non-zero exit code.
    return e.what();
  }
}

}  // namespace

RegisterServiceStep::RegisterServiceStep(const std::string& path) : m_path(path) {
  PrintLine("Registering service " + path);
  const std::string message = RunProgram(path, "-service");
  if (message.empty()) {
    m_registered = true;
    AppendUninstallOption("unregSvc", path);
    return;
  }
  HandleRegistrationFailure(
      {"Warning: service '" + path + "' registration failed.\n" + message +
           "\nDo you want to continue with the installation anyway?\n",
       "Service Registration Failed", "Installation canceled by user (service registration failed)",
       "Warning: service " + path + "' registration failed: " + message,
       "Service " + path + "' registration failed: " + message + ", aborting", kExitServiceFailed});
}

RegisterServiceStep::~RegisterServiceStep() {
  // Unregistration runs only when the install rolls back and this step's registration succeeded.
  if (!RollsBack() || !m_registered) return;
  try {
    PrintLine("Rollback: unregistering previously registered service " + m_path);
    const std::string message = RunProgram(m_path, "/unregserver");
    // An empty message means the program exited with 0, so there is nothing to report.
    if (message.empty()) return;
    PrintLine("Unregistering service failed: " + message);
    ShowRollbackError("Unable to unregister previously registered service '" + m_path + "'.\n" + message + ".\n",
                      "Unregistering Service Failed");
  } catch (...) {
    // Out of memory for a text: the rollback goes on.
  }
}
