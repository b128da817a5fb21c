// Socket: the calls, ownership, and Socket::Err.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "netwait/socket.h"
#include "platform/ws2/tests/loopback.h"
#include "win/winsock.h"
#include "winplat/sockets.h"

namespace socket_test {

namespace {

using CryptoPP::byte;
using CryptoPP::Socket;

// Reads the port the socket is bound to and converts it from network byte order.
USHORT LocalPort(Socket& s) {
  sockaddr_in a;
  int length = sizeof a;
  s.GetSockName(reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

TEST(NetSocket, ListenConnectAcceptTransfer) {
  ws2test::Started started;
  Socket listener;
  listener.Create();
  EXPECT_TRUE(listener.GetOwnership());
  // Port 0 lets the system choose a free port, which LocalPort then reads back.
  listener.Bind(0, "127.0.0.1");
  listener.Listen();
  const USHORT port = LocalPort(listener);

  Socket client;
  client.Create();
  // On a blocking socket, a loopback connect to a listening socket completes inside the call, so
  // Connect returns true.
  EXPECT_TRUE(client.Connect("127.0.0.1", port));
  Socket server;
  Socket earlier;
  earlier.Create();
  // Gives the target an owned socket before Accept, so the test can check that Accept closes it.
  server.AttachSocket(earlier.DetachSocket(), true);
  const SOCKET replaced = server.GetSocket();
  sockaddr_in peer;
  int length = sizeof peer;
  ASSERT_TRUE(listener.Accept(server, reinterpret_cast<sockaddr*>(&peer), &length));
  EXPECT_TRUE(server.GetOwnership());
  EXPECT_EQ(ntohs(peer.sin_port), LocalPort(client));
  // The socket the target owned before is closed (its value may serve the new one).
  if (server.GetSocket() != replaced) {
    EXPECT_EQ(winplat::SocketDescriptor(replaced), -1);
  }

  // The four bytes are sent and then received in one call each, as the small loopback transfer is
  // expected to arrive whole.
  const byte text[] = {'p', 'i', 'n', 'g'};
  EXPECT_EQ(client.Send(text, sizeof text), 4u);
  byte in[16];
  EXPECT_EQ(server.Receive(in, sizeof in), 4u);
  EXPECT_EQ(std::memcmp(in, text, 4), 0);
  // After the client shuts down sending, a receive returns 0, which is the end-of-stream result.
  client.ShutDown(SD_SEND);
  EXPECT_EQ(server.Receive(in, sizeof in), 0u);

  // A copy uses the socket without owning it.
  {
    // The copy must not close the socket when it goes out of scope; the check after the block
    // shows the socket is still open.
    Socket copy(client);
    EXPECT_FALSE(copy.GetOwnership());
    EXPECT_EQ(static_cast<SOCKET>(copy), client.GetSocket());
  }
  EXPECT_NE(winplat::SocketDescriptor(client.GetSocket()), -1);
  const SOCKET gone = client.GetSocket();
  client.CloseSocket();
  EXPECT_EQ(client.GetSocket(), INVALID_SOCKET);
  EXPECT_EQ(winplat::SocketDescriptor(gone), -1);
  // Calling CloseSocket on an empty object returns without error.
  client.CloseSocket();  // nothing held: nothing to do

  // With the listener non-blocking and no connection pending, Accept returns false and the target
  // stays empty.
  ULONG on = 1;
  listener.IOCtl(FIONBIO, &on);
  Socket none;
  EXPECT_FALSE(listener.Accept(none));
  EXPECT_EQ(none.GetSocket(), INVALID_SOCKET);
}

// Each case makes one call fail. The thrown Err must name that call, carry its error code and the
// socket used, and build its message in the fixed format.
TEST(NetSocket, FailuresRaiseErrWithTheCallAndItsCode) {
  ws2test::Started started;
  const USHORT closed = ws2test::ClosedPort();
  struct Case {
    const char* what;
    std::function<void(Socket&)> call;
    const char* operation;
    int code;
  } cases[] = {
      {"refused connect", [&](Socket& s) { s.Connect("127.0.0.1", closed); }, "connect", 10061},
      {"a name instead of an address", [&](Socket& s) { s.Connect("localhost", 22); }, "inet_addr", 10022},
      {"accept on a socket not listening",
       [&](Socket& s) {
         Socket target;
         s.Accept(target);
       },
       "accept", 10022},
      {"receive unconnected",
       [&](Socket& s) {
         byte b;
         s.Receive(&b, 1);
       },
       "recv", 10057},
      {"unknown ioctl",
       [&](Socket& s) {
         ULONG v = 0;
         s.IOCtl(0x4004667F, &v);
       },
       "ioctlsocket", 10022},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh socket, so one failure cannot affect the next case.
    Socket s;
    s.Create();
    try {
      c.call(s);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const Socket::Err& e) {
      EXPECT_EQ(e.GetOperation(), c.operation) << c.what;
      EXPECT_EQ(e.GetErrorCode(), c.code) << c.what;
      EXPECT_EQ(e.GetSocket(), s.GetSocket()) << c.what;
      EXPECT_EQ(e.GetErrorType(), CryptoPP::Exception::IO_ERROR);
      EXPECT_EQ(std::string(e.what()),
                std::string("Socket: ") + c.operation + " failed with Windows Sockets error " + std::to_string(c.code));
    }
  }
}

TEST(NetSocket, StartAndShutdownSockets) {
  // Before StartSockets, creating a socket fails with WSANOTINITIALISED.
  winplat::testing::FreshMachine machine;
  Socket s;
  try {
    s.Create();
    ADD_FAILURE() << "created before WSAStartup";
  } catch (const Socket::Err& e) {
    EXPECT_EQ(e.GetOperation(), "socket");
    EXPECT_EQ(e.GetErrorCode(), WSANOTINITIALISED);
  }
  Socket::StartSockets();
  s.Create();
  s.CloseSocket();
  Socket::ShutdownSockets();
  // There is one start and one shutdown, so a second shutdown has nothing left to clean up and
  // throws.
  EXPECT_THROW(Socket::ShutdownSockets(), Socket::Err);
}

}  // namespace

}  // namespace socket_test
