// A socket in the kernel handle table: its host descriptor and the state the
// Winsock calls keep beside it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "connect_feed.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/handles.h"

namespace winplat::ws2 {

class SocketObject : public KernelObject {
 public:
  explicit SocketObject(int fd) : m_fd(fd) {}
  ~SocketObject() override;
  SocketObject(const SocketObject&) = delete;
  SocketObject& operator=(const SocketObject&) = delete;

  int Fd() const { return m_fd; }
  // What WSAEventSelect binds to an event; made on first use.
  std::shared_ptr<ConnectFeed> Feed();
  std::atomic<bool> nonBlocking{false};
  // Set by our own shutdown of sending: a broken pipe is then WSAESHUTDOWN.
  std::atomic<bool> sendShutDown{false};
  // Set by a connect (done or under way) or by accept; the host breaks the pipe of a
  // send on a socket never connected, which Winsock reports as not connected.
  std::atomic<bool> connected{false};

 private:
  int m_fd;
  std::mutex m_feedLock;
  std::shared_ptr<ConnectFeed> m_feed;
};

// The socket behind a value, after the started check; null (last error set:
// WSANOTINITIALISED, or WSAENOTSOCK) when there is none.
std::shared_ptr<SocketObject> UsableSocket(SOCKET s);

// False with WSANOTINITIALISED until WSAStartup.
bool CheckStarted();

// Fails the current call with a Winsock code.
inline int FailWith(int code) {
  SetLastError(static_cast<DWORD>(code));
  return SOCKET_ERROR;
}

}  // namespace winplat::ws2
