/*
 * Starts a command line, waits for it without a time limit, and returns its exit code, ending the
 * process when no usable code is available.
 */
#include "installer/run_program.h"

#include <vector>

#include "VoRarEzu/scoped_handle.h"
#include "installer/failed_call.h"

DWORD RunAndWait(const std::string& commandLine, bool inheritHandles, bool detached) {
  // CreateProcessA may write into the command line.
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, inheritHandles, detached ? DETACHED_PROCESS : 0,
                      nullptr, nullptr, &startup, &process))
    throw FailedCall("CreateProcess()", GetLastError());
  // Both handles are closed on every return path.
  const ScopedKernelHandle processHolder(process.hProcess), threadHolder(process.hThread);

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = STILL_ACTIVE;
  // An exit code equal to STILL_ACTIVE cannot be told apart from a running process, so the process
  // is terminated and 259 is returned in either case.
  if (!GetExitCodeProcess(process.hProcess, &code) || code == STILL_ACTIVE) {
    TerminateProcess(process.hProcess, 0);
    code = STILL_ACTIVE;
  }
  return code;
}
