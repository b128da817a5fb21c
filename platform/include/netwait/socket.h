// Socket: a Winsock socket with its failures raised as Socket::Err. It may own its
// socket (closed with it) or merely use one that another object owns.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstddef>
#include <string>

#include "win/winsock.h"

namespace CryptoPP {

class Socket {
 public:
  // A failed call: the call's name ("accept", "send", "recv" ...) and its Winsock code.
  // Text: "Socket: " + operation + " failed with Windows Sockets error " + code.
  class Err : public OS_Error {
   public:
    Err(SOCKET s, const std::string& operation, int error);
    SOCKET GetSocket() const { return m_socket; }

   private:
    SOCKET m_socket;
  };

  explicit Socket(SOCKET s = INVALID_SOCKET, bool own = false) : m_socket(s), m_own(own) {}
  // The same socket, not owned by the copy.
  Socket(const Socket& other) : m_socket(other.m_socket), m_own(false) {}
  Socket& operator=(const Socket&) = delete;
  // Closes an owned socket (errors ignored).
  virtual ~Socket();

  bool GetOwnership() const { return m_own; }
  void SetOwnership(bool own) { m_own = own; }
  operator SOCKET() const { return m_socket; }
  SOCKET GetSocket() const { return m_socket; }
  // Takes another socket; one owned before is closed first.
  void AttachSocket(SOCKET s, bool own = false);
  // Gives the socket up without closing it.
  SOCKET DetachSocket();
  // Closes the socket (owned or not); nothing when there is none.
  void CloseSocket();

  // A new owned TCP socket over IPv4, replacing the one held.
  void Create(int type = SOCK_STREAM);
  // A dotted IPv4 address (null: any); other texts raise Err "inet_addr" 10022.
  void Bind(unsigned int port, const char* address = nullptr);
  void Bind(const sockaddr* address, int length);
  void Listen(int backlog = SOMAXCONN);
  // False while a non-blocking connect is under way.
  bool Connect(const char* address, unsigned int port);
  bool Connect(const sockaddr* address, int length);
  // One pending connection into `target` (which owns it from now on, closing a socket
  // it owned before); false when none is pending on a non-blocking socket.
  bool Accept(Socket& target, sockaddr* address = nullptr, int* length = nullptr);
  void GetSockName(sockaddr* address, int* length);
  // Bytes sent or received (0 received: the peer closed its sending side).
  unsigned int Send(const byte* buffer, size_t length, int flags = 0);
  unsigned int Receive(byte* buffer, size_t length, int flags = 0);
  void ShutDown(int how = SD_SEND);
  void IOCtl(LONG command, ULONG* argument);

  // Raises Err for the operation with WSAGetLastError.
  [[noreturn]] virtual void HandleError(const char* operation) const;

  // WSAStartup(2.2) and WSACleanup, raising Err on failure.
  static void StartSockets();
  static void ShutdownSockets();
  static int GetLastError();

 private:
  SOCKET m_socket;
  bool m_own;
};

}  // namespace CryptoPP
