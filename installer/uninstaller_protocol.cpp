/*
 * Runs an uninstaller, giving it a 4-byte shared mapping and a manual-reset event through handle
 * values on its command line. The result is the uninstaller's exit code, or, when that code is
 * kUninstallResultLater, the value it writes into the mapping before setting the event.
 */
#include "installer/uninstaller_protocol.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "VoRarEzu/scoped_handle.h"
#include "installer/failed_call.h"
#include "installer/mapped_view.h"
#include "installer/run_program.h"

namespace {

// A handle value as the uninstaller reads it: eight upper-case hex digits.
std::string HandleText(HANDLE handle) {
  char text[9];
  // The handle is cut to 32 bits and printed with %08X, so a handle of 0x1C4 appears as 000001C4.
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle)));
  return text;
}

}  // namespace

DWORD RunUninstaller(const std::string& commandLine) {
  SECURITY_ATTRIBUTES inheritable = {};
  inheritable.nLength = sizeof inheritable;
  // bInheritHandle lets a child process started with handle inheritance use the same handle values
  // that are written on its command line.
  inheritable.bInheritHandle = TRUE;

  const ScopedKernelHandle mapping(
      CreateFileMappingA(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0, sizeof(DWORD), nullptr));
  if (!mapping.IsValid()) throw FailedCall("CreateFileMapping()", GetLastError());
  // Read-only: only the uninstaller's side writes the result.
  const MappedView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(DWORD)));
  if (view.Get() == nullptr) throw FailedCall("MapViewOfFile()", GetLastError());
  const ScopedKernelHandle done(CreateEventA(&inheritable, TRUE, FALSE, nullptr));
  if (!done.IsValid()) throw FailedCall("CreateEvent()", GetLastError());

  const std::string line =
      commandLine + " -unat -result=" + HandleText(mapping.Get()) + " -done=" + HandleText(done.Get());
  DWORD result = RunAndWait(line, true, false);
  if (result == kUninstallResultLater) {
    // The wait happens only after the process has exited with 1; if the event is not set in time,
    // WAIT_TIMEOUT is returned instead of a read value.
    if (WaitForSingleObject(done.Get(), kUninstallerResultWaitMs) == WAIT_OBJECT_0)
      std::memcpy(&result, view.Get(), sizeof result);
    else
      result = WAIT_TIMEOUT;
  }
  return result;
}
