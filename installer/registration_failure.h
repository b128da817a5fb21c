// What a failed registration does: asks (interactive), warns and goes on (-force), or
// ends the run with the step's exit code.
#pragma once

#include <string>

struct RegistrationFailure {
  std::string question;    // the message box's text
  const char* caption;     // the message box's caption
  const char* cancelText;  // printed when the user does not answer Yes
  std::string warning;     // printed with -force
  std::string abortText;   // printed unattended without -force
  int exitCode;
};

// Returns when the installation goes on without the registration; else prints why and
// throws SilentExit(failure.exitCode).
void HandleRegistrationFailure(const RegistrationFailure& failure);

// Shows an error box in interactive runs only (the texts of a failed rollback).
void ShowRollbackError(const std::string& text, const char* caption) noexcept;
