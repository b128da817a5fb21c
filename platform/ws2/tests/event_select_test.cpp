// WSAEventSelect and WSAEnumNetworkEvents: the end of a connect sets the event.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "loopback.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/clock.h"

namespace event_select_test {

namespace {

using ws2test::Started;

// Starts a connect on a socket bound to a new event; the connect's own result.
struct Connecting {
  // Manual-reset and created unsignalled, so a set event stays set until WSAEnumNetworkEvents
  // resets it; the zero-timeout waits depend on this.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  int result = 0;
  int error = 0;

  explicit Connecting(USHORT port) {
    // Registered before the connect starts, so the completion of the connect is recorded against
    // this event.
    EXPECT_EQ(WSAEventSelect(s, event, FD_CONNECT), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // nothing before the connect
    sockaddr_in to = ws2test::Loopback(port);
    result = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // The error is read only on failure, so it stays 0 when the connect finished at once.
    error = result == 0 ? 0 : WSAGetLastError();
  }
  ~Connecting() {
    closesocket(s);
    CloseHandle(event);
  }
  // FD_CONNECT's code once recorded, or -1 when no event came.
  int Outcome() {
    WSANETWORKEVENTS events;
    // Reports and clears the recorded events and resets the event, which the next line checks.
    EXPECT_EQ(WSAEnumNetworkEvents(s, event, &events), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // reset
    // Any other mask, including an empty one, counts as no event.
    if (events.lNetworkEvents != FD_CONNECT) return -1;
    return events.iErrorCode[FD_CONNECT_BIT];
  }
};

TEST(Ws2EventSelect, ConnectEndsSetTheEvent) {
  Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  {
    Connecting c(port);
    // A connect that finished at once and one still pending are both accepted; the code is printed
    // on failure.
    EXPECT_TRUE(c.result == 0 || c.error == WSAEWOULDBLOCK) << c.error;
    ASSERT_EQ(WaitForSingleObject(c.event, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(c.Outcome(), 0);
    // The first Outcome consumed the record, so a second one finds no event.
    EXPECT_EQ(c.Outcome(), -1);  // recorded once
    // The short wait shows that nothing set the event again after the reset.
    EXPECT_EQ(WaitForSingleObject(c.event, 50), WAIT_TIMEOUT);
  }
  // Closed after the block, so the connecting socket's destructor has already run.
  closesocket(listener);

  // A refusal comes from the event or, on this host, from connect itself.
  Connecting refused(ws2test::ClosedPort());
  // A refusal reported by connect itself ends the test; the event path is checked only when the
  // connect was left pending.
  if (refused.result == SOCKET_ERROR && refused.error == WSAECONNREFUSED) return;
  EXPECT_EQ(refused.error, WSAEWOULDBLOCK);
  ASSERT_EQ(WaitForSingleObject(refused.event, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(refused.Outcome(), WSAECONNREFUSED);
}

TEST(Ws2EventSelect, ZeroWaitsOnAVirtualClockSeeTheConnect) {
  Started started;
  // The zero-timeout polls below must still see the event set after the machine's clock is moved.
  winplat::Clock().SetUnix(1000000000);
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  Connecting c(port);
  bool signalled = false;
  // Up to 6000 polls 10 ms apart, about the 60000 ms the first test waits.
  for (int i = 0; i < 6000 && !signalled; ++i) {
    signalled = WaitForSingleObject(c.event, 0) == WAIT_OBJECT_0;
    if (!signalled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(signalled);
  EXPECT_EQ(c.Outcome(), 0);
  closesocket(listener);
}

TEST(Ws2EventSelect, RefusedArguments) {
  Started started;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  struct Case {
    HANDLE event;
    LONG events;
    int error;
  } cases[] = {
      {event, FD_READ, WSAEINVAL},
      {event, FD_CONNECT | FD_CLOSE, WSAEINVAL},
      {nullptr, FD_CONNECT, WSAEINVAL},
      {reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(s)), FD_CONNECT, WSAEINVAL},
      {event, 0, 0},
      {nullptr, 0, 0},
  };
  // A case with a code expects SOCKET_ERROR and that last error; an empty mask, with an event or a
  // null one, expects 0.
  for (const Case& c : cases) {
    int result = WSAEventSelect(s, c.event, c.events);
    EXPECT_EQ(result, c.error ? SOCKET_ERROR : 0) << c.events;
    if (c.error) {
      EXPECT_EQ(WSAGetLastError(), c.error) << c.events;
    }
  }
  // s + 400 names no socket.
  EXPECT_EQ(WSAEventSelect(s + 400, event, FD_CONNECT), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  // A null result buffer is refused with WSAEFAULT.
  EXPECT_EQ(WSAEnumNetworkEvents(s, event, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(s);
  CloseHandle(event);
}

}  // namespace

}  // namespace event_select_test
