// The InstallError of a failed Windows call.
#pragma once

#include "installer/install_errors.h"
#include "win/win.h"

// "<call> failed: Windows error N: <the code's text>", as the installer prints it.
InstallError FailedCall(const char* callName, DWORD code);
