// What the installer's failures read, for the tests' expectations.
#pragma once

#include <string>

#include "VoRarEzu/win_error_text.h"
#include "installer/install_errors.h"
#include "win/win.h"

// The text of the InstallError that `call` throws; "" when it throws none.
template <class Call>
std::string InstallFailure(Call call) {
  try {
    call();
  } catch (const InstallError& e) {
    return e.what();
  }
  return "";
}

// "<call> failed: Windows error N: <the code's text>", the text as the base library
// finds it on this machine.
inline std::string FailedText(const char* call, DWORD code) {
  return std::string(call) + " failed: Windows error " + std::to_string(code) + ": " + GetWindowsErrorTextA(code).Str();
}
