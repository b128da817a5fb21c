// The current process and thread, their ends, and the main module's name.
#include <sys/syscall.h>
#include <unistd.h>

#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "console_signals.h"
#include "win/kernel.h"
#include "winplat/machine.h"
#include "winplat/modules.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"
#include "winplat/whole_files.h"

namespace {

[[noreturn]] void EndProcess(DWORD exitCode) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(exitCode));
  winplat::Transcript().Append("Exit", text);
  winplat::FlushMachineFilesAtEnd();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Linux keeps the low 8 bits; the transcript has the whole code.
  _exit(static_cast<int>(exitCode & 0xFF));
}

// Every program on the layer ends through ExitProcess on Ctrl+C and a closed console.
[[maybe_unused]] const bool g_consoleSignals = (winplat::EndOnConsoleSignals(), true);

}  // namespace

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void WINAPI ExitThread(DWORD exitCode) {
  // The last (main) thread ends the process, without unwinding.
  if (winplat::IsMainThread()) EndProcess(exitCode);
  pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(exitCode)));
}

void WINAPI ExitProcess(UINT exitCode) { EndProcess(exitCode); }

namespace winplat {

// WINPLAT_MODULE_PATH (UTF-8), else the Windows form of this program's host path (as
// GetModuleFileNameW gives it), in the ANSI code page.
std::string MainModulePath() {
  if (const char* env = std::getenv("WINPLAT_MODULE_PATH"); env && *env) return WideToAnsi(HostToWide(env));
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return WideToAnsi(WindowsPathOfHost(n > 0 ? std::string(buf, static_cast<size_t>(n)) : "/"));
}

}  // namespace winplat

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  auto path = winplat::ModuleFileName(module);
  if (!path) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  const std::string& name = *path;
  // As on Windows XP: a name that does not fit is cut to the buffer, unterminated.
  if (name.size() >= size) {
    if (size > 0) std::memcpy(fileName, name.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, name.c_str(), name.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(name.size());
}
