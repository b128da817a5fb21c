// The manager's pass over its channels: one sender a pass, the conditions
// for sending, components and the manager's teardown.
#include "channel_session.h"

#include "netwait/sink_info.h"
#include "netwait/wait_objects.h"

#include <gtest/gtest.h>

#include <limits>

namespace enginetest {
namespace channel_service_tests {
namespace {

using Events = std::vector<std::string>;

// The recipients of the data messages among the payloads.
std::vector<std::uint32_t> Recipients(const std::vector<std::string>& payloads) {
  // Keeps only payloads whose hex starts with "5E", the data message's number (written as Byte(94)
  // in the expected messages below); the next 8 hex digits are its 4-byte recipient channel, read
  // back as a number.
  std::vector<std::uint32_t> ids;
  for (const std::string& p : payloads)
    if (p.substr(0, 2) == "5E") ids.push_back(SSH::ReadUInt32(qtest::Unhex(p.substr(2, 8))));
  return ids;
}

// A sink whose buffered size the test sets directly; it reports a speed of 0.
class FakeSinkInfo : public CryptoPP::NonblockingSinkInfo {
 public:
  std::size_t GetCurrentBufferSize() const override { return buffered; }
  float GetMaxObservedSpeed() const override { return 0; }
  std::size_t buffered = 0;
};

// Each server channel holds 100 bytes, which fit in one turn, so it sends exactly once; the order
// of the data messages' recipients gives the order of service.
TEST(ChannelService, OneSenderPerPassByPriority) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> weights;
    std::vector<std::uint32_t> order;  // the channel that sends in each pass
  } cases[] = {
      {"highest first", {1, 1e12, 1e6}, {1, 2, 0}},
      {"a tie goes to the earliest slot", {1, inf, inf}, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    std::vector<ChannelSession::Pair> pairs;
    for (double weight : c.weights) {
      ChannelOptions theirs;
      theirs.weight = weight;
      pairs.push_back(s.Open({}, theirs));
    }
    for (const auto& pair : pairs) Put(*pair.theirs, std::string(100, 'x'));
    std::vector<std::uint32_t> order;
    // One pass more than there are channels: by then every channel has sent, so the last pass must
    // add nothing to the order.
    for (std::size_t pass = 0; pass < c.weights.size() + 1; ++pass) {
      s.Pass();
      const std::vector<std::uint32_t> senders = Recipients(s.Sent(s.server));
      // More than one data message in a single pass would break the rule of one sender a pass.
      EXPECT_LE(senders.size(), 1u) << pass;
      order.insert(order.end(), senders.begin(), senders.end());
    }
    EXPECT_EQ(order, c.order);
  }
}

// Nothing is serviced or sent while the out-state is not in service, the user
// not authenticated, or the socket sink holds 1,024 bytes or more.
TEST(ChannelService, WhenChannelsMaySend) {
  ChannelSession s;
  const ChannelSession::Pair pair = s.Open();
  FakeSinkInfo sink;
  // The manager keeps this pointer, and the sink dies before the session; it is cleared at the end
  // of the test so the manager is not left holding it.
  s.server.manager.SetSinkInfo(&sink);
  const std::string bytes(100, 'x');
  struct Step {
    const char* name;
    std::function<void()> change;
    bool serviced;
    bool sends;
  } steps[] = {
      {"re-exchange started", [&] { s.server.manager.SendKexInit(false); }, false, false},
      {"re-exchange done", [&] { s.Pump(); }, true, true},
      {"not authenticated", [&] { s.server.authenticator.SetAuthenticated(false); }, false, false},
      {"authenticated", [&] { s.server.authenticator.SetAuthenticated(true); }, true, true},
      {"sink full", [&] { sink.buffered = 1024; }, true, false},
      {"sink drained", [&] { sink.buffered = 1023; }, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The steps are cumulative: each step's change stays in force for the later steps.
    step.change();
    Put(*pair.theirs, bytes);
    // Marks where this step's events and pumps begin, so only the effects of this ServiceChannels
    // call are checked.
    const std::size_t mark = s.server.events.size();
    const std::size_t pumps = pair.theirLog->pumps.size();
    s.server.manager.ServiceChannels();
    const Events events(s.server.events.begin() + mark, s.server.events.end());
    // A serviced pass begins its events with "before service", and a pass that sends ends them
    // with "activity".
    EXPECT_EQ(!events.empty() && events.front() == "before service", step.serviced);
    EXPECT_EQ(pair.theirLog->pumps.size() > pumps, step.serviced);
    const bool sent = !Recipients(s.Sent(s.server)).empty();
    EXPECT_EQ(sent, step.sends);
    EXPECT_EQ(!events.empty() && events.back() == "activity", step.sends);
    if (step.sends) {
      // When the step sends, it sends everything queued, including bytes held back by the step
      // before.
      EXPECT_EQ(pair.theirs->OutgoingBytes(), 0u);
    }
    // Moves the sent messages to the client, so its log and any reply are settled before the next
    // step.
    s.Pump();
  }
  // Six steps each put 100 bytes. The three steps that hold data back pass it on to the next
  // sending step, so all 600 bytes arrive.
  EXPECT_EQ(pair.ourLog->data.size(), 6 * bytes.size());
  s.server.manager.SetSinkInfo(nullptr);
}

// A shut window holds back the data and the EOF behind it: the channel asks
// for no send turn (which would make the loop spin and count as activity)
// until the peer re-opens the window.
TEST(ChannelService, NoSendTurnWhileTheWindowIsShut) {
  ChannelSession s;
  ChannelOptions ours;
  ours.window = 100;
  const ChannelSession::Pair pair = s.Open(ours);
  // The 300 bytes and the EOF face a 100-byte window. The first pass sends 100 bytes to channel 0,
  // leaving the remote window at 0 and a priority of 0.
  Put(*pair.theirs, std::string(300, 'w'), true);
  s.Pass();
  EXPECT_EQ(Recipients(s.Sent(s.server)), std::vector<std::uint32_t>{0});
  EXPECT_EQ(pair.theirs->RemoteWindow(), 0u);
  EXPECT_EQ(pair.theirs->SendPriority(SSH::Manager::kUnpaced), 0);
  const std::size_t mark = s.server.events.size();
  // With the window shut, the pass is serviced but logs no "activity".
  s.server.manager.ServiceChannels();
  EXPECT_EQ(Events(s.server.events.begin() + mark, s.server.events.end()), Events{"before service"});
  // A window adjust (message 93) from the client for channel 0 adds 1000 bytes. The next pass then
  // sends the remaining 200 bytes followed by the EOF.
  s.FromClient(Msg({Byte(93), U32(0), U32(1000)}));
  EXPECT_GT(pair.theirs->SendPriority(SSH::Manager::kUnpaced), 0);
  s.Pass();
  EXPECT_EQ(Briefly(s.Sent(s.server)),
            Briefly({Msg({Byte(94), U32(0), Str(std::string(200, 'w'))}), Msg({Byte(96), U32(0)})}));
}

// The source pump fills a send turn: here the window, smaller than a packet.
TEST(ChannelService, PumpsTheSource) {
  ChannelSession s;
  ChannelOptions ours;
  ours.window = 20000;
  const ChannelSession::Pair pair = s.Open(ours);
  // The source holds 30000 bytes. The first pump is capped at the 20000-byte window. Since all
  // 30000 bytes arrive within six passes, the window is reopened along the way.
  pair.theirs->source = std::string(30000, 's');
  s.Passes(6);
  EXPECT_EQ(pair.theirLog->pumps.front(), 20000u);
  EXPECT_EQ(pair.ourLog->data.size(), 30000u);
  EXPECT_EQ(pair.theirs->BytesSent(), 30000u);
}

// From the first pass each turn is a whole packet of the peer's maximum
// size; several channels on a sink of known speed take turns of a tenth of a
// second's worth when that is less.
TEST(ChannelService, SendTurns) {
  class SpeedInfo : public CryptoPP::NonblockingSinkInfo {
   public:
    explicit SpeedInfo(float speed) : m_speed(speed) {}
    std::size_t GetCurrentBufferSize() const override { return 0; }
    float GetMaxObservedSpeed() const override { return m_speed; }

   private:
    float m_speed;
  };
  // For 100000 bytes in 32768-byte packets, three full turns leave 1696 bytes; with 65536-byte
  // packets, one full turn leaves 34464. At 150000 bytes/s a tenth of a second is 15000 bytes,
  // under the packet size, so turns shrink to 15360. At 1000 bytes/s the 100-byte tenth falls
  // below the floor, and turns are 2048.
  struct Case {
    const char* name;
    int channels;
    float speed;  // of the sink; < 0: no sink information
    std::uint32_t peerPacket;
    std::vector<std::size_t> turns;  // the data of the first channel's sends
  } cases[] = {
      {"one channel, no sink information", 1, -1, 32768, {32768, 32768, 32768, 1696}},
      {"one channel on a slow sink", 1, 5000, 32768, {32768, 32768, 32768, 1696}},
      {"the peer's packet", 1, -1, 65536, {65536, 34464}},
      {"two channels, speed not yet known", 2, 0, 32768, {32768, 32768, 32768, 1696}},
      {"two channels on a fast sink", 2, 1e7, 32768, {32768, 32768, 32768, 1696}},
      {"two channels on a slow sink", 2, 150000, 32768, std::vector<std::size_t>(6, 15360)},
      {"the pace's floor", 2, 1000, 32768, std::vector<std::size_t>(6, 2048)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    SpeedInfo sink(c.speed);
    // A negative speed leaves the manager with no sink information at all, unlike a speed of 0.
    if (c.speed >= 0) s.server.manager.SetSinkInfo(&sink);
    ChannelOptions ours, theirs;
    // The window and outgoing limit of 1 MiB keep both from capping a turn, so only the packet
    // size and the pace decide it.
    ours.window = 1 << 20;
    ours.maxPacket = c.peerPacket;
    theirs.outgoingLimit = 1 << 20;
    std::vector<ChannelSession::Pair> pairs;
    for (int i = 0; i < c.channels; ++i) pairs.push_back(s.Open(ours, theirs));
    // Only the first channel has data; the second channel only makes the count of channels two.
    pairs[0].theirs->source = std::string(100000, 's');
    std::vector<std::size_t> turns;
    while (turns.size() < c.turns.size()) {
      CryptoPP::WaitObjectContainer container;
      // Each iteration gathers the wait objects before servicing, as a pass of the event loop
      // does.
      s.server.manager.GetWaitObjects(container, CryptoPP::CallStack("test", nullptr));
      s.server.manager.ServiceChannels();
      const std::vector<std::string> sent = s.Sent(s.server);
      ASSERT_EQ(sent.size(), 1u);
      // The data payload carries 9 bytes of header before the data: the message byte, the
      // recipient, and the string length.
      turns.push_back(qtest::Unhex(sent[0]).size() - 9);
      s.Pump();
    }
    EXPECT_EQ(turns, c.turns);
    s.server.manager.SetSinkInfo(nullptr);
  }
}

class RecordingComponent : public SSH::Component {
 public:
  RecordingComponent(const std::string& name, Events& events) : m_name(name), m_events(events) {}
  ~RecordingComponent() override { m_events.push_back(m_name + " deleted"); }
  unsigned int GetMaxWaitObjectCount() const override { return 2; }
  void GetWaitObjects(CryptoPP::WaitObjectContainer&, const CryptoPP::CallStack&) override {}
  void ProcessEvents() override {}
  void OnRemoved() override { m_events.push_back(m_name + " removed"); }

 private:
  std::string m_name;
  Events& m_events;
};

TEST(ChannelService, Components) {
  ChannelSession s;
  Events events;
  RecordingComponent kept("kept", events);
  const ChannelSession::Pair pair = s.Open();
  SSH::Manager& manager = s.server.manager;
  // A channel accepts only a component the manager has registered; after the failed call it still
  // has none.
  EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { pair.theirs->SetComponent(&kept); }),
            "Channel::SetComponent() - component object not registered in Manager");
  EXPECT_EQ(pair.theirs->GetComponent(), nullptr);

  auto* owned = new RecordingComponent("owned", events);
  manager.AddComponent(owned, true);
  manager.AddComponent(&kept, false);
  manager.AddComponent(owned, true);  // again: moved last, no notification
  EXPECT_TRUE(manager.IsComponentRegistered(&kept));
  // Each component contributes 2 wait objects, and owned counts once despite being added twice.
  EXPECT_EQ(manager.GetMaxWaitObjectCount(), 2u + 2u + 1u);
  pair.theirs->SetComponent(owned);
  const ChannelSession::Pair other = s.Open();
  other.theirs->SetComponent(&kept);
  // Removing owned notifies it and then deletes it, since the manager owns it. Only the channel
  // using owned hears of the removal; its component becomes null and ComponentRemoved turns true.
  manager.RemoveComponent(owned);
  EXPECT_EQ(std::exchange(events, {}), (Events{"owned removed", "owned deleted"}));
  EXPECT_EQ(pair.theirLog->events, Events{"component removed"});
  EXPECT_EQ(pair.theirs->GetComponent(), nullptr);
  EXPECT_TRUE(pair.theirs->ComponentRemoved());
  EXPECT_EQ(other.theirs->GetComponent(), &kept);
  EXPECT_FALSE(other.theirs->ComponentRemoved());
  manager.RemoveComponent(owned);  // gone: nothing
  // Kept is not owned, so it is removed but never deleted. Its channel is notified in the same
  // way.
  manager.RemoveComponent(&kept);
  EXPECT_EQ(events, Events{"kept removed"});
  EXPECT_EQ(other.theirLog->events, Events{"component removed"});
}

// The manager lets go of its pending handlers, then its open handlers, then
// its components, each last first; then the channels go.
TEST(ChannelService, ManagerTeardownOrder) {
  class Handler : public SSH::GlobalRequestHandler, public SSH::ChannelOpenHandler {
   public:
    Handler(const std::string& name, Events& events) : m_name(name), m_events(events) {}
    void OnReply(SSH::Manager&, bool, CryptoPP::BufferedTransformation&) override {}
    void Release() override { m_events.push_back(m_name + " released"); }
    SSH::Channel* NewChannel(const std::string&, CryptoPP::BufferedTransformation&) override { return nullptr; }
    void OnRemoved() override { m_events.push_back(m_name + " removed"); }

   private:
    std::string m_name;
    Events& m_events;
  };
  ChannelLog log;  // outlives the session
  Events& events = log.events;
  Handler request1("request 1", events), request2("request 2", events), open1("open 1", events),
      open2("open 2", events);
  RecordingComponent component1("component 1", events);
  // A unique pointer lets the session be destroyed at this point, while the log and handlers stay
  // alive to record the teardown.
  auto s = std::make_unique<ChannelSession>();
  SSH::Manager& manager = s->client.manager;
  manager.AddChannel(new TestChannel(manager, log));
  // No messages are pumped, so both global requests stay pending and their handlers are released
  // at teardown.
  manager.SendGlobalRequest("a", nullptr, &request1);
  manager.SendGlobalRequest("b", nullptr, &request2);
  manager.AddChannelOpenHandler(&open1);
  manager.AddChannelOpenHandler(&open2);
  manager.AddComponent(&component1, false);
  manager.AddComponent(new RecordingComponent("component 2", events), true);
  // Component 2 is owned, so it is removed and deleted; component 1 is only removed. The channel's
  // "deleted" comes last.
  s.reset();
  EXPECT_EQ(events, (Events{"request 2 released", "request 1 released", "open 2 removed", "open 1 removed",
                            "component 2 removed", "component 2 deleted", "component 1 removed", "deleted"}));
}

}  // namespace
}  // namespace channel_service_tests
}  // namespace enginetest
