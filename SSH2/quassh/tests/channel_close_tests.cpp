// EOF and CLOSE (RFC 4254, 5.3): after the queued data, the auto-close,
// and when a channel leaves the table.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace channel_close_tests {
namespace {

using Events = std::vector<std::string>;

// The message numbers of the payloads, in hex.
std::string Numbers(const std::vector<std::string>& payloads) {
  std::string numbers;
  for (const std::string& p : payloads) numbers += (numbers.empty() ? "" : " ") + p.substr(0, 2);
  return numbers;
}

TEST(ChannelClose, EofAndCloseFollowTheData) {
  ChannelSession s;
  ChannelOptions ours;
  ours.window = 100000;
  const ChannelSession::Pair pair = s.Open(ours);
  Put(*pair.theirs, std::string(70000, 'd'));
  pair.theirs->MessageSeriesEnd();
  // A packet of 32,768 bytes a pass; EOF and CLOSE with the last data.
  std::string numbers;
  for (int pass = 0; pass < 4; ++pass) {
    s.Pass();
    numbers += "[" + Numbers(s.Sent(s.server)) + "]";
  }
  EXPECT_EQ(numbers, "[5E][5E][5E 60 61][]");
  EXPECT_EQ(pair.ourLog->data, std::string(70000, 'd'));
  EXPECT_EQ(pair.ourLog->events, (Events{"eof", "close", "deleted"}));
  // The peer answered the CLOSE with its own at once and is gone; ours
  // goes on the next pass.
  EXPECT_FALSE(s.client.manager.AnyChannel());
  EXPECT_EQ(s.server.manager.GetChannel(0), pair.theirs);
  s.Pass();
  EXPECT_FALSE(s.server.manager.AnyChannel());
  EXPECT_EQ(pair.theirLog->events, (Events{"eof", "close", "deleted"}));
}

TEST(ChannelClose, AutoCloseOnceEofWentBothWays) {
  struct Case {
    const char* name;
    bool peerEof;
    bool failed;
    std::string numbers;  // what the server sent
  } cases[] = {
      {"EOF both ways", true, false, "60 61"},
      {"our EOF only", false, false, "60"},
      {"our EOF, the sink failed", false, true, "60 61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    ChannelOptions theirs;
    theirs.autoClose = true;
    const ChannelSession::Pair pair = s.Open({}, theirs);
    if (c.failed) {
      pair.theirs->sink.mode = SinkMode::THROW;
      s.FromClient(Msg({Byte(94), U32(0), Str("x")}));
    }
    pair.theirs->MessageEnd();
    if (c.peerEof) pair.ours->MessageEnd();
    std::vector<std::string> sent;
    for (int pass = 0; pass < 3; ++pass) {
      s.Pass();
      for (const std::string& p : s.Sent(s.server)) sent.push_back(p);
    }
    EXPECT_EQ(Numbers(sent), c.numbers);
  }
}

TEST(ChannelClose, LeavesTheTableOnlyWhenDone) {
  ChannelSession s;
  const ChannelSession::Pair pair = s.Open();
  pair.theirs->busy = true;
  pair.theirs->sink.mode = SinkMode::BLOCK;
  s.FromClient(Msg({Byte(94), U32(0), Str("undelivered")}));
  pair.ours->CloseNow();
  s.Passes(3);
  ASSERT_TRUE(pair.theirs->CloseSent() && pair.theirs->CloseReceived());
  // Busy and with data undelivered: it stays.
  EXPECT_EQ(s.server.manager.GetChannel(0), pair.theirs);
  pair.theirs->busy = false;
  s.Pass();
  EXPECT_EQ(s.server.manager.GetChannel(0), pair.theirs);
  pair.theirs->sink.mode = SinkMode::TAKE_ALL;
  pair.theirs->busy = true;
  s.Pass();
  EXPECT_EQ(s.server.manager.GetChannel(0), pair.theirs);
  EXPECT_EQ(pair.theirLog->data, "undelivered");
  EXPECT_EQ(pair.theirLog->events, (Events{"eof", "close"}));
  pair.theirs->busy = false;
  s.Pass();
  EXPECT_EQ(s.server.manager.GetChannel(0), nullptr);
  EXPECT_EQ(pair.theirLog->events.back(), "deleted");
}

// CloseNow sends what the window allows and drops the rest.
TEST(ChannelClose, CloseNowDiscardsTheQueue) {
  ChannelSession s;
  ChannelOptions ours;
  ours.window = 1000;
  const ChannelSession::Pair pair = s.Open(ours);
  Put(*pair.theirs, std::string(5000, 'q'), true);
  pair.theirs->CloseNow();
  EXPECT_EQ(Briefly(s.Sent(s.server)), Briefly({Msg({Byte(94), U32(0), Str(std::string(1000, 'q'))}),
                                                Msg({Byte(96), U32(0)}), Msg({Byte(97), U32(0)})}));
  EXPECT_EQ(pair.theirs->OutgoingBytes(), 0u);
  pair.theirs->CloseNow();
  s.Pass();
  EXPECT_TRUE(s.Sent(s.server).empty());
  EXPECT_EQ(pair.ourLog->data, std::string(1000, 'q'));
  // A channel not yet open sends its CLOSE once confirmed.
  ChannelOptions pending;
  pending.polls = 2;
  const ChannelSession::Pair later = s.Open({}, pending);
  later.ours->CloseNow();
  EXPECT_TRUE(s.Sent(s.client).empty());
  s.Passes(5);
  EXPECT_EQ(later.ourLog->events, (Events{"confirmed ", "eof", "close", "deleted"}));
}

}  // namespace
}  // namespace channel_close_tests
}  // namespace enginetest
