// What the manager refuses of the connection layer, and channel requests.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace connection_dispatch_tests {
namespace {

using Events = std::vector<std::string>;

// Each case feeds a packet made of the message number and one zero word to a server manager whose
// connection service has not started. The expected text is chosen by kind, so 81 and 82 share one
// text, and 91, 94 and 100 share another.
TEST(ConnectionDispatch, ServiceNotStarted) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {80, "unexpected global request: service not started"},
      {81, "unexpected global request response: service not started"},
      {82, "unexpected global request response: service not started"},
      {90, "unexpected channel open request: service not started"},
      {91, "unexpected channel packet: service not started"},
      {94, "unexpected channel packet: service not started"},
      {100, "unexpected channel packet: service not started"},
  };
  for (const auto& c : cases) {
    // A fresh endpoint per case is needed because each refusal disconnects the endpoint.
    Endpoint server(SSH::kSideServer);
    EXPECT_EQ(Disconnect([&] { Put(server.manager, Byte(c.number) + U32(0), true); }), std::string("2: ") + c.text)
        << c.number;
  }
}

TEST(ConnectionDispatch, BeforeAuthentication) {
  // On a connected session that has not yet authenticated, the same kinds of message are refused
  // on the authentication state instead.
  for (int number : {80, 81, 90, 94}) {
    Session s;
    s.Connect();
    s.client.Write(Byte(number) + U32(0) + U32(0));
    s.Pump();
    EXPECT_EQ(s.server.Failure(), "2: received packet inappropriate for current authentication state") << number;
  }
}

// A message to a channel in a state that does not take it.
TEST(ConnectionDispatch, ChannelStates) {
  // NONE opens no channel. EOF_RECEIVED and CLOSE_RECEIVED first open the channel and then have
  // the client send that message on channel 0.
  enum Setup { NONE, PENDING, OPEN, EOF_RECEIVED, CLOSE_RECEIVED };
  const std::string data = Str("data");
  const struct {
    Setup setup;
    std::string message;  // after the number and the recipient 0
    int number;
    const char* failure;  // "" accepted
  } cases[] = {
      {NONE, data, 94, "unrecognized channel number in SSH_MSG_CHANNEL_DATA"},
      {NONE, "", 97, "unrecognized channel number in SSH_MSG_CHANNEL_CLOSE"},
      {OPEN, U32(0) + U32(0) + U32(0), 91, "unexpected channel open confirmation message"},
      {OPEN, U32(1), 92, "unexpected channel open failure message"},
      {PENDING, U32(100), 93, "unexpected channel window adjust message"},
      {PENDING, data, 94, "unexpected channel data message"},
      {PENDING, "", 96, "unexpected channel eof message"},
      {PENDING, Str("exec") + Byte(1), 98, "unexpected channel request"},
      {CLOSE_RECEIVED, data, 94, "unexpected channel data message"},
      {CLOSE_RECEIVED, U32(1) + data, 95, "unexpected channel extended data message"},
      {CLOSE_RECEIVED, "", 96, "unexpected channel eof message"},
      {CLOSE_RECEIVED, "", 97, "unexpected channel close message"},
      {CLOSE_RECEIVED, Str("exec") + Byte(0), 98, "unexpected channel request"},
      {CLOSE_RECEIVED, "", 99, "unexpected channel request success/failure message"},
      {CLOSE_RECEIVED, "", 100, "unexpected channel request success/failure message"},
      {CLOSE_RECEIVED, U32(100), 93, ""},
      {EOF_RECEIVED, "", 96, "unexpected channel eof message"},
      {EOF_RECEIVED, data, 94, ""},
      {EOF_RECEIVED, "", 97, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " in state " + std::to_string(c.setup));
    ChannelSession s;
    if (c.setup != NONE) {
      ChannelOptions theirs;
      // Only the PENDING setup passes these options for the peer's side, and the table treats that
      // channel as not yet open.
      theirs.polls = 1000;
      s.Open({}, c.setup == PENDING ? theirs : ChannelOptions{});
    }
    if (c.setup == EOF_RECEIVED) s.FromClient(Msg({Byte(96), U32(0)}));
    if (c.setup == CLOSE_RECEIVED) s.FromClient(Msg({Byte(97), U32(0)}));
    // The setup must not have failed by itself, so that any failure afterwards belongs to the
    // message under test.
    ASSERT_EQ(s.server.Failure(), "");
    s.FromClient(Msg({Byte(c.number), U32(0), c.message}));
    // An empty failure text means the message was accepted, for example a window adjust (93) after
    // CLOSE, or data and CLOSE after EOF.
    EXPECT_EQ(s.server.Failure(), *c.failure ? std::string("2: ") + c.failure : "");
  }
}

// Data after the peer's EOF goes to its hook; with want_reply a request is
// answered unless our CLOSE is out.
TEST(ConnectionDispatch, DataAfterEofAndRequests) {
  ChannelSession s;
  const ChannelSession::Pair pair = s.Open();
  // Once the peer has sent EOF, data (94) and extended data (95) reach the "data after eof" hook.
  // Nothing is added to the ordinary data log.
  s.FromClient(Msg({Byte(96), U32(0)}));
  s.FromClient(Msg({Byte(94), U32(0), Str("late")}));
  s.FromClient(Msg({Byte(95), U32(0), U32(1), Str("later")}));
  EXPECT_EQ(pair.theirLog->Take(), (Events{"eof", "data after eof 8 0 0", "data after eof 9 1 1"}));
  EXPECT_EQ(pair.theirLog->data, "");

  // A request with want_reply 1 is answered with 99 while requestAnswer is true, and with 100 once
  // it is false. Both replies carry the requestReply bytes.
  pair.theirs->requestReply = "ok bytes";
  s.FromClient(Msg({Byte(98), U32(0), Str("exec"), Byte(1), Str("ls")}));
  pair.theirs->requestAnswer = false;
  s.FromClient(Msg({Byte(98), U32(0), Str("signal"), Byte(1)}));
  // With want_reply 0, the env request reaches the hook but is never answered. That is why only
  // two messages are sent.
  s.FromClient(Msg({Byte(98), U32(0), Str("env"), Byte(0), Str("A")}));
  EXPECT_EQ(s.Sent(s.server), (Events{Msg({Byte(99), U32(0), "ok bytes"}), Msg({Byte(100), U32(0), "ok bytes"})}));
  // Replies to our own requests.
  s.FromClient(Msg({Byte(99), U32(0)}));
  s.FromClient(Msg({Byte(100), U32(0)}));
  // The client's own 99 and 100 are logged after the three requests, as request results 1 and 0,
  // in the order they arrived.
  EXPECT_EQ(pair.theirLog->Take(), (Events{"request exec 1 " + Str("ls"), "request signal 1 ",
                                           "request env 0 " + Str("A"), "request result 1", "request result 0"}));

  pair.theirs->CloseNow();
  // This drains our CLOSE from the outgoing queue, so the check below sees only what the next
  // request causes.
  s.Sent(s.server);
  s.FromClient(Msg({Byte(98), U32(0), Str("exec"), Byte(1)}));
  EXPECT_EQ(pair.theirLog->Take(), Events{"request exec 1 "});
  // With our CLOSE already out, the request still reaches the hook, but no reply is sent and
  // neither side fails.
  EXPECT_TRUE(s.Sent(s.server).empty());
  EXPECT_EQ(s.server.Failure() + s.client.Failure(), "");
}

}  // namespace
}  // namespace connection_dispatch_tests
}  // namespace enginetest
