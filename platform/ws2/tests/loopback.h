// Test helpers: a started machine and TCP connections over the loopback interface.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "win/winsock.h"
#include "winplat/testing.h"

namespace ws2test {

// A fresh machine with sockets started.
struct Started {
  winplat::testing::FreshMachine machine;
  Started() {
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  }
};

inline sockaddr_in Loopback(USHORT port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

inline USHORT PortOf(SOCKET s) {
  sockaddr_in a;
  int length = sizeof a;
  EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
  return ntohs(a.sin_port);
}

// A socket listening on a free loopback port.
inline SOCKET Listener(USHORT* port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = Loopback(0);
  EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(listen(s, SOMAXCONN), 0);
  *port = PortOf(s);
  return s;
}

// A loopback port nobody listens on. Its socket stays bound, not listening, for the rest
// of the process: a port released at once may be given to another socket of any
// process meanwhile (a connection's own end too), and a connection to it would succeed.
inline USHORT ClosedPort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = Loopback(0);
  EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return PortOf(s);
}

// Both ends of one connection.
struct Pair {
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  Pair() {
    USHORT port;
    SOCKET l = Listener(&port);
    client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    server = accept(l, nullptr, nullptr);
    EXPECT_NE(server, INVALID_SOCKET);
    closesocket(l);
  }
};

}  // namespace ws2test
