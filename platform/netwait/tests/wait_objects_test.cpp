// WaitObjectContainer: what ends a wait, its labels and its tracer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cryptopp/cryptlib.h>

#include "netwait/wait_objects.h"
#include "platform/ws2/tests/loopback.h"
#include "win/kernel.h"
#include "win/winsock.h"
#include "winplat/sockets.h"

namespace wait_objects_test {

namespace {

using CryptoPP::CallStack;
using CryptoPP::WaitObjectContainer;
using Kind = WaitObjectContainer::Kind;
using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time in whole milliseconds.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The longest a prompt wait may take on a busy machine; a wrong one shows in what
// ended it, or never ends.
const long long kPrompt = 10000;

// Records each trace as the object count followed by the text, so a test can compare the whole
// sequence.
struct Tracer : CryptoPP::WaitObjectsTracer {
  std::vector<std::string> lines;
  void Trace(unsigned int objects, const std::string& text) override {
    lines.push_back(std::to_string(objects) + " " + text);
  }
};

// Each case fills a fresh container and checks four things: what Wait returned, which labelled
// object ended the wait (or that none did), and the shortest and longest time the wait may take.
TEST(WaitObjects, WhatEndsAWait) {
  ws2test::Started started;
  ws2test::Pair pair;
  // The descriptor values that AddReadFd and AddWriteFd take for the two connected sockets.
  const int clientFd = winplat::SocketDescriptor(pair.client);
  const int serverFd = winplat::SocketDescriptor(pair.server);
  // A manual-reset event that starts unset and is never set, so it can never be what ends a wait.
  HANDLE quiet = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const CallStack top("test", nullptr);

  struct Case {
    const char* what;
    std::function<void(WaitObjectContainer&)> fill;
    unsigned long limit;
    bool result;
    const char* label;  // of the object that ended the wait; null: none (time-out)
    long long atLeast;  // milliseconds the wait took at least
  } cases[] = {
      {"a set event",
       [&](WaitObjectContainer& c) {
         HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
         c.AddHandle(quiet, CallStack("quiet event", &top));
         c.AddHandle(e, CallStack("set event", &top));
         CloseHandle(e);  // the container keeps the object
       },
       CryptoPP::INFINITE_TIME, true, "set event", 0},
      {"a readable socket",
       [&](WaitObjectContainer& c) {
         // One byte sent by the client makes the server socket readable. The loop at the end of
         // the cases reads it back.
         EXPECT_EQ(send(pair.client, "x", 1, 0), 1);
         c.AddHandle(quiet, CallStack("quiet event", &top));
         c.AddReadFd(serverFd, CallStack("server read", &top));
       },
       5000, true, "server read", 0},
      {"a writable socket", [&](WaitObjectContainer& c) { c.AddWriteFd(clientFd, CallStack("client write", &top)); },
       5000, true, "client write", 0},
      {"a no-wait label, at once",
       [&](WaitObjectContainer& c) {
         c.AddHandle(quiet, CallStack("quiet event", &top));
         // A numbered label gets ": 3" appended. With two no-wait labels, the first one added is
         // the one reported.
         c.SetNoWait(CallStack("channel no wait", 3, &top));
         c.SetNoWait(CallStack("second no wait", &top));
       },
       CryptoPP::INFINITE_TIME, true, "channel no wait: 3", 0},
      {"the wake-up",
       [&](WaitObjectContainer& c) {
         c.AddHandle(quiet, CallStack("quiet event", &top));
         // With two wake-ups scheduled, the earlier one, at 60 ms, ends the wait whatever order
         // they were added in.
         c.ScheduleEvent(200, CallStack("late wake-up", &top));
         c.ScheduleEvent(60, CallStack("early wake-up", &top));
       },
       CryptoPP::INFINITE_TIME, true, "early wake-up", 55},
      {"a wake-up already due", [&](WaitObjectContainer& c) { c.ScheduleEvent(-5, CallStack("due", &top)); },
       CryptoPP::INFINITE_TIME, true, "due", 0},
      {"the time-out before the wake-up",
       [&](WaitObjectContainer& c) {
         // The 60 ms limit ends the wait long before the 60-second wake-up. Wait returns false and
         // no object is reported ready.
         c.AddHandle(quiet, CallStack("quiet event", &top));
         c.ScheduleEvent(60000, CallStack("wake-up", &top));
       },
       60, false, nullptr, 55},
      {"the time-out of an empty container", [&](WaitObjectContainer&) {}, 30, false, nullptr, 25},
  };
  for (const Case& c : cases) {
    WaitObjectContainer container;
    c.fill(container);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(container.Wait(c.limit), c.result) << c.what;
    const long long took = MillisecondsSince(start);
    EXPECT_GE(took, c.atLeast) << c.what;
    EXPECT_LT(took, kPrompt) << c.what;
    const WaitObjectContainer::Entry* ready = container.LastReady();
    if (c.label) {
      ASSERT_NE(ready, nullptr) << c.what;
      EXPECT_EQ(ready->label, c.label) << c.what;
    } else {
      EXPECT_EQ(ready, nullptr) << c.what;
    }
    // Reads back the byte sent by the readable-socket case, leaving the connection empty.
    if (std::string(c.what) == "a readable socket") {
      char drain[16];
      EXPECT_EQ(recv(pair.server, drain, sizeof drain, 0), 1);
    }
  }
  CloseHandle(quiet);
}

// A successful wait on an auto-reset event resets it, so a second wait on the same event times
// out.
TEST(WaitObjects, AnAutoResetEventIsTakenByTheWait) {
  winplat::testing::FreshMachine machine;
  HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  WaitObjectContainer container;
  container.AddHandle(automatic, CallStack("auto", nullptr));
  EXPECT_TRUE(container.Wait(0));
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(container.Wait(20));
  CloseHandle(automatic);
}

// A wait with no time limit ends when another thread sets the event 50 ms later.
TEST(WaitObjects, AnEventSetByAnotherThreadEndsAWaitWithoutLimit) {
  winplat::testing::FreshMachine machine;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WaitObjectContainer container;
  container.AddHandle(event, CallStack("other thread", nullptr));
  std::thread setter([event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(event);
  });
  EXPECT_TRUE(container.Wait(CryptoPP::INFINITE_TIME));
  setter.join();
  EXPECT_EQ(container.LastReady()->label, "other thread");
  CloseHandle(event);
}

// 300 handles are more than one system wait can take at once. Only event 257 is set, so the
// container must still find and report it.
TEST(WaitObjects, ManyMoreHandlesThanOneSystemWaitTakes) {
  winplat::testing::FreshMachine machine;
  std::vector<HANDLE> events;
  WaitObjectContainer container;
  for (unsigned int i = 0; i < 300; ++i) {
    events.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    container.AddHandle(events.back(), CallStack("event", i, nullptr));
  }
  SetEvent(events[257]);
  EXPECT_TRUE(container.Wait(1000));
  EXPECT_EQ(container.LastReady()->label, "event: 257");
  EXPECT_EQ(WaitObjectContainer::MaxWaitObjects(), 4032u);
  for (HANDLE e : events) CloseHandle(e);
}

// Checks three things. A label chain is joined with newlines, innermost first. Clear drops the
// no-wait label along with every other entry. The tracer sees the no-wait and then the time-out,
// each with an object count of 1.
TEST(WaitObjects, LabelsChainsClearAndTracer) {
  winplat::testing::FreshMachine machine;
  Tracer tracer;
  WaitObjectContainer container(&tracer);
  const CallStack loop("ManagerWithLoop::DoLoop() - socket source", nullptr);
  const CallStack manager("Manager::GetWaitObjects() - attachment", &loop);
  container.SetNoWait(CallStack("Manager::GetWaitObjects() - channel priority", 1, &manager));
  ASSERT_EQ(container.Entries().size(), 1u);
  EXPECT_EQ(container.Entries()[0].kind, Kind::NoWait);
  EXPECT_EQ(container.Entries()[0].chain,
            "Manager::GetWaitObjects() - channel priority: 1\n"
            "Manager::GetWaitObjects() - attachment\n"
            "ManagerWithLoop::DoLoop() - socket source");
  EXPECT_TRUE(container.Wait(CryptoPP::INFINITE_TIME));

  container.Clear();
  EXPECT_TRUE(container.Entries().empty());
  EXPECT_EQ(container.LastReady(), nullptr);
  container.ScheduleEvent(5000, CallStack("far", nullptr));
  EXPECT_FALSE(container.Wait(10));  // the no-wait label went with Clear
  EXPECT_EQ(tracer.lines,
            (std::vector<std::string>{"1 no wait: Manager::GetWaitObjects() - channel priority: 1", "1 time-out"}));
}

// Both an arbitrary value and a null handle are refused at AddHandle with an OS_Error carrying
// code 6. Neither is added, so the container stays empty.
TEST(WaitObjects, AHandleThatCannotBeWaitedOn) {
  winplat::testing::FreshMachine machine;
  WaitObjectContainer container;
  for (HANDLE h : {reinterpret_cast<HANDLE>(0x7FF0), static_cast<HANDLE>(nullptr)}) {
    try {
      container.AddHandle(h, CallStack("closed", nullptr));
      ADD_FAILURE() << "no exception";
    } catch (const CryptoPP::OS_Error& e) {
      EXPECT_EQ(e.GetOperation(), "AddHandle");
      EXPECT_EQ(e.GetErrorCode(), 6);
    }
  }
  EXPECT_TRUE(container.Entries().empty());
}

}  // namespace

namespace {

// An event bound to a connecting socket (WSAEventSelect) ends a wait once the connect
// has ended, although nothing else sets it.
TEST(WaitObjects, AnEventBoundToAConnect) {
  ws2test::Started started;
  USHORT port;
  SOCKET listener = ws2test::Listener(&port);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // Binding the event with WSAEventSelect also makes the socket non-blocking, so the connect below
  // returns before it completes and its result is not checked.
  ASSERT_EQ(WSAEventSelect(s, event, FD_CONNECT), 0);
  const CallStack top("test", nullptr);

  WaitObjectContainer before;
  before.AddHandle(event, CallStack("connect event", &top));
  // Before any connect, the event stays unset and the 50 ms wait times out.
  EXPECT_FALSE(before.Wait(50));  // no connect yet

  sockaddr_in to = ws2test::Loopback(port);
  connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  WaitObjectContainer container;
  container.AddHandle(event, CallStack("connect event", &top));
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(container.Wait(5000));
  EXPECT_LT(MillisecondsSince(start), 4000);
  ASSERT_NE(container.LastReady(), nullptr);
  EXPECT_EQ(container.LastReady()->label, "connect event");
  WSANETWORKEVENTS events;
  // WSAEnumNetworkEvents reports which network events happened and resets the event. FD_CONNECT
  // with error 0 means the connect succeeded.
  EXPECT_EQ(WSAEnumNetworkEvents(s, event, &events), 0);
  EXPECT_EQ(events.lNetworkEvents, FD_CONNECT);
  EXPECT_EQ(events.iErrorCode[FD_CONNECT_BIT], 0);
  closesocket(s);
  closesocket(listener);
  CloseHandle(event);
}

}  // namespace

}  // namespace wait_objects_test
