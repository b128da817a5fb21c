/*
 * Serializes the uninstaller with the installers through one named mutex. The constructor tries it
 * without waiting; only when another process holds it does it print and log the wait line once,
 * then wait without limit. The destructor releases it, and Code() reports why it could not be had.
 */
#include "platform/standins/setup_turn.h"

#include <cstdio>

#include "win/win.h"
#include "winplat/transcript.h"

namespace winplat {

namespace {

const char kWaitLine[] = "Another setup is running on this computer; waiting for it to finish...";

// The name the installers take: machine-wide ("Global\") where Windows has sessions.
const char* MutexName() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  const bool sessions =
      GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
  // Windows NT 5 and later get the "Global\" prefix, which makes the mutex visible across
  // sessions; older platforms use the plain name.
  return sessions ? "Global\\Quarvel.Setup" : "Quarvel.Setup";
}

}  // namespace

SetupTurn::SetupTurn() : m_mutex(CreateMutexA(nullptr, FALSE, MutexName())) {
  if (m_mutex == nullptr) {
    m_code = GetLastError();
    return;
  }
  DWORD result = WaitForSingleObject(m_mutex, 0);
  if (result == WAIT_TIMEOUT) {
    std::printf("%s\n", kWaitLine);
    std::fflush(stdout);
    Transcript().Append("SetupWaits", kWaitLine);
    result = WaitForSingleObject(m_mutex, INFINITE);
  }
  // WAIT_ABANDONED still grants ownership, so a setup that ended while holding the mutex does not
  // block this one.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    m_code = GetLastError();
    CloseHandle(m_mutex);
    m_mutex = nullptr;
  }
}

SetupTurn::~SetupTurn() {
  if (m_mutex == nullptr) return;
  ReleaseMutex(m_mutex);
  CloseHandle(m_mutex);
}

}  // namespace winplat
