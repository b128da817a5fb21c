// The end of a connect: the socket polls writable (or in error) once it has ended.
#include "connect_feed.h"

#include <poll.h>

#include "host_sockets.h"

namespace winplat::ws2 {

// The old event is detached after m_lock is released, so the feed's lock is not held while the
// event's code runs. Rebinding to the same event leaves it attached.
void ConnectFeed::Bind(const std::shared_ptr<KernelObject>& event, bool connects) {
  std::shared_ptr<KernelObject> old;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    old = m_event.lock();
    m_event = event;
    m_connects = connects;
  }
  if (old && old != event) old->RemoveFeed(this);
}

void ConnectFeed::ConnectIssued() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_connecting = true;
}

// Reading clears the record, so a second call with no Fire in between gives false and 0.
void ConnectFeed::Take(bool* connected, int* code) {
  std::lock_guard<std::mutex> guard(m_lock);
  *connected = m_recorded;
  *code = m_recorded ? m_code : 0;
  m_recorded = false;
  m_code = 0;
}

// The descriptor is polled only while a connect is awaited on a feed that watches connects. Once
// Fire records the end, polling stops.
bool ConnectFeed::Awaited(int* fd, short* events) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_connects || !m_connecting) return false;
  *fd = m_fd;
  *events = POLLOUT;
  return true;
}

void ConnectFeed::Fire(short readyEvents) {
  std::shared_ptr<KernelObject> event;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Readiness without writable, error or hang-up is ignored, and the connect stays awaited.
    if (!m_connects || !m_connecting || !(readyEvents & (POLLOUT | POLLERR | POLLHUP))) return;
    int code = 0;
    // When the pending error cannot be read, this fixed code is recorded in place of it.
    if (!HostTakePendingError(m_fd, &code)) code = 10022;
    m_connecting = false;
    m_recorded = true;
    m_code = code;
    event = m_event.lock();
  }
  // The event is signalled outside the lock, and only when it still exists.
  if (event) event->Signal();
}

}  // namespace winplat::ws2
