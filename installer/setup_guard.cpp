/*
 * Creates or opens the named setup mutex and owns it for the guard's lifetime. The constructor
 * takes ownership, waiting if needed; the destructor releases the mutex and closes the handle.
 */
#include "installer/setup_guard.h"

#include "installer/console.h"
#include "installer/failed_call.h"
#include "zizer/os_version.h"

namespace {

// Machine-wide ("Global\") where Windows has sessions (2000 and later).
const char* SetupMutexName() {
  return OsVersionCache::Instance()->IsAtLeast(VER_PLATFORM_WIN32_NT, 5, 0) ? "Global\\Quarvel.Setup" : "Quarvel.Setup";
}

}  // namespace

SetupGuard::SetupGuard() : m_mutex(CreateMutexA(nullptr, FALSE, SetupMutexName())) {
  if (m_mutex == nullptr) throw FailedCall("CreateMutex()", GetLastError());
  // The zero-timeout try comes first so that the waiting line is printed only when another setup
  // holds the mutex.
  DWORD result = WaitForSingleObject(m_mutex, 0);
  if (result == WAIT_TIMEOUT) {
    PrintLine(kSetupWaitLine);
    result = WaitForSingleObject(m_mutex, INFINITE);
  }
  // WAIT_ABANDONED also grants ownership; it means the previous holder ended without releasing the
  // mutex.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    // The error is read before CloseHandle, which could change the last error.
    const DWORD error = GetLastError();
    CloseHandle(m_mutex);
    throw FailedCall("WaitForSingleObject()", error);
  }
}

SetupGuard::~SetupGuard() {
  ReleaseMutex(m_mutex);
  CloseHandle(m_mutex);
}
