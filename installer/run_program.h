// Running a program and waiting for its end.
#pragma once

#include <string>

#include "win/win.h"

// Starts the command line (CreateProcessA without an application name; the handles
// marked inheritable reach the program when `inheritHandles`; DETACHED_PROCESS when
// `detached`) and waits for it without a time limit. Returns its exit code, or
// STILL_ACTIVE (259) when the code cannot be read or the program still runs (it is
// ended then). Throws InstallError "CreateProcess() failed: ..." when it cannot start.
DWORD RunAndWait(const std::string& commandLine, bool inheritHandles, bool detached);
