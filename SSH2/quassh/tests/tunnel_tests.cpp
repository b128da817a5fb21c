// Port-forwarding tunnels between an engine client and server joined in memory, with
// real TCP connections at both ends.
#include "SSH2/quassh/net/listening_socket.h"
#include "SSH2/quassh/tunnels/tunneling_initiator.h"
#include "SSH2/quassh/tunnels/tunneling_responder.h"
#include "channel_session.h"
#include "connect_support.h"
#include "platform/ws2/tests/loopback.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tunnel_tests {

namespace {

using connecttest::Address;
using enginetest::Byte;
using enginetest::ChannelSession;
using enginetest::Msg;
using enginetest::Str;
using enginetest::U32;
using SSH::ConnectingSocket;
using SSH::SocketAddress;
using SSH::TunnelingInitiator;
using SSH::TunnelingResponder;

// A responder whose target selection answers false `falseAnswers` times, and which
// records its hooks.
class TestResponder : public TunnelingResponder {
 public:
  TestResponder(SSH::Manager& manager, std::vector<std::string>& events, int falseAnswers)
      : TunnelingResponder(manager, "direct-tcpip", true, 65536, 32768, 32768, 1),
        m_events(events),
        m_falseAnswers(falseAnswers) {}

  bool BeginTargetSelection(SSH::Manager&) override {
    m_events.push_back("begin " + Target().ToText() + ":" + std::to_string(Target().m_port) + " from " +
                       Originator().ToText() + ":" + std::to_string(Originator().m_port));
    return Answer();
  }
  bool ContinueTargetSelection(SSH::Manager&) override {
    m_events.push_back(std::string("continue, started ") + (m_socket.IsStarted() ? "yes" : "no"));
    return Answer();
  }
  unsigned int GetTargetMaxWaitObjectCount() const override { return 1; }
  void GetTargetWaitObjects(CryptoPP::WaitObjectContainer& container, const CryptoPP::CallStack& callStack) override {
    container.SetNoWait(CryptoPP::CallStack("selection", &callStack));
  }
  void OnTargetConnected(SSH::Manager&) override { m_events.push_back("connected"); }
  void OnTargetConnectFailed(SSH::Manager&, ConnectingSocket& socket) override {
    m_events.push_back("connect failed " + std::to_string(socket.GetErrorCode()));
  }

 private:
  bool Answer() {
    if (m_falseAnswers == 0) return true;
    --m_falseAnswers;
    return false;
  }
  std::vector<std::string>& m_events;
  int m_falseAnswers;
};

struct Tunnel {
  std::vector<std::string> events;  // outlives the session, whose manager deletes the channels
  ChannelSession session;
  TestResponder* responder = nullptr;

  explicit Tunnel(int falseAnswers = 0) {
    session.server.manager.newChannel = [this, falseAnswers](const std::string& type,
                                                             CryptoPP::BufferedTransformation&) -> SSH::Channel* {
      if (type != "direct-tcpip") return nullptr;
      responder = new TestResponder(session.server.manager, events, falseAnswers);
      return responder;
    };
  }

  TunnelingInitiator* Open(SOCKET accepted, const SocketAddress& originator, const SocketAddress& target) {
    auto* initiator = new TunnelingInitiator(session.client.manager, "direct-tcpip", true, 65536, 32768, 32768, 1);
    initiator->SetFromSocket(accepted, originator, target);
    session.client.manager.AddChannel(initiator);
    session.client.manager.SendChannelOpen(*initiator);
    session.Pump();
    return initiator;
  }

  // Passes of both managers until done() holds; false after `seconds` (long enough
  // for a busy machine).
  bool PassUntil(const std::function<bool()>& done, double seconds = 180) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
      session.Pass();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

// What arrived on a non-blocking socket; `ended` once the peer closed its side.
std::string ReceiveSome(SOCKET s, bool* ended) {
  char buffer[4096];
  const int n = recv(s, buffer, sizeof buffer, 0);
  if (n == 0) *ended = true;
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

TEST(Tunnels, TheInitiatorsOpenRequest) {
  ws2test::Started started;
  ws2test::Pair pair;
  {
    Tunnel t;
    t.Open(pair.server, Address("127.0.0.1", 5000), Address("localhost", 80));
    const std::vector<std::string> sent = t.session.Sent(t.session.client);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], Msg({Byte(90), Str("direct-tcpip"), U32(0), U32(65536), U32(32768), Str("localhost"), U32(80),
                            Str("127.0.0.1"), U32(5000)}));
  }
  // The session took the initiator with it, and the initiator its socket.
  ULONG on = 1;
  ioctlsocket(pair.client, FIONBIO, &on);
  char byte;
  EXPECT_EQ(recv(pair.client, &byte, 1, 0), 0);
  closesocket(pair.client);
}

TEST(Tunnels, TargetSelectionThenTheConnect) {
  ws2test::Started started;
  connecttest::ScriptServer greeter("greeting_server.py", {});
  Tunnel t(2);
  ws2test::Pair pair;
  t.Open(pair.server, Address("127.0.0.1", 5000), Address("127.0.0.1", greeter.Port()));
  ASSERT_NE(t.responder, nullptr);
  EXPECT_EQ(t.events,
            (std::vector<std::string>{"begin 127.0.0.1:" + std::to_string(greeter.Port()) + " from 127.0.0.1:5000"}));
  // While the selection runs, its wait objects stand for the channel's.
  CryptoPP::WaitObjectContainer container;
  t.responder->GetChannelWaitObjects(container, false, CryptoPP::CallStack("test", nullptr));
  ASSERT_EQ(container.Entries().size(), 1u);
  EXPECT_EQ(container.Entries()[0].label, "selection");
  EXPECT_NE(container.Entries()[0].chain.find("TunnelingResponder::GetWaitObjects() - target processing"),
            std::string::npos);

  t.session.Pass();
  t.session.Pass();
  // The connect starts in the call that settles the target.
  ASSERT_GE(t.events.size(), 3u);
  EXPECT_EQ(t.events[1], "continue, started no");
  EXPECT_EQ(t.events[2], "continue, started no");
  EXPECT_TRUE(t.responder->GetConnectingSocket().IsStarted());
  ASSERT_TRUE(t.PassUntil([&] { return t.responder->IsOpen(); }));
  EXPECT_EQ(t.events.back(), "connected");
  container.Clear();
  t.responder->GetChannelWaitObjects(container, false, CryptoPP::CallStack("test", nullptr));
  ASSERT_FALSE(container.Entries().empty());
  EXPECT_NE(container.Entries()[0].chain.find("TunnelingResponder::GetWaitObjects() - ConnectingSocket"),
            std::string::npos);
  closesocket(pair.client);
}

// A target that refuses, and one whose name would change a proxy's request (it
// reaches no lookup and no connect): the open fails with reason 2 and the
// connecting socket's error text.
TEST(Tunnels, AFailedConnectFailsTheOpenWithReasonTwo) {
  ws2test::Started started;
  const std::string refused =
      "failed: Windows error 10061: No connection could be made because the target machine "
      "actively refused it.";
  struct Case {
    SocketAddress target;
    std::string event;
    std::vector<std::string> descriptions;  // any of them
  } cases[] = {
      // The refusal comes with the connect event, or on this host from connect itself.
      {Address("127.0.0.1", ws2test::ClosedPort()),
       "connect failed 10061",
       {"Connect() " + refused, "connect " + refused}},
      {Address("localhost\r\nX-Injected: 1", 22), "connect failed 2147942487", {"StartConnect() - invalid DNS name"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.event);
    Tunnel t;
    ws2test::Pair pair;
    t.Open(pair.server, Address("127.0.0.1", 5000), k.target);
    ASSERT_TRUE(t.PassUntil([&] { return t.events.size() >= 2; }));
    EXPECT_EQ(t.events[1], k.event);
    const std::vector<std::string> sent = t.session.Sent(t.session.server);
    ASSERT_FALSE(sent.empty());
    std::vector<std::string> expected;
    for (const std::string& d : k.descriptions) expected.push_back(Msg({Byte(92), U32(0), U32(2), Str(d), Str("en")}));
    EXPECT_NE(std::find(expected.begin(), expected.end(), sent.back()), expected.end()) << sent.back();
    EXPECT_EQ(t.session.client.manager.AnyChannel(), false);
    closesocket(pair.client);
  }
}

TEST(Tunnels, DataBothWaysThenEofFromTheTcpClient) {
  ws2test::Started started;
  connecttest::ScriptServer echo("greeting_server.py", {});
  Tunnel t;
  ws2test::Pair pair;
  t.Open(pair.server, Address("127.0.0.1", 5000), Address("127.0.0.1", echo.Port()));
  ULONG on = 1;
  ioctlsocket(pair.client, FIONBIO, &on);
  ASSERT_EQ(send(pair.client, "0123456789", 10, 0), 10);
  ASSERT_EQ(shutdown(pair.client, SD_SEND), 0);
  std::string received;
  bool ended = false;
  ASSERT_TRUE(t.PassUntil([&] {
    received += ReceiveSome(pair.client, &ended);
    return ended;
  }));
  // The echo server greets, returns the 10 bytes and closes once it has seen EOF.
  EXPECT_EQ(received, std::string(connecttest::kGreeting) + "0123456789");
  // Both channels close themselves and leave the tables.
  EXPECT_TRUE(
      t.PassUntil([&] { return !t.session.client.manager.AnyChannel() && !t.session.server.manager.AnyChannel(); }));
  closesocket(pair.client);
}

}  // namespace

namespace {

// A megabyte each way through the tunnel and the echo server, byte for byte.
TEST(Tunnels, AMegabyteEachWay) {
  ws2test::Started started;
  connecttest::ScriptServer echo("greeting_server.py", {});
  Tunnel t;
  ws2test::Pair pair;
  t.Open(pair.server, Address("127.0.0.1", 5000), Address("127.0.0.1", echo.Port()));
  ULONG on = 1;
  ioctlsocket(pair.client, FIONBIO, &on);
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  size_t sent = 0;
  std::string received;
  bool ended = false;
  const std::string expected = connecttest::kGreeting + data;
  ASSERT_TRUE(t.PassUntil(
      [&] {
        if (sent < data.size()) {
          const int n =
              send(pair.client, data.data() + sent, static_cast<int>(std::min<size_t>(data.size() - sent, 65536)), 0);
          if (n > 0) sent += static_cast<size_t>(n);
          if (sent == data.size()) shutdown(pair.client, SD_SEND);
        }
        received += ReceiveSome(pair.client, &ended);
        return ended;
      },
      60));
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
  closesocket(pair.client);
}

// A TCP client that resets its connection: the tunnel closes the socket and the
// channel, with EOF and CLOSE, on both sides.
TEST(Tunnels, AResetConnectionClosesTheChannel) {
  ws2test::Started started;
  connecttest::ScriptServer echo("greeting_server.py", {});
  Tunnel t;
  SSH::ListeningSocket listener;
  SocketAddress local;
  listener.Listen(local.SetFromText("127.0.0.1", 0));
  const int port = listener.LocalAddress().m_port;
  qtest::TempDir dir("reset");
  // The client resets once it has the target's greeting (nothing more comes its way)
  // and the test has seen the channel open (the file `go` appears).
  const std::string go = dir.File("go");
  qtest::Process client({"/usr/bin/python3", "-c",
                         "import os, socket, struct, sys, time\n"
                         "s = socket.create_connection(('127.0.0.1', " +
                             std::to_string(port) +
                             "), timeout=180)\n"
                             "got = b''\n"
                             "while not got.endswith(b'\\n'):\n"
                             "    chunk = s.recv(1)\n"
                             "    if not chunk:\n"
                             "        break\n"
                             "    got += chunk\n"
                             "end = time.monotonic() + 180\n"
                             "while not os.path.exists(sys.argv[1]) and time.monotonic() < end:\n"
                             "    time.sleep(0.01)\n"
                             "s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\n"
                             "s.close()\n",
                         go},
                        "/dev/null", dir.File("out"), dir.File("err"));
  CryptoPP::WaitObjectContainer container;
  listener.GetWaitObjects(container, CryptoPP::CallStack("test", nullptr));
  ASSERT_TRUE(container.Wait(10000));
  // Records the socket error it is handed.
  struct RecordingInitiator : TunnelingInitiator {
    std::vector<std::string>& events;
    RecordingInitiator(SSH::Manager& m, std::vector<std::string>& e)
        : TunnelingInitiator(m, "direct-tcpip", true, 65536, 32768, 32768, 1), events(e) {}
    void HandleException(const std::exception* error) override {
      events.push_back(std::string("initiator: ") + (error ? error->what() : "?"));
      TunnelingInitiator::HandleException(error);
    }
  };
  auto* initiator = new RecordingInitiator(t.session.client.manager, t.events);
  initiator->SetFromListener(listener, Address("127.0.0.1", echo.Port()));
  EXPECT_EQ(initiator->Originator().ToText(), "127.0.0.1");
  t.session.client.manager.AddChannel(initiator);
  t.session.client.manager.SendChannelOpen(*initiator);
  t.session.Pump();
  ASSERT_TRUE(t.PassUntil([&] { return t.responder && t.responder->IsOpen(); }));
  t.session.Sent(t.session.client);
  qtest::WriteFile(go, "");
  EXPECT_TRUE(
      t.PassUntil([&] { return !t.session.client.manager.AnyChannel() && !t.session.server.manager.AnyChannel(); }));
  EXPECT_NE(
      std::find(t.events.begin(), t.events.end(), "initiator: Socket: recv failed with Windows Sockets error 10054"),
      t.events.end());
  // The client's side sent EOF, then CLOSE.
  std::vector<std::string> kinds;
  for (const std::string& m : t.session.Sent(t.session.client))
    if (m.size() >= 2) kinds.push_back(m.substr(0, 2));
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "60"), kinds.end());
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "61"), kinds.end());
}

}  // namespace

}  // namespace tunnel_tests
