// What a peer may hold: sessions and other channels it opened and has not
// closed, each kind under a bound of its own, and forwardings granted and not
// cancelled. Beyond the bounds it is refused and the connection goes on.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace peer_bounds_tests {
namespace {

using Events = std::vector<std::string>;

std::string TooManyChannels(std::uint32_t recipient) {
  return Msg({Byte(92), U32(recipient), U32(4), Str("too many open channels"), Str("en")});
}

ChannelOptions OfType(const std::string& type) {
  ChannelOptions options;
  options.type = type;
  return options;
}

TEST(PeerBounds, SessionsTheClientOpens) {
  ChannelSession s;
  s.server.manager.maxPeerChannels = 3;
  const ChannelOptions session = OfType("session");
  std::vector<ChannelSession::Pair> pairs;
  for (int i = 0; i < 3; ++i) pairs.push_back(s.Open(session, session));
  for (const ChannelSession::Pair& pair : pairs) ASSERT_NE(pair.theirs, nullptr);
  EXPECT_EQ(s.server.manager.PeerSessionCount(), 3u);

  // One more is refused before any channel is made for it; the client drops
  // its channel 3.
  const std::size_t mark = s.server.events.size();
  const ChannelSession::Pair refused = s.Start(session, session);
  EXPECT_EQ(refused.theirs, nullptr);
  EXPECT_EQ(s.Sent(s.server), Events{TooManyChannels(3)});
  EXPECT_EQ(s.client.manager.GetChannel(3), nullptr);
  EXPECT_EQ(Events(s.server.events.begin() + mark, s.server.events.end()), Events{"activity"});
  EXPECT_EQ(refused.ourLog->events, (Events{"open failure 4 too many open channels [en]", "deleted"}));

  // The client's CLOSE frees the place at once, before the server has closed
  // or dropped the channel.
  pairs[1].ours->CloseNow();
  s.Pump();
  EXPECT_TRUE(pairs[1].theirs->CloseReceived());
  EXPECT_FALSE(pairs[1].theirs->CloseSent());
  EXPECT_EQ(s.server.manager.PeerSessionCount(), 2u);
  const ChannelSession::Pair again = s.Open(session, session);
  ASSERT_NE(again.theirs, nullptr);
  EXPECT_TRUE(again.ours->IsOpen());
  EXPECT_EQ(s.Start(session, session).theirs, nullptr);

  // The connection still serves the open channels.
  Put(*again.ours, "still here");
  s.Passes(2);
  EXPECT_EQ(again.theirLog->data, "still here");
  EXPECT_EQ(s.server.Failure(), "");
  EXPECT_EQ(s.client.Failure(), "");
}

// A channel of `type` that `opener` opens and `taker` takes as a test
// channel of its own; whether it is open now.
bool OpenFrom(ChannelSession& s, RecordingManager& opener, RecordingManager& taker, const std::string& type) {
  taker.newChannel = [&](const std::string&, CryptoPP::BufferedTransformation&) {
    return new TestChannel(taker, s.NewLog(), OfType(type));
  };
  auto* channel = new TestChannel(opener, s.NewLog(), OfType(type));
  opener.AddChannel(channel);
  opener.SendChannelOpen(*channel);
  const std::uint32_t id = channel->LocalId();
  s.Pump();
  taker.newChannel = nullptr;
  // A refused channel is gone.
  const SSH::Channel* left = opener.GetChannel(id);
  return left && left->IsOpen();
}

// Sessions and the other channels are bounded apart: with one kind at its
// bound, the next of that kind is refused with reason 4 while the other kind
// still opens. A client bounds no sessions.
TEST(PeerBounds, EachKindHasABoundOfItsOwn) {
  const struct {
    const char* name;
    bool serverOpens;
    std::string type;   // opened up to its bound, then once more
    std::string other;  // then opened five times
    std::uint32_t sessions, forwarded;
    std::uint32_t bound;
  } cases[] = {
      {"sessions on a server", false, "session", "direct-tcpip", 3, 10, 3},
      {"forwarded connections on a server", false, "direct-tcpip", "session", 10, 3, 3},
      {"another type counts with them", false, "test", "session", 10, 2, 2},
      {"forwarded connections on a client", true, "forwarded-tcpip", "session", 3, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    Endpoint& opener = c.serverOpens ? s.server : s.client;
    Endpoint& taker = c.serverOpens ? s.client : s.server;
    taker.manager.maxPeerChannels = c.sessions;
    taker.manager.maxForwardedChannels = c.forwarded;
    for (std::uint32_t i = 0; i < c.bound; ++i) ASSERT_TRUE(OpenFrom(s, opener.manager, taker.manager, c.type)) << i;
    s.Sent(taker);
    EXPECT_FALSE(OpenFrom(s, opener.manager, taker.manager, c.type));
    EXPECT_EQ(s.Sent(taker), Events{TooManyChannels(c.bound)});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(OpenFrom(s, opener.manager, taker.manager, c.other)) << i;
    const bool sessions = c.type == "session";
    EXPECT_EQ(taker.manager.PeerSessionCount(), sessions ? c.bound : 5);
    EXPECT_EQ(taker.manager.PeerForwardedCount(), sessions ? 5 : c.bound);
    EXPECT_EQ(taker.Failure(), "");
    EXPECT_EQ(opener.Failure(), "");
  }
}

// A bound of 0 is no bound.
TEST(PeerBounds, UnboundedChannels) {
  ChannelSession s;
  s.server.manager.maxPeerChannels = 0;
  s.server.manager.maxForwardedChannels = 0;
  for (const char* type : {"session", "direct-tcpip"})
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(OpenFrom(s, s.client.manager, s.server.manager, type)) << type << i;
  EXPECT_EQ(s.server.manager.PeerSessionCount(), 12u);
  EXPECT_EQ(s.server.manager.PeerForwardedCount(), 12u);
}

// Each step a request the client sends with want_reply; what the server
// answers and how many forwardings it then counts.
TEST(PeerBounds, RemoteForwards) {
  struct Step {
    const char* request;
    bool granted;  // by the application, when asked
    int reply;
    std::uint32_t count;
  };
  const struct {
    const char* name;
    bool serverSide;
    std::uint32_t bound;
    std::vector<Step> steps;
  } cases[] = {
      {"bound of two",
       true,
       2,
       {{"tcpip-forward", true, 81, 1},
        {"tcpip-forward", false, 82, 1},
        {"tcpip-forward", true, 81, 2},
        {"tcpip-forward", true, 82, 2},  // not asked
        {"cancel-tcpip-forward", false, 82, 2},
        {"other@example.test", true, 81, 2},
        {"cancel-tcpip-forward", true, 81, 1},
        {"tcpip-forward", true, 81, 2},
        {"tcpip-forward", true, 82, 2}}},
      {"no bound",
       true,
       0,
       {{"tcpip-forward", true, 81, 1}, {"tcpip-forward", true, 81, 2}, {"tcpip-forward", true, 81, 3}}},
      {"a cancel with none granted",
       true,
       1,
       {{"cancel-tcpip-forward", true, 81, 0}, {"tcpip-forward", true, 81, 1}, {"tcpip-forward", true, 82, 1}}},
      {"no bound on a client", false, 1, {{"tcpip-forward", true, 81, 0}, {"tcpip-forward", true, 81, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    Endpoint& asker = c.serverSide ? s.client : s.server;
    Endpoint& answerer = c.serverSide ? s.server : s.client;
    answerer.manager.maxRemoteForwards = c.bound;
    bool grant = false;
    answerer.manager.globalRequest = [&](CryptoPP::BufferedTransformation&, CryptoPP::BufferedTransformation&) {
      return grant;
    };
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(step.request) + " " + std::to_string(&step - c.steps.data()));
      grant = step.granted;
      const std::size_t mark = answerer.events.size();
      asker.Write(qtest::Unhex(Msg({Byte(80), Str(step.request), Byte(1), Str("127.0.0.1"), U32(0)})));
      s.Pump();
      EXPECT_EQ(s.Sent(answerer), Events{Msg({Byte(step.reply)})});
      // A request the application would grant fails only by the bound,
      // without asking the application.
      const bool asked = std::find(answerer.events.begin() + static_cast<std::ptrdiff_t>(mark), answerer.events.end(),
                                   "global " + std::string(step.request) + " 1") != answerer.events.end();
      EXPECT_EQ(asked, !(step.granted && step.reply == 82));
      EXPECT_EQ(answerer.manager.RemoteForwardCount(), step.count);
    }
    EXPECT_EQ(answerer.Failure(), "");
  }
}

}  // namespace
}  // namespace peer_bounds_tests
}  // namespace enginetest
