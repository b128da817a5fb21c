// How the installer reports and ends: InstallError for a failed step, SilentExit for a
// decision that ends the run with an exit code.
#pragma once

#include <exception>
#include <string>

#include "VoRarEzu/text/text.h"

// A failed step; its text is narrow text in the ANSI code page.
class InstallError : public std::exception {
 public:
  explicit InstallError(const std::string& message) : m_message(message) {}
  explicit InstallError(const CodePageText& message) : m_message(message.Str()) {}

  // The message; "" when there is none.
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  std::string m_message;
};

// The exit code of a run that stops because the registry cannot be used.
inline constexpr int kExitRegistryFailed = 106;

// Ends the installer with `code` and no further message. It derives from nothing, so
// that no handler of std::exception takes it on the way to main.
class SilentExit {
 public:
  explicit SilentExit(int code) : m_code(code) {}
  int Code() const { return m_code; }

 private:
  int m_code;
};
