// What a peer may hold on a server: channels it opened and has not closed,
// forwardings granted and not cancelled. Beyond the bounds it is refused and
// the connection goes on.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace peer_bounds_tests {
namespace {

using Events = std::vector<std::string>;

std::string TooManyChannels(std::uint32_t recipient) {
  return Msg({Byte(92), U32(recipient), U32(4), Str("too many open channels"), Str("en")});
}

TEST(PeerBounds, ChannelsTheClientOpens) {
  ChannelSession s;
  s.server.manager.maxPeerChannels = 3;
  std::vector<ChannelSession::Pair> pairs;
  for (int i = 0; i < 3; ++i) pairs.push_back(s.Open());
  for (const ChannelSession::Pair& pair : pairs) ASSERT_NE(pair.theirs, nullptr);
  EXPECT_EQ(s.server.manager.PeerChannelCount(), 3u);

  // One more is refused before any channel is made for it; the client drops
  // its channel 3.
  const std::size_t mark = s.server.events.size();
  const ChannelSession::Pair refused = s.Start();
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
  EXPECT_EQ(s.server.manager.PeerChannelCount(), 2u);
  const ChannelSession::Pair again = s.Open();
  ASSERT_NE(again.theirs, nullptr);
  EXPECT_TRUE(again.ours->IsOpen());
  EXPECT_EQ(s.Start().theirs, nullptr);

  // The connection still serves the open channels.
  Put(*again.ours, "still here");
  s.Passes(2);
  EXPECT_EQ(again.theirLog->data, "still here");
  EXPECT_EQ(s.server.Failure(), "");
  EXPECT_EQ(s.client.Failure(), "");
}

TEST(PeerBounds, UnboundedChannels) {
  const struct {
    const char* name;
    bool serverOpens;
    std::uint32_t bound;
  } cases[] = {
      {"no bound on the server", false, 0},
      {"the client takes what the server opens", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    RecordingManager& opener = c.serverOpens ? s.server.manager : s.client.manager;
    RecordingManager& taker = c.serverOpens ? s.client.manager : s.server.manager;
    taker.maxPeerChannels = c.bound;
    std::vector<TestChannel*> opened;
    taker.newChannel = [&](const std::string&, CryptoPP::BufferedTransformation&) {
      return new TestChannel(taker, s.NewLog());
    };
    for (int i = 0; i < 12; ++i) {
      opened.push_back(new TestChannel(opener, s.NewLog()));
      opener.AddChannel(opened.back());
      opener.SendChannelOpen(*opened.back());
      s.Pump();
    }
    for (const TestChannel* channel : opened) EXPECT_TRUE(channel->IsOpen());
  }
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
