// Socket over the Winsock calls.
#include "netwait/socket.h"

#include <climits>
#include <cstring>

#include "win/winsock.h"

namespace CryptoPP {

namespace {

// Builds a zeroed IPv4 address (the memset also clears sin_zero). The address must already be in
// network byte order, as inet_addr and htonl give it, while the port is converted here with htons.
sockaddr_in Ipv4(ULONG address, unsigned int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<USHORT>(port));
  a.sin_addr.s_addr = address;
  return a;
}

// send and recv take an int length, so a longer buffer is cut to INT_MAX bytes per call. The
// caller sees the shorter count returned and must offer the rest again.
int Clamp(size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

}  // namespace

// Builds a message such as "Socket: connect failed with Windows Sockets error 10061". It keeps the
// socket the failing call used, so a handler can tell which connection failed.
Socket::Err::Err(SOCKET s, const std::string& operation, int error)
    : OS_Error(IO_ERROR, "Socket: " + operation + " failed with Windows Sockets error " + std::to_string(error),
               operation, error),
      m_socket(s) {}

// Only a socket this object owns is closed. Any error from closesocket is not reported, because a
// destructor cannot throw it.
Socket::~Socket() {
  if (m_own && m_socket != INVALID_SOCKET) closesocket(m_socket);
}

// The old socket is closed only when it is owned and differs from the new one. Attaching the
// handle already held therefore never closes it; it only changes the ownership flag.
void Socket::AttachSocket(SOCKET s, bool own) {
  if (m_own && m_socket != INVALID_SOCKET && m_socket != s) closesocket(m_socket);
  m_socket = s;
  m_own = own;
}

// Hands the socket back without closing it and leaves this object empty and not owning, so the
// caller now decides when it is closed.
SOCKET Socket::DetachSocket() {
  SOCKET s = m_socket;
  m_socket = INVALID_SOCKET;
  m_own = false;
  return s;
}

// Detaching first leaves the object empty even when closesocket fails and throws, so a second call
// or the destructor will not close the same handle again. The socket is closed here whether or not
// it was owned.
void Socket::CloseSocket() {
  if (m_socket == INVALID_SOCKET) return;
  const SOCKET s = DetachSocket();
  if (closesocket(s) == SOCKET_ERROR) throw Err(s, "closesocket", WSAGetLastError());
}

// If socket fails, HandleError throws before AttachSocket runs, so a socket already held stays
// attached and untouched.
void Socket::Create(int type) {
  SOCKET s = socket(AF_INET, type, 0);
  if (s == INVALID_SOCKET) HandleError("socket");
  AttachSocket(s, true);
}

// A null address binds to every local interface. Any string that inet_addr cannot read as a dotted
// IPv4 address is reported as WSAEINVAL under the operation name "inet_addr".
void Socket::Bind(unsigned int port, const char* address) {
  ULONG a = htonl(INADDR_ANY);
  if (address) {
    a = inet_addr(address);
    if (a == INADDR_NONE) throw Err(m_socket, "inet_addr", WSAEINVAL);
  }
  sockaddr_in in = Ipv4(a, port);
  Bind(reinterpret_cast<const sockaddr*>(&in), sizeof in);
}

void Socket::Bind(const sockaddr* address, int length) {
  if (bind(m_socket, address, length) == SOCKET_ERROR) HandleError("bind");
}

void Socket::Listen(int backlog) {
  if (listen(m_socket, backlog) == SOCKET_ERROR) HandleError("listen");
}

// Unlike Bind, a null address is not a default here: it is rejected like an unreadable one.
bool Socket::Connect(const char* address, unsigned int port) {
  const ULONG a = address ? inet_addr(address) : INADDR_NONE;
  if (a == INADDR_NONE) throw Err(m_socket, "inet_addr", WSAEINVAL);
  sockaddr_in in = Ipv4(a, port);
  return Connect(reinterpret_cast<const sockaddr*>(&in), sizeof in);
}

// Returns true when the connect completes at once. It returns false on WSAEWOULDBLOCK, which is
// what a non-blocking socket reports while the connect is still in progress. Any other error
// throws.
bool Socket::Connect(const sockaddr* address, int length) {
  if (connect(m_socket, address, length) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) HandleError("connect");
  return false;
}

// On a non-blocking socket with no pending connection this returns false and leaves the target
// untouched. Otherwise the target takes ownership of the new socket, which closes any socket it
// owned before.
bool Socket::Accept(Socket& target, sockaddr* address, int* length) {
  SOCKET s = accept(m_socket, address, length);
  if (s == INVALID_SOCKET) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return false;
    HandleError("accept");
  }
  target.AttachSocket(s, true);
  return true;
}

void Socket::GetSockName(sockaddr* address, int* length) {
  if (getsockname(m_socket, address, length) == SOCKET_ERROR) HandleError("getsockname");
}

// Returns how many bytes the system took, which can be fewer than length; the caller sends the
// remainder.
unsigned int Socket::Send(const byte* buffer, size_t length, int flags) {
  int n = send(m_socket, reinterpret_cast<const char*>(buffer), Clamp(length), flags);
  if (n == SOCKET_ERROR) HandleError("send");
  return static_cast<unsigned int>(n);
}

// A return of 0 means the peer has shut down its sending side.
unsigned int Socket::Receive(byte* buffer, size_t length, int flags) {
  int n = recv(m_socket, reinterpret_cast<char*>(buffer), Clamp(length), flags);
  if (n == SOCKET_ERROR) HandleError("recv");
  return static_cast<unsigned int>(n);
}

void Socket::ShutDown(int how) {
  if (shutdown(m_socket, how) == SOCKET_ERROR) HandleError("shutdown");
}

void Socket::IOCtl(LONG command, ULONG* argument) {
  if (ioctlsocket(m_socket, command, argument) == SOCKET_ERROR) HandleError("ioctlsocket");
}

// Reads WSAGetLastError at once, so it must be called right after the failing call, before any
// other Winsock call can overwrite the code.
void Socket::HandleError(const char* operation) const { throw Err(m_socket, operation, WSAGetLastError()); }

// WSAStartup returns its error code directly instead of through WSAGetLastError, so the result is
// passed on as it is. Each successful start needs its own ShutdownSockets.
void Socket::StartSockets() {
  WSADATA data;
  const int result = WSAStartup(MAKEWORD(2, 2), &data);
  if (result != 0) throw Err(INVALID_SOCKET, "WSAStartup", result);
}

void Socket::ShutdownSockets() {
  // Once every start has been matched, a further call fails and throws.
  if (WSACleanup() == SOCKET_ERROR) throw Err(INVALID_SOCKET, "WSACleanup", WSAGetLastError());
}

int Socket::GetLastError() { return WSAGetLastError(); }

}  // namespace CryptoPP
