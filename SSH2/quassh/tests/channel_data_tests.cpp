// Channel data both ways: windows (RFC 4254, 5.2), delivery to the sink,
// the put side and data put on the manager's channel names.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace channel_data_tests {
namespace {

using Events = std::vector<std::string>;

std::string Bytes(std::size_t n, char first = 'a') {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(first + i % 26);
  return bytes;
}

// CHANNEL_DATA for the server's channel 0.
std::string Data(std::size_t n) { return Msg({Byte(94), U32(0), Str(Bytes(n))}); }

// Data into a window, the way each message is taken.
TEST(ChannelData, ReceiveWindow) {
  struct Case {
    const char* name;
    std::uint32_t window;
    bool allowOverrun;
    std::uint32_t tolerance;
    std::vector<std::size_t> messages;
    std::string failure;
    // After the messages: delivered, still buffered, open window, overrun.
    std::size_t delivered, buffered;
    std::uint32_t localWindow, overrun;
    // After one more pass: the adjust it sends (0: none) and the new target.
    std::uint32_t adjust;
    std::uint64_t target;
  } cases[] = {
      // 65,536 bytes at once, the rest on the next pass, which doubles the
      // target and opens 262,144 - 51,072.
      {"held back, then an adjust", 131072, false, 0, {80000}, "", 65536, 14464, 51072, 0, 211072, 262144},
      {"within the window", 32768, false, 0, {1000, 2000}, "", 3000, 0, 29768, 0, 0, 32768},
      {"overrun, tolerance off", 32768, false, 0, {32769}, "2: data exceeds window size", 0, 0, 32768, 0, 0, 32768},
      // The first overrun of a burst is taken; the adjust re-credits it on
      // top of what it opens.
      {"overrun taken", 32768, true, 1000, {37768}, "", 37768, 0, 0, 5000, 65536 + 5000, 65536},
      {"one byte beyond the tolerance",
       32768,
       true,
       1000,
       {37768, 1},
       "2: data exceeds negative window tolerance",
       0,
       0,
       0,
       0,
       0,
       0},
      {"within the tolerance", 32768, true, 5001, {37768, 1}, "", 37769, 0, 0, 5001, 65536 + 5001, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    s.server.manager.allowWindowOverrun = c.allowOverrun;
    s.server.manager.negativeWindowTolerance = c.tolerance;
    ChannelOptions options;
    options.window = c.window;
    const ChannelSession::Pair pair = s.Open({}, options);
    for (std::size_t n : c.messages) s.FromClient(Data(n));
    EXPECT_EQ(s.server.Failure(), c.failure);
    if (!c.failure.empty()) continue;
    TestChannel& theirs = *pair.theirs;
    EXPECT_EQ(pair.theirLog->data.size(), c.delivered);
    EXPECT_EQ(theirs.IncomingBytes(), c.buffered);
    EXPECT_EQ(theirs.DeliveryHeldBack(), c.buffered != 0);
    EXPECT_EQ(theirs.LocalWindow(), c.localWindow);
    EXPECT_EQ(theirs.WindowOverrun(), c.overrun);
    s.Sent(s.server);
    s.Pass();
    EXPECT_EQ(s.Sent(s.server), c.adjust ? Events{Msg({Byte(93), U32(0), U32(c.adjust)})} : Events{});
    EXPECT_EQ(theirs.WindowSize(), c.target);
    EXPECT_EQ(theirs.WindowOverrun(), 0u);
  }
}

// Delivery to sinks that take everything, a part, nothing, or throw.
TEST(ChannelData, Sinks) {
  const std::string bytes = Bytes(1000);
  struct Case {
    const char* name;
    SinkMode mode;
    std::uint64_t allowance;  // per pass
    std::vector<std::size_t> deliveredAfterPasses;
    Events events;
  } cases[] = {
      {"takes all", SinkMode::TAKE_ALL, 0, {1000, 1000}, {}},
      {"takes a part", SinkMode::TAKE_PART, 300, {300, 600, 900, 1000}, {}},
      {"blocks", SinkMode::BLOCK, 0, {0, 0, 0}, {}},
      {"throws", SinkMode::THROW, 0, {0, 0}, {"exception sink failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    const ChannelSession::Pair pair = s.Open();
    TestSink& sink = pair.theirs->sink;
    sink.mode = c.mode;
    sink.allowance = c.allowance;
    s.FromClient(Msg({Byte(94), U32(0), Str(bytes)}));
    for (std::size_t expected : c.deliveredAfterPasses) {
      EXPECT_EQ(pair.theirLog->data, bytes.substr(0, expected));
      sink.allowance = c.allowance;
      s.Pass();
    }
    EXPECT_EQ(pair.theirs->BytesDelivered(), c.deliveredAfterPasses.back());
    // Later data: a failed channel drops it; a blocked one holds it until
    // its sink takes again.
    s.FromClient(Msg({Byte(94), U32(0), Str("more")}));
    EXPECT_EQ(pair.theirLog->events, c.events);
    EXPECT_EQ(pair.theirs->Failed(), c.mode == SinkMode::THROW);
    if (c.mode == SinkMode::BLOCK) {
      EXPECT_EQ(pair.theirs->IncomingBytes(), 1004u);
      sink.mode = SinkMode::TAKE_ALL;
      s.Pass();
      EXPECT_EQ(pair.theirLog->data, bytes + "more");
    }
    if (c.mode == SinkMode::THROW) {
      EXPECT_EQ(pair.theirs->IncomingBytes(), 0u);
      // Its window is not re-opened.
      s.FromClient(Data(20000));
      s.Sent(s.server);
      s.Pass();
      EXPECT_TRUE(s.Sent(s.server).empty());
    }
    EXPECT_EQ(s.server.Failure(), "");
  }
}

TEST(ChannelData, ExtendedDataOnItsCodeName) {
  ChannelSession s;
  const ChannelSession::Pair pair = s.Open();
  s.FromClient(Msg({Byte(95), U32(0), U32(1), Str("to stderr")}));
  s.FromClient(Msg({Byte(95), U32(0), U32(7), Str("seven")}));
  s.FromClient(Msg({Byte(94), U32(0), Str("plain")}));
  EXPECT_EQ(pair.theirLog->extended, (std::map<std::uint32_t, std::string>{{1, "to stderr"}, {7, "seven"}}));
  EXPECT_EQ(pair.theirLog->data, "plain");
  // Data longer than the message holds.
  s.FromClient(Msg({Byte(94), U32(0), U32(10), "short"}));
  EXPECT_EQ(s.server.Failure(), "2: unexpected end of packet");
}

// A flush sends what the window allows, cut at the peer's maximum packet,
// then the queued EOF.
TEST(ChannelData, FlushCutsAtTheMaximumPacket) {
  ChannelSession s;
  ChannelOptions ours, theirs;
  ours.window = 100000;
  theirs.outgoingLimit = 200000;
  const ChannelSession::Pair pair = s.Open(ours, theirs);
  ASSERT_EQ(pair.theirs->RemoteMaxPacket(), 32768u);
  const std::string bytes = Bytes(70000);
  Put(*pair.theirs, bytes, true);
  EXPECT_EQ(pair.theirs->OutgoingBytes(), 70000u);
  EXPECT_TRUE(pair.theirs->EofQueued());
  pair.theirs->Flush(false);
  EXPECT_EQ(Briefly(s.Sent(s.server)), Briefly({
                                           Msg({Byte(94), U32(0), Str(bytes.substr(0, 32768))}),
                                           Msg({Byte(94), U32(0), Str(bytes.substr(32768, 32768))}),
                                           Msg({Byte(94), U32(0), Str(bytes.substr(65536))}),
                                           Msg({Byte(96), U32(0)}),
                                       }));
  EXPECT_EQ(pair.theirs->RemoteWindow(), 30000u);
  EXPECT_EQ(pair.theirs->BytesSent(), 70000u);
  s.Passes(5);
  EXPECT_EQ(pair.ourLog->data, bytes);
  EXPECT_EQ(pair.ourLog->events, Events{"eof"});
}

TEST(ChannelData, PutSide) {
  ChannelSession s;
  ChannelLog& log = s.NewLog();
  TestChannel channel(s.client.manager, log);
  const std::string code1("\0\0\0\x01", 4);
  auto put = [&](const std::string& name, const std::string& bytes) {
    return Thrown<CryptoPP::InvalidArgument>([&] {
      channel.ChannelPut2(name, reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(), 0, true);
    });
  };
  EXPECT_EQ(put("", "abc"), "");
  EXPECT_EQ(put(code1, "err"), "");
  EXPECT_EQ(put(code1.substr(1), "x"), "Channel put - invalid channel string");
  EXPECT_EQ(put(code1 + "x", "x"), "Channel put - invalid channel string");
  EXPECT_EQ(channel.OutgoingBytes(), 6u);
  channel.MessageEnd();
  EXPECT_EQ(put("", "x"), "Channel put - cannot accept data after EOF has already been queued");
  EXPECT_EQ(put("", ""), "");
  EXPECT_EQ(put(code1.substr(1), ""), "");
  channel.MessageSeriesEnd();
  EXPECT_TRUE(channel.CloseQueued());
  EXPECT_EQ(put(code1, "x"), "Channel put - cannot accept data after CLOSE has already been queued");
  EXPECT_EQ(channel.OutgoingBytes(), 6u);
  // Nothing to retrieve.
  EXPECT_EQ(channel.MaxRetrievable(), 0u);
}

// Data put on the manager's channel names: a 4-byte channel id, then the
// channel's own name.
TEST(ChannelData, ManagerChannelNames) {
  ChannelSession s;
  std::vector<ChannelSession::Pair> pairs;
  for (int i = 0; i < 3; ++i) pairs.push_back(s.Open());
  SSH::Manager& manager = s.server.manager;
  const std::string bytes = "to channel 2";
  manager.ChannelPut2(U32(2) + U32(1), reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size(), 0, true);
  manager.ChannelPut2(U32(2), reinterpret_cast<const CryptoPP::byte*>(bytes.data()), 2, 0, true);
  EXPECT_EQ(pairs[2].theirs->OutgoingBytes(), bytes.size() + 2);
  manager.ChannelFlush(U32(2), false);
  EXPECT_EQ(s.Sent(s.server),
            (Events{Msg({Byte(95), U32(2), U32(1), Str(bytes)}), Msg({Byte(94), U32(2), Str("to")})}));
  manager.ChannelMessageSeriesEnd(U32(1));
  EXPECT_TRUE(pairs[1].theirs->EofQueued() && pairs[1].theirs->CloseQueued());
  s.Pump();
  EXPECT_EQ(pairs[2].ourLog->extended[1], bytes);

  // A name of an empty slot, or beyond the table.
  pairs[0].theirs->CloseNow();
  s.Passes(3);
  ASSERT_EQ(manager.GetChannel(0), nullptr);
  const CryptoPP::byte b = 'x';
  for (const std::string& name : {U32(0), U32(3) + "x"}) {
    EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { manager.ChannelPut2(name, &b, 1, 0, true); }),
              "Manager: channel name names no channel");
    EXPECT_THROW(manager.ChannelFlush(name, false), CryptoPP::InvalidArgument);
    EXPECT_THROW(manager.ChannelMessageSeriesEnd(name), CryptoPP::InvalidArgument);
  }
}

// A peer that adds beyond 2^32 - 1 gets the largest window, not a wrapped one.
TEST(ChannelData, WindowAdjustSaturates) {
  ChannelSession s;
  ChannelOptions ours;
  ours.window = 0xFFFFFFF0;
  const ChannelSession::Pair pair = s.Open(ours);
  ASSERT_EQ(pair.theirs->RemoteWindow(), 0xFFFFFFF0u);
  s.FromClient(Msg({Byte(93), U32(0), U32(0x20)}));
  EXPECT_EQ(pair.theirs->RemoteWindow(), 0xFFFFFFFFu);
  s.FromClient(Msg({Byte(93), U32(0), U32(0xFFFFFFFF)}));
  EXPECT_EQ(pair.theirs->RemoteWindow(), 0xFFFFFFFFu);
  Put(*pair.theirs, "still sending");
  s.Pass();
  EXPECT_EQ(pair.ourLog->data, "still sending");
  EXPECT_EQ(s.server.Failure() + s.client.Failure(), "");
}

}  // namespace
}  // namespace channel_data_tests
}  // namespace enginetest
