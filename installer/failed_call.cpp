/*
 * Builds an InstallError that names a failed Windows call and its error text.
 */
#include "installer/failed_call.h"

#include <string>

#include "VoRarEzu/win_error_message.h"

InstallError FailedCall(const char* callName, DWORD code) {
  return InstallError(std::string(callName) + " failed: " + FormatWindowsError(code).Str());
}
