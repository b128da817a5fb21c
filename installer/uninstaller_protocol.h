// Running an uninstaller and reading its verdict. The installer appends to the
// uninstaller's command line " -unat", " -result=" with the handle of an inheritable
// 4-byte mapping and " -done=" with the handle of an inheritable manual-reset event
// (each handle as eight upper-case hex digits). The uninstaller either exits with its
// result, or exits with 1 and later writes the 32-bit result into the mapping and sets
// the event.
#pragma once

#include <string>

#include "win/win.h"

// The results the installer tells apart: success, no uninstallation information, and
// uninstallation failed partly or completely. Any other value is a failure code.
constexpr DWORD kUninstallDone = 0;
constexpr DWORD kUninstallResultLater = 1;
constexpr DWORD kUninstallNoInformation = 12;
constexpr DWORD kUninstallPartly = 13;

// How long the installer waits for a result after the uninstaller exited with 1, so that
// an uninstaller whose helper died cannot hang an unattended installation: 10 minutes.
constexpr DWORD kUninstallerResultWaitMs = 10 * 60 * 1000;

// Runs the command line with the handshake, waiting without a time limit for the
// process and at most kUninstallerResultWaitMs for a late result; WAIT_TIMEOUT (258)
// when none came. Throws InstallError when the mapping, its view or the event cannot
// be made ("CreateFileMapping() failed: ...", "MapViewOfFile() failed: ...",
// "CreateEvent() failed: ...") or the program cannot start ("CreateProcess() failed: ...").
DWORD RunUninstaller(const std::string& commandLine);
