// WSAEventSelect and WSAEnumNetworkEvents: the end of a connect signals an event.
#include <cstring>
#include <memory>

#include "connect_feed.h"
#include "host_sockets.h"
#include "socket_object.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/handles.h"

using winplat::ws2::FailWith;

// Only FD_CONNECT, or 0 to unbind, is accepted. With 0, the feed is bound to no event and stops
// watching connects.
int WINAPI WSAEventSelect(SOCKET s, WSAEVENT event, LONG networkEvents) {
  auto object = winplat::ws2::UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  if ((networkEvents & ~static_cast<LONG>(FD_CONNECT)) != 0) return FailWith(WSAEINVAL);
  std::shared_ptr<winplat::KernelObject> target;
  if (networkEvents != 0) {
    target = winplat::KernelHandleObject(event);
    // The event must expose a wait descriptor so that the feed's poll can be joined to its waits.
    if (!target || target->WaitDescriptor() < 0) return FailWith(WSAEINVAL);
  }
  std::shared_ptr<winplat::ws2::ConnectFeed> feed = object->Feed();
  feed->Bind(target, networkEvents != 0);
  // The feed is bound before being added, so the event never polls a feed pointing elsewhere.
  if (target) target->AddFeed(feed);
  if (networkEvents != 0) {
    // Selecting events makes the socket non-blocking, so a later connect returns at once and ends
    // through the feed.
    if (!winplat::ws2::HostSetNonBlocking(object->Fd(), true)) return SOCKET_ERROR;
    object->nonBlocking = true;
  }
  return 0;
}

int WINAPI WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents) {
  auto object = winplat::ws2::UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  if (networkEvents == nullptr) return FailWith(WSAEFAULT);
  // The event is reset before the record is taken, so a connect ending after this call signals it
  // again.
  if (event != nullptr && !ResetEvent(event)) return FailWith(WSAEINVAL);
  bool connected;
  int code;
  object->Feed()->Take(&connected, &code);
  // With no recorded connect, every field is zero, lNetworkEvents included.
  std::memset(networkEvents, 0, sizeof *networkEvents);
  if (connected) {
    networkEvents->lNetworkEvents = FD_CONNECT;
    networkEvents->iErrorCode[FD_CONNECT_BIT] = code;
  }
  return 0;
}
