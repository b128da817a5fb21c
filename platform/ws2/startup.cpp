// WSAStartup and WSACleanup: a count per process, reset with the machine.
#include <atomic>
#include <cstring>

#include "socket_object.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/machine.h"

namespace {

std::atomic<int>& StartCount() {
  // Made once by the static initialiser, which also registers the reset that sets the count back
  // to 0; the counter is never deleted.
  static std::atomic<int>* const count = [] {
    auto* c = new std::atomic<int>(0);
    winplat::RegisterReset("ws2-startup", [c] { c->store(0); });
    return c;
  }();
  return *count;
}

}  // namespace

namespace winplat::ws2 {

bool CheckStarted() {
  if (StartCount().load() > 0) return true;
  SetLastError(WSANOTINITIALISED);
  return false;
}

}  // namespace winplat::ws2

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
  const BYTE major = LOBYTE(versionRequested), minor = HIBYTE(versionRequested);
  // Versions below 1.1, such as 1.0, are refused, with the code returned directly rather than
  // through last error.
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  if (data == nullptr) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  // Versions above 2.2 get 2.2, the highest this layer offers.
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  // Each success must be matched by one WSACleanup before calls fail with WSANOTINITIALISED again.
  ++StartCount();
  return 0;
}

int WINAPI WSACleanup() {
  std::atomic<int>& count = StartCount();
  int now = count.load();
  // Decrements only while the count is positive; a failed exchange reloads now, so a count taken
  // to 0 by another thread ends the loop and fails this call.
  while (now > 0 && !count.compare_exchange_weak(now, now - 1)) {
  }
  if (now <= 0) return winplat::ws2::FailWith(WSANOTINITIALISED);
  return 0;
}

int WINAPI WSAGetLastError() { return static_cast<int>(GetLastError()); }
