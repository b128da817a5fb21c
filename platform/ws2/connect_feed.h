// The end of a connect as a wait feed of the event a socket is bound to
// (WSAEventSelect with FD_CONNECT). Kept apart from win/winsock.h: it polls the host
// descriptor.
#pragma once

#include <memory>
#include <mutex>

#include "win/types.h"
#include "winplat/handles.h"

namespace winplat::ws2 {

class ConnectFeed : public WaitFeed {
 public:
  explicit ConnectFeed(int fd) : m_fd(fd) {}

  // Binds the feed to an event (null: to none), watching connects when asked.
  void Bind(const std::shared_ptr<KernelObject>& event, bool connects);
  // A connect was issued and is under way or done: its end is awaited.
  void ConnectIssued();
  // The events recorded since the last call (FD_CONNECT's bit) and the connect's
  // Winsock code, cleared.
  void Take(bool* connected, int* code);

  bool Awaited(int* fd, short* events) override;
  void Fire(short readyEvents) override;

 private:
  std::mutex m_lock;
  int m_fd;
  std::weak_ptr<KernelObject> m_event;
  bool m_connects = false;
  bool m_connecting = false;
  bool m_recorded = false;
  int m_code = 0;
};

}  // namespace winplat::ws2
