// The editor's report of a failed Windows call: Crypto++ OS_Error of type OTHER_ERROR.
#pragma once

#include "win/win.h"

// Throws CryptoPP::OS_Error (OTHER_ERROR) with the message, the operation and the code.
[[noreturn]] void ThrowOsError(const char* message, const char* operation, DWORD code);
// The same with the calling thread's GetLastError.
[[noreturn]] void ThrowLastOsError(const char* message, const char* operation);
