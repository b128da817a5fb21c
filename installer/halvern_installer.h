// The server installer's run: one site of the server product installed from the
// command line (or, without options, the dialog), step by step with rollback.
#pragma once

// The whole run; the command line comes from GetCommandLineW. Returns the exit code:
// 0 installed, 101 to 113 a failed step, 130 an old Windows, 131 not an administrator,
// 140 no -acceptEULA, 150 an unexpected exception, 200 help, 201 a rejected command
// line, 202 the dialog closed, else the server program's own failure code. Starts from
// cleared options and names, so it can run more than once in a process.
int HalvernInstallerMain();
