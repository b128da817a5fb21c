/*
 * Decides from the global options whether a failed registration stops the run: interactive runs
 * ask the user, forced runs warn and continue, and all others print and stop.
 */
#include "installer/registration_failure.h"

#include "installer/console.h"
#include "installer/install_errors.h"
#include "installer/install_options.h"
#include "win/win.h"

void HandleRegistrationFailure(const RegistrationFailure& failure) {
  const InstallOptions& options = InstallOptions::Global();
  if (options.m_interactive) {
    // Yes continues the installation; No, or closing the box, prints the cancel text and ends the
    // run.
    if (MessageBoxA(nullptr, failure.question.c_str(), failure.caption, MB_ICONWARNING | MB_YESNO) == IDYES) return;
    PrintLine(failure.cancelText);
    throw SilentExit(failure.exitCode);
  }
  if (options.m_force) {
    PrintLine(failure.warning);
    return;
  }
  PrintLine(failure.abortText);
  throw SilentExit(failure.exitCode);
}

void ShowRollbackError(const std::string& text, const char* caption) noexcept {
  if (InstallOptions::Global().m_interactive) MessageBoxA(nullptr, text.c_str(), caption, MB_ICONERROR);
}
