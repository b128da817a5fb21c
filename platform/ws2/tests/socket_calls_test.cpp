// Socket calls over the loopback interface, and the Winsock code of each failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "loopback.h"
#include "platform/ws2/host_sockets.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/sockets.h"
#include "winplat/testing.h"

namespace socket_calls_test {

namespace {

using ws2test::Loopback;
using ws2test::Pair;
using ws2test::Started;

// Sends the whole string in one call and returns send's result.
int Send(SOCKET s, const std::string& text) { return send(s, text.data(), static_cast<int>(text.size()), 0); }

// Length is the most bytes taken in one recv.
std::string Receive(SOCKET s, int length, int flags = 0) {
  std::string buffer(static_cast<size_t>(length), '\0');
  int n = recv(s, buffer.data(), length, flags);
  // The result is cut to the bytes received; a failure becomes "<error N>" so expected strings can
  // carry the code.
  return n < 0 ? "<error " + std::to_string(WSAGetLastError()) + ">" : buffer.substr(0, static_cast<size_t>(n));
}

TEST(Ws2Startup, CountedAndRequiredFirst) {
  winplat::testing::FreshMachine machine;
  // Before any WSAStartup, socket, closesocket and WSACleanup all fail as not initialised.
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(closesocket(4), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

  struct Case {
    WORD asked;
    int result;
    WORD version;
  } cases[] = {{MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},     {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
               {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},     {MAKEWORD(2, 5), 0, MAKEWORD(2, 2)},
               {MAKEWORD(1, 0), WSAVERNOTSUPPORTED, 0}, {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0}};
  // Counts the startups that succeeded, each of which needs its own cleanup.
  int started = 0;
  for (const Case& c : cases) {
    WSADATA data;
    // 0xCC filler shows any field that is left unwritten.
    std::memset(&data, 0xCC, sizeof data);
    // 2.2 and 1.1 are given as asked, 3.0 and 2.5 get 2.2, and 1.0 and 0.9 are refused.
    EXPECT_EQ(WSAStartup(c.asked, &data), c.result) << std::hex << c.asked;
    // Refused requests add no count and fill nothing to check.
    if (c.result != 0) continue;
    ++started;
    EXPECT_EQ(data.wVersion, c.version);
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    EXPECT_STREQ(data.szSystemStatus, "Running");
  }
  // WSAStartup returns its code directly instead of SOCKET_ERROR.
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
  // One cleanup per successful startup; the next one fails.
  for (int i = 0; i < started; ++i) EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Ws2Sockets, ConnectAcceptAndTransfer) {
  Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  ASSERT_NE(listener, INVALID_SOCKET);
  // The socket value is a multiple of 4, like a kernel handle.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(listener) % 4, 0u);  // a kernel handle value
  // The socket maps to a host descriptor.
  EXPECT_GE(winplat::SocketDescriptor(listener), 0);
  EXPECT_NE(port, 0);

  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  sockaddr_in peer;
  // 0xEE filler shows bytes accept leaves unwritten.
  std::memset(&peer, 0xEE, sizeof peer);
  int length = sizeof peer;
  SOCKET server = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
  ASSERT_NE(server, INVALID_SOCKET);
  // Length becomes the 16 bytes of a sockaddr_in.
  EXPECT_EQ(length, 16);
  EXPECT_EQ(peer.sin_family, AF_INET);
  EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");
  EXPECT_EQ(ntohs(peer.sin_port), ws2test::PortOf(client));
  // sin_zero is written as zeros.
  EXPECT_EQ(std::string(peer.sin_zero, 8), std::string(8, '\0'));

  // TCP_NODELAY as a BOOL and as the one byte some callers pass.
  const BOOL on = TRUE;
  const char oneByte = 1;
  EXPECT_EQ(setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on), 0);
  // A one-byte value is accepted like a full BOOL.
  EXPECT_EQ(setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &oneByte, 1), 0);
  EXPECT_EQ(setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on), 0);

  EXPECT_EQ(Send(client, "hello, server"), 13);
  // MSG_PEEK leaves the bytes queued, so the next receive still gets all 13.
  EXPECT_EQ(Receive(server, 5, MSG_PEEK), "hello");
  EXPECT_EQ(Receive(server, 64), "hello, server");
  EXPECT_EQ(Send(server, "reply"), 5);
  EXPECT_EQ(Receive(client, 64), "reply");
  // A zero-length send returns 0 instead of failing.
  EXPECT_EQ(Send(client, ""), 0);

  // Our end of sending reaches the peer as a 0-byte receive; the other way still works.
  EXPECT_EQ(shutdown(client, SD_SEND), 0);
  // The peer's SD_SEND shows as a 0-byte receive, which Receive turns into an empty string.
  EXPECT_EQ(Receive(server, 64), "");
  EXPECT_EQ(Send(server, "after"), 5);
  EXPECT_EQ(Receive(client, 64), "after");

  int error = -1;
  length = sizeof error;
  // SO_ERROR holds 0 and length is set to 4.
  EXPECT_EQ(getsockopt(server, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(length, 4);

  EXPECT_EQ(closesocket(server), 0);
  // Closing removes the host descriptor mapping, so a second close gives WSAENOTSOCK.
  EXPECT_EQ(winplat::SocketDescriptor(server), -1);
  EXPECT_EQ(closesocket(server), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(Ws2Sockets, NonBlockingModeAndItsInheritance) {
  Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  ULONG on = 1;
  ASSERT_EQ(ioctlsocket(listener, FIONBIO, &on), 0);
  // With nothing pending, a non-blocking accept fails with would-block.
  EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  // A non-blocking connect is under way or done; the listener then has it.
  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
  sockaddr_in to = Loopback(port);
  const int result = connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
  // The short-circuit reads the last error only when connect did not return 0.
  EXPECT_TRUE(result == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
  SOCKET server = INVALID_SOCKET;
  // Polls up to 6000 times 10 ms apart, since the connect may still be under way.
  for (int i = 0; i < 6000 && server == INVALID_SOCKET; ++i) {
    server = accept(listener, nullptr, nullptr);
    if (server == INVALID_SOCKET) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(server, INVALID_SOCKET);
  // The accepted socket is non-blocking like its listener.
  EXPECT_EQ(Receive(server, 16), "<error 10035>");
  ULONG off = 0;
  // Back to blocking, so the next receive waits for the byte.
  EXPECT_EQ(ioctlsocket(server, FIONBIO, &off), 0);
  EXPECT_EQ(Send(client, "x"), 1);
  EXPECT_EQ(Receive(server, 16), "x");
}

// Polls SO_ERROR until the socket reports an error (a non-blocking connect's result).
int PendingError(SOCKET s) {
  // Up to 6000 polls 10 ms apart, about a minute.
  for (int i = 0; i < 6000; ++i) {
    int error = 0;
    int length = sizeof error;
    EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length), 0);
    if (error != 0) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // 0 means no error came within the polling time.
  return 0;
}

TEST(Ws2Sockets, RefusedConnections) {
  Started started;
  // Bound but never listening, so a connect to it is refused.
  const USHORT port = ws2test::ClosedPort();
  sockaddr_in to = Loopback(port);
  SOCKET blocking = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(connect(blocking, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);

  SOCKET nonBlocking = socket(AF_INET, SOCK_STREAM, 0);
  ULONG on = 1;
  // The result is not checked; the connect below shows which mode the socket is in.
  ioctlsocket(nonBlocking, FIONBIO, &on);
  EXPECT_EQ(connect(nonBlocking, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
  const int code = WSAGetLastError();
  // A refusal may be reported at once or only later through SO_ERROR; both are accepted.
  if (code == WSAEWOULDBLOCK) {
    EXPECT_EQ(PendingError(nonBlocking), WSAECONNREFUSED);
  } else {
    EXPECT_EQ(code, WSAECONNREFUSED);
  }
}

// Sends until a send fails; its code (0 if every send went through).
int SendUntilFailure(SOCKET s) {
  // At most 500 chunks of 4096 bytes, about 2 MB, with 2 ms pauses so the peer's reset can arrive
  // between sends.
  const std::string chunk(4096, 'z');
  for (int i = 0; i < 500; ++i) {
    if (Send(s, chunk) == SOCKET_ERROR) return WSAGetLastError();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}

TEST(Ws2Sockets, SendsToAGonePeerFailWithoutASignal) {
  Started started;
  {
    // The peer closes with our bytes unread: the connection is reset.
    Pair pair;
    EXPECT_EQ(Send(pair.client, "unread"), 6);
    // The pause lets the bytes reach the server before it closes, so they are left unread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    closesocket(pair.server);
    EXPECT_EQ(SendUntilFailure(pair.client), WSAECONNRESET);
  }
  {
    // The peer closes in order; sending on breaks the pipe, which is a reset as well.
    Pair pair;
    closesocket(pair.server);
    // An orderly close still leads to the reset code, the same one the errno table gives EPIPE
    // without a shutdown.
    EXPECT_EQ(SendUntilFailure(pair.client), WSAECONNRESET);
  }
  {
    // After our own shutdown of sending, it is that shutdown.
    Pair pair;
    EXPECT_EQ(shutdown(pair.client, SD_SEND), 0);
    // After our own SD_SEND the send fails with WSAESHUTDOWN instead of a reset.
    EXPECT_EQ(Send(pair.client, "late"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
    // SD_BOTH blocks sending just as SD_SEND does.
    EXPECT_EQ(shutdown(pair.server, SD_BOTH), 0);
    EXPECT_EQ(Send(pair.server, "late"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAESHUTDOWN);
  }
}

TEST(Ws2Sockets, ErrorCodesOfBadCalls) {
  Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  SOCKET fresh = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in good = Loopback(port);
  sockaddr_in otherFamily = good;
  otherFamily.sin_family = 23;
  char byte = 1;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // An event handle given where a socket is expected.
  const SOCKET notSocket = reinterpret_cast<SOCKET>(event);
  // Turn each call's result into true when it failed.
  auto failed = [](int result) { return result == SOCKET_ERROR; };
  auto noSocket = [](SOCKET s) { return s == INVALID_SOCKET; };

  struct Case {
    const char* what;
    // Each call returns true when it failed, so one loop checks every kind of result.
    std::function<bool()> call;  // true when the call failed
    int code;
  } cases[] = {
      {"socket of another family", [&] { return noSocket(socket(23, SOCK_STREAM, 0)); }, WSAEAFNOSUPPORT},
      {"datagram socket", [&] { return noSocket(socket(AF_INET, 2, 0)); }, WSAESOCKTNOSUPPORT},
      {"socket of another protocol", [&] { return noSocket(socket(AF_INET, SOCK_STREAM, 17)); }, WSAEPROTONOSUPPORT},
      {"bind to a port in use", [&] { return failed(bind(fresh, reinterpret_cast<sockaddr*>(&good), sizeof good)); },
       WSAEADDRINUSE},
      {"bind with a short address", [&] { return failed(bind(fresh, reinterpret_cast<sockaddr*>(&good), 15)); },
       WSAEFAULT},
      {"connect to another family",
       [&] { return failed(connect(fresh, reinterpret_cast<sockaddr*>(&otherFamily), sizeof good)); }, WSAEAFNOSUPPORT},
      {"connect without an address", [&] { return failed(connect(fresh, nullptr, 16)); }, WSAEFAULT},
      {"accept with a short length",
       [&] {
         // 8 bytes is shorter than a sockaddr_in, so accept fails at once instead of waiting on
         // the blocking listener.
         int length = 8;
         return noSocket(accept(listener, reinterpret_cast<sockaddr*>(&good), &length));
       },
       WSAEFAULT},
      {"receive unconnected", [&] { return failed(recv(fresh, &byte, 1, 0)); }, WSAENOTCONN},
      {"send unconnected", [&] { return failed(send(fresh, &byte, 1, 0)); }, WSAENOTCONN},
      {"receive out of band", [&] { return failed(recv(fresh, &byte, 1, 1)); }, WSAEOPNOTSUPP},
      {"receive a negative length", [&] { return failed(recv(fresh, &byte, -1, 0)); }, WSAEFAULT},
      {"shut down unconnected", [&] { return failed(shutdown(fresh, SD_BOTH)); }, WSAENOTCONN},
      {"shut down how 3", [&] { return failed(shutdown(fresh, 3)); }, WSAEINVAL},
      {"unknown option", [&] { return failed(setsockopt(fresh, SOL_SOCKET, 0x0080, &byte, 1)); }, WSAENOPROTOOPT},
      {"option without a value", [&] { return failed(setsockopt(fresh, IPPROTO_TCP, TCP_NODELAY, nullptr, 4)); },
       WSAEFAULT},
      {"error option too short",
       [&] {
         // 2 bytes is too short for SO_ERROR's int.
         int value = 0, length = 2;
         return failed(getsockopt(fresh, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &length));
       },
       WSAEFAULT},
      {"unknown ioctl",
       [&] {
         ULONG v = 0;
         return failed(ioctlsocket(fresh, 0x4004667F, &v));
       },
       WSAEINVAL},
      {"listen on an event", [&] { return failed(listen(notSocket, 1)); }, WSAENOTSOCK},
      {"send on a value never opened", [&] { return failed(send(0x7FF0, &byte, 1, 0)); }, WSAENOTSOCK},
  };
  for (const Case& c : cases) {
    // Cleared first so a code left by an earlier call cannot match.
    SetLastError(0);
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(WSAGetLastError(), c.code) << c.what;
    // Every code the layer gives has a text.
    EXPECT_NE(winplat::testing::SystemText(static_cast<DWORD>(c.code)), "") << c.code;
  }
  CloseHandle(event);
}

// EAGAIN, EWOULDBLOCK and EINPROGRESS share 10035, and EPIPE gives 10054 or, after a send
// shutdown, 10058.
TEST(Ws2Sockets, ErrnoTable) {
  struct Case {
    int error;
    bool sendShutDown;
    int code;
  } cases[] = {
      {EAGAIN, false, 10035},       {EWOULDBLOCK, false, 10035},  {EINPROGRESS, false, 10035},
      {ECONNRESET, false, 10054},   {EPIPE, false, 10054},        {EPIPE, true, 10058},
      {ECONNREFUSED, false, 10061}, {ETIMEDOUT, false, 10060},    {EADDRINUSE, false, 10048},
      {ENOTCONN, false, 10057},     {EINVAL, false, 10022},       {ENOBUFS, false, 10055},
      {ECONNABORTED, false, 10053}, {EHOSTUNREACH, false, 10065}, {EALREADY, false, 10037},
  };
  for (const Case& c : cases) {
    // Each code must also have a system text.
    EXPECT_EQ(winplat::ws2::WsaCodeOfErrno(c.error, c.sendShutDown), c.code) << c.error;
    EXPECT_NE(winplat::testing::SystemText(static_cast<DWORD>(c.code)), "") << c.code;
  }
}

}  // namespace

}  // namespace socket_calls_test
