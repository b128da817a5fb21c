// The socket calls: values from the kernel handle table, each over a host descriptor.
#include <cstring>
#include <memory>

#include "host_sockets.h"
#include "socket_object.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/handles.h"
#include "winplat/sockets.h"

namespace winplat::ws2 {

namespace {

// A SOCKET value is the kernel handle value itself, so the two convert by a cast alone.
SOCKET ToSocket(HANDLE handle) { return reinterpret_cast<SOCKET>(handle); }
HANDLE ToHandle(SOCKET s) { return reinterpret_cast<HANDLE>(s); }

// An IPv4 address given by the caller: at least a whole sockaddr_in, family AF_INET.
bool ReadAddress(const sockaddr* address, int length, Endpoint* out) {
  // A longer length is accepted; only the first sizeof(sockaddr_in) bytes are read.
  if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
    FailWith(WSAEFAULT);
    return false;
  }
  sockaddr_in in;
  // The address is copied out rather than read in place, so the caller's buffer need not be
  // aligned.
  std::memcpy(&in, address, sizeof in);
  if (in.sin_family != AF_INET) {
    FailWith(WSAEAFNOSUPPORT);
    return false;
  }
  *out = Endpoint{in.sin_addr.s_addr, in.sin_port};
  return true;
}

// Room for an address to return: none asked for, or a length of at least 16 bytes.
bool AddressRoom(const sockaddr* address, const int* length) {
  // A null address means the caller does not want the address, and then length may be null too.
  if (address == nullptr) return true;
  if (length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) {
    FailWith(WSAEFAULT);
    return false;
  }
  return true;
}

void WriteAddress(const Endpoint& e, sockaddr* address, int* length) {
  if (address == nullptr) return;
  sockaddr_in in;
  std::memset(&in, 0, sizeof in);
  in.sin_family = AF_INET;
  in.sin_port = e.port;
  in.sin_addr.s_addr = e.address;
  // Exactly sizeof(sockaddr_in) bytes are written and *length is set to that size, even when the
  // caller gave more room.
  std::memcpy(address, &in, sizeof in);
  *length = sizeof in;
}

// An option value: a BOOL, or a single byte.
bool ReadFlag(const char* value, int length, bool* on) {
  if (value == nullptr || length < 1) {
    FailWith(WSAEFAULT);
    return false;
  }
  // Four or more bytes are read as an int, where zero means off; one to three bytes use the first
  // byte alone, so a single nonzero byte turns the option on.
  if (length >= static_cast<int>(sizeof(int))) {
    int v;
    std::memcpy(&v, value, sizeof v);
    *on = v != 0;
  } else {
    *on = value[0] != 0;
  }
  return true;
}

}  // namespace

// Runs when the last shared pointer goes, so a call still holding the object from UsableSocket
// keeps the descriptor open until it returns.
SocketObject::~SocketObject() { HostClose(m_fd); }

std::shared_ptr<ConnectFeed> SocketObject::Feed() {
  // The lock makes concurrent first calls share one feed, instead of each making its own.
  std::lock_guard<std::mutex> guard(m_feedLock);
  if (!m_feed) m_feed = std::make_shared<ConnectFeed>(m_fd);
  return m_feed;
}

std::shared_ptr<SocketObject> UsableSocket(SOCKET s) {
  if (!CheckStarted()) return nullptr;
  auto object = KernelHandleAs<SocketObject>(ToHandle(s));
  // The result is null in both failure cases; every caller tests it before use.
  if (!object) FailWith(WSAENOTSOCK);
  return object;
}

}  // namespace winplat::ws2

namespace winplat {

// For other parts of the platform: there is no started check and no last error, just -1 when the
// value is not a socket.
int SocketDescriptor(UINT_PTR socket) {
  auto object = KernelHandleAs<ws2::SocketObject>(reinterpret_cast<HANDLE>(socket));
  return object ? object->Fd() : -1;
}

}  // namespace winplat

using winplat::ws2::Endpoint;
using winplat::ws2::FailWith;
using winplat::ws2::UsableSocket;

SOCKET WINAPI socket(int family, int type, int protocol) {
  if (!winplat::ws2::CheckStarted()) return INVALID_SOCKET;
  // The checks run in order of family, type, then protocol, so socket(AF_INET, SOCK_DGRAM,
  // IPPROTO_UDP) fails with WSAESOCKTNOSUPPORT.
  if (family != AF_INET) {
    FailWith(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM) {
    FailWith(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (protocol != 0 && protocol != IPPROTO_TCP) {
    FailWith(WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = winplat::ws2::HostOpenStream();
  if (fd < 0) return INVALID_SOCKET;
  // From here on the descriptor belongs to the SocketObject and is closed by its destructor.
  return winplat::ws2::ToSocket(winplat::AddKernelHandle(std::make_shared<winplat::ws2::SocketObject>(fd)));
}

int WINAPI closesocket(SOCKET s) {
  if (!UsableSocket(s)) return SOCKET_ERROR;
  // Removes the table entry; the descriptor closes once no call holds the object any more.
  winplat::CloseKernelHandle(winplat::ws2::ToHandle(s));
  return 0;
}

int WINAPI bind(SOCKET s, const struct sockaddr* address, int length) {
  auto object = UsableSocket(s);
  Endpoint local;
  // The socket is checked first, so a bad socket reports WSAENOTSOCK even when the address is bad
  // too.
  if (!object || !winplat::ws2::ReadAddress(address, length, &local)) return SOCKET_ERROR;
  return winplat::ws2::HostBind(object->Fd(), local) ? 0 : SOCKET_ERROR;
}

int WINAPI listen(SOCKET s, int backlog) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  return winplat::ws2::HostListen(object->Fd(), backlog) ? 0 : SOCKET_ERROR;
}

SOCKET WINAPI accept(SOCKET s, struct sockaddr* address, int* length) {
  auto object = UsableSocket(s);
  // The caller's room is checked before accepting, so a bad buffer does not take a connection off
  // the queue.
  if (!object || !winplat::ws2::AddressRoom(address, length)) return INVALID_SOCKET;
  Endpoint peer;
  // The new socket takes the listening socket's non-blocking state, which HostAccept also sets on
  // the host descriptor.
  const bool nonBlocking = object->nonBlocking.load();
  int fd = winplat::ws2::HostAccept(object->Fd(), nonBlocking, &peer);
  if (fd < 0) return INVALID_SOCKET;
  auto accepted = std::make_shared<winplat::ws2::SocketObject>(fd);
  accepted->nonBlocking = nonBlocking;
  // Marked connected so that a send failing on it keeps the host's error code.
  accepted->connected = true;
  winplat::ws2::WriteAddress(peer, address, length);
  return winplat::ws2::ToSocket(winplat::AddKernelHandle(accepted));
}

int WINAPI connect(SOCKET s, const struct sockaddr* address, int length) {
  auto object = UsableSocket(s);
  Endpoint remote;
  if (!object || !winplat::ws2::ReadAddress(address, length, &remote)) return SOCKET_ERROR;
  if (winplat::ws2::HostConnect(object->Fd(), remote)) {
    object->connected = true;
    object->Feed()->ConnectIssued();
    return 0;
  }
  // A non-blocking connect under way counts as issued too, yet the call still fails with
  // WSAEWOULDBLOCK left in last error; other failures leave connected unchanged.
  if (WSAGetLastError() == WSAEWOULDBLOCK) {
    object->connected = true;
    object->Feed()->ConnectIssued();
  }
  return SOCKET_ERROR;
}

int WINAPI getsockname(SOCKET s, struct sockaddr* address, int* length) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  // Unlike accept, this call requires the address.
  if (address == nullptr) return FailWith(WSAEFAULT);
  if (!winplat::ws2::AddressRoom(address, length)) return SOCKET_ERROR;
  Endpoint local;
  if (!winplat::ws2::HostLocalName(object->Fd(), &local)) return SOCKET_ERROR;
  winplat::ws2::WriteAddress(local, address, length);
  return 0;
}

int WINAPI recv(SOCKET s, char* buffer, int length, int flags) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  // MSG_PEEK is the only flag allowed.
  if ((flags & ~MSG_PEEK) != 0) return FailWith(WSAEOPNOTSUPP);
  // A zero length with a null buffer is allowed and reaches the host as a zero-length receive.
  if (length < 0 || (buffer == nullptr && length > 0)) return FailWith(WSAEFAULT);
  long n = winplat::ws2::HostReceive(object->Fd(), buffer, static_cast<size_t>(length), flags & MSG_PEEK);
  return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int WINAPI send(SOCKET s, const char* buffer, int length, int flags) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  if (flags != 0) return FailWith(WSAEOPNOTSUPP);
  if (length < 0 || (buffer == nullptr && length > 0)) return FailWith(WSAEFAULT);
  long n = winplat::ws2::HostSend(object->Fd(), buffer, static_cast<size_t>(length), object->sendShutDown.load());
  // On a socket never connected or accepted, any host failure becomes WSAENOTCONN.
  if (n < 0 && !object->connected.load()) return FailWith(WSAENOTCONN);
  return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int WINAPI shutdown(SOCKET s, int how) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return FailWith(WSAEINVAL);
  if (!winplat::ws2::HostShutDown(object->Fd(), how)) return SOCKET_ERROR;
  // Set only after the host shutdown succeeds, and only for SD_SEND and SD_BOTH, so a later broken
  // pipe reports WSAESHUTDOWN.
  if (how != SD_RECEIVE) object->sendShutDown = true;
  return 0;
}

int WINAPI ioctlsocket(SOCKET s, LONG command, ULONG* argument) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  if (command != FIONBIO) return FailWith(WSAEINVAL);
  if (argument == nullptr) return FailWith(WSAEFAULT);
  const bool on = *argument != 0;
  if (!winplat::ws2::HostSetNonBlocking(object->Fd(), on)) return SOCKET_ERROR;
  // Stored only once the host flag has changed, so the two agree; accept reads this value.
  object->nonBlocking = on;
  return 0;
}

int WINAPI setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  const bool noDelay = level == IPPROTO_TCP && name == TCP_NODELAY;
  const bool reuse = level == SOL_SOCKET && name == SO_REUSEADDR;
  // Only TCP_NODELAY and SO_REUSEADDR are handled.
  if (!noDelay && !reuse) return FailWith(WSAENOPROTOOPT);
  bool on;
  if (!winplat::ws2::ReadFlag(value, length, &on)) return SOCKET_ERROR;
  bool done =
      noDelay ? winplat::ws2::HostSetNoDelay(object->Fd(), on) : winplat::ws2::HostSetReuseAddress(object->Fd(), on);
  return done ? 0 : SOCKET_ERROR;
}

int WINAPI getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  auto object = UsableSocket(s);
  if (!object) return SOCKET_ERROR;
  if (level != SOL_SOCKET || name != SO_ERROR) return FailWith(WSAENOPROTOOPT);
  if (value == nullptr || length == nullptr || *length < static_cast<int>(sizeof(int))) return FailWith(WSAEFAULT);
  int code;
  // Reading the pending error clears it, so a second getsockopt returns 0.
  if (!winplat::ws2::HostTakePendingError(object->Fd(), &code)) return SOCKET_ERROR;
  std::memcpy(value, &code, sizeof code);
  *length = sizeof code;
  return 0;
}
