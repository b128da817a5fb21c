// The client installer's run: the client product installed for all users or the
// current user from the command line (or, without options, the dialog), step by step
// with rollback.
#pragma once

#include "win/win.h"

// The whole run; the command line comes from GetCommandLineW. Returns the exit code:
// 0 installed, 101 to 113 a failed step, 107 an earlier installation left in place,
// 130 an old system, 140 no -acceptEULA, 150 an unexpected exception, 200 help, 201 a
// rejected command line, 202 the dialog closed. Starts from cleared options, so it can
// run more than once in a process.
int TrevalaneInstallerMain();
// The same over the given command line (the program path first).
int TrevalaneInstallerRun(WCHAR* commandLine);
