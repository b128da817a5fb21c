// The manager's wait objects and the dispatch after a wait, with fake
// channels, components and socket sink.
#include "channel_session.h"

#include "netwait/sink_info.h"
#include "netwait/wait_objects.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace loop_wait_tests {
namespace {

using Events = std::vector<std::string>;
using CryptoPP::WaitObjectContainer;

// Stands in for the socket sink's pacing data. The manager reads the buffered byte count and the
// observed speed exactly as set here, so a case can make the sink look idle, full or of a given
// speed.
class FakeSinkInfo : public CryptoPP::NonblockingSinkInfo {
 public:
  std::size_t GetCurrentBufferSize() const override { return buffered; }
  float GetMaxObservedSpeed() const override { return speed; }
  std::size_t buffered = 0;
  float speed = 0;
};

// Registers one far-off timed wake-up under its own name, on top of the caller's call stack, so
// Labels can show which manager frame added it. When dispatched, it records "<name> events" into
// the shared list.
class FakeComponent : public SSH::Component {
 public:
  FakeComponent(const std::string& name, Events& events) : m_name(name), m_events(events) {}
  unsigned int GetMaxWaitObjectCount() const override { return 1; }
  void GetWaitObjects(WaitObjectContainer& container, const CryptoPP::CallStack& callStack) override {
    container.ScheduleEvent(1e9, CryptoPP::CallStack(m_name.c_str(), &callStack));
  }
  void ProcessEvents() override { m_events.push_back(m_name + " events"); }

 private:
  std::string m_name;
  // Held by reference, so the Events vector must outlive the component.
  Events& m_events;
};

// Each entry as "kind label <- the label it was added under".
Events Labels(const WaitObjectContainer& container) {
  // The chain is split at newlines, with the entry's own label first. The text between the first
  // and second newline is the frame the entry was added under. A chain with no newline adds
  // nothing, and a single newline takes everything after it.
  Events labels;
  for (const WaitObjectContainer::Entry& e : container.Entries()) {
    const std::size_t first = e.chain.find('\n');
    const std::size_t second = first == std::string::npos ? first : e.chain.find('\n', first + 1);
    const std::string under = first == std::string::npos ? "" : " <- " + e.chain.substr(first + 1, second - first - 1);
    labels.push_back((e.kind == WaitObjectContainer::Kind::NoWait ? "no wait " : "wake-up ") + e.label + under);
  }
  return labels;
}

// Turns are paced only when several channels share a sink whose speed is
// known: a tenth of a second's worth, whole KiB, at least 2 KiB.
TEST(LoopWaits, ChannelDataPace) {
  const std::uint32_t unpaced = SSH::Manager::kUnpaced;
  // Worked numbers for the rule: 100000 bytes/s gives 10000 bytes a tenth, rounded up to 10 KiB =
  // 10240. A speed of 5000 gives 500, raised to the 2048 floor. A speed of 1e9 gives 1e8, which is
  // 97656.25 KiB, rounded up to 97657 KiB = 100000768.
  struct Case {
    const char* name;
    bool sinkInfo;
    float speed;
    int channels;
    std::uint32_t chunk;
  } cases[] = {
      {"no sink information", false, 100000, 2, unpaced},
      {"speed 0", true, 0, 2, unpaced},
      {"one channel", true, 100000, 1, unpaced},
      {"no channel", true, 100000, 0, unpaced},
      {"two channels", true, 100000, 2, 10240},
      {"slow", true, 5000, 3, 2048},
      {"fast", true, 1e9f, 2, 100000768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    // Channels are opened before the pass, so the pace rule sees how many channels share the sink.
    for (int i = 0; i < c.channels; ++i) s.Open();
    FakeSinkInfo sink;
    sink.speed = c.speed;
    if (c.sinkInfo) s.server.manager.SetSinkInfo(&sink);
    WaitObjectContainer container;
    // The chunk is read only after a wait-object pass, the step at which these cases expect the
    // pace to be fixed.
    s.server.manager.GetWaitObjects(container, CryptoPP::CallStack("test", nullptr));
    EXPECT_EQ(s.server.manager.MaxChannelDataChunk(), c.chunk);
    // Clears the pointer before the local sink goes out of scope at the end of the iteration.
    s.server.manager.SetSinkInfo(nullptr);
  }
}

TEST(LoopWaits, LabelsAndNoWait) {
  const char* const collect = "Manager::GetWaitObjects() - channel collect: ";
  struct Case {
    const char* name;
    // setup runs after three channels are open and the sink is attached. This lets it queue data,
    // signal EOF or fill the sink before the pass.
    std::function<void(ChannelSession&, std::vector<ChannelSession::Pair>&, FakeSinkInfo&)> setup;
    Events labels;            // after the connection's and the components'
    std::vector<bool> waits;  // noInput of the channels collected
  } cases[] = {
      {"all collected",
       [](auto&, auto&, auto&) {},
       {"wake-up TestChannel <- " + std::string(collect) + "0", "wake-up TestChannel <- " + std::string(collect) + "1",
        "wake-up TestChannel <- " + std::string(collect) + "2"},
       {false, false, false}},
      {"held-back delivery stops the collection",
       [](ChannelSession& s, auto&, auto&) {
         // More than one delivery takes, let in beyond the window.
         s.server.manager.allowWindowOverrun = true;
         // Byte 94 is SSH_MSG_CHANNEL_DATA, for recipient channel 1, carrying 70000 bytes. Held
         // back, it makes the manager add a no-wait entry for channel 1 and collect no further
         // channels.
         s.FromClient(Msg({Byte(94), U32(1), Str(std::string(70000, 'h'))}));
       },
       {"wake-up TestChannel <- " + std::string(collect) + "0",
        "no wait Manager::GetWaitObjects() - channel no wait: 1 <- test"},
       {false}},
      {"data to send",
       [](auto&, auto& pairs, auto&) { Put(*pairs[2].theirs, "x"); },
       {"wake-up TestChannel <- " + std::string(collect) + "0", "wake-up TestChannel <- " + std::string(collect) + "1",
        "no wait Manager::GetWaitObjects() - channel priority: 2 <- test"},
       {false, false}},
      {"data, but the sink is full",
       [](auto&, auto& pairs, FakeSinkInfo& sink) {
         Put(*pairs[2].theirs, "x");
         // With 1024 bytes buffered the sink counts as full. Channel 2 is then collected like the
         // rest instead of getting a priority no-wait entry.
         sink.buffered = 1024;
       },
       {"wake-up TestChannel <- " + std::string(collect) + "0", "wake-up TestChannel <- " + std::string(collect) + "1",
        "wake-up TestChannel <- " + std::string(collect) + "2"},
       {false, false, false}},
      {"EOF queued, window shut",
       [](auto&, auto& pairs, FakeSinkInfo& sink) {
         // MessageEnd queues channel 0's EOF, and the 32768 bytes flushed on channel 1 shut its
         // window. Both channels are collected with noInput true.
         pairs[0].theirs->MessageEnd();
         sink.buffered = 1024;
         Put(*pairs[1].theirs, std::string(32768, 'w'));
         pairs[1].theirs->Flush(false);
       },
       {"wake-up TestChannel <- " + std::string(collect) + "0", "wake-up TestChannel <- " + std::string(collect) + "1",
        "wake-up TestChannel <- " + std::string(collect) + "2"},
       {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    Events events;
    FakeComponent first("first component", events), second("second component", events);
    SSH::Manager& manager = s.server.manager;
    // One connection wait object gives the single "connection" wake-up that leads every expected
    // list.
    s.server.manager.connectionWaitObjects = 1;
    manager.AddComponent(&first, false);
    manager.AddComponent(&second, false);
    std::vector<ChannelSession::Pair> pairs;
    for (int i = 0; i < 3; ++i) pairs.push_back(s.Open());
    FakeSinkInfo sink;
    manager.SetSinkInfo(&sink);
    c.setup(s, pairs, sink);
    WaitObjectContainer container;
    manager.GetWaitObjects(container, CryptoPP::CallStack("test", nullptr));
    // Expected order: the connection, then the components with the last added first, then the
    // channels.
    Events expected{"wake-up connection <- Manager::GetWaitObjects() - connection",
                    "wake-up second component <- Manager::GetWaitObjects() - component: 1",
                    "wake-up first component <- Manager::GetWaitObjects() - component: 0"};
    expected.insert(expected.end(), c.labels.begin(), c.labels.end());
    EXPECT_EQ(Labels(container), expected);
    std::vector<bool> waits;
    // Flags are concatenated in pair order; only the channels the manager collected record one.
    for (const auto& pair : pairs) waits.insert(waits.end(), pair.theirLog->waits.begin(), pair.theirLog->waits.end());
    EXPECT_EQ(waits, c.waits);
    manager.SetSinkInfo(nullptr);
    // The components are locals, so they are removed before they are destroyed.
    manager.RemoveComponent(&first);
    manager.RemoveComponent(&second);
  }
}

// Before the service starts only the connection and the output chain count.
TEST(LoopWaits, OutOfService) {
  // No ChannelSession is set up here, so no service has started and the registered component adds
  // no entry.
  Endpoint server(SSH::kSideServer);
  server.manager.connectionWaitObjects = 1;
  Events events;
  FakeComponent component("component", events);
  server.manager.AddComponent(&component, false);
  WaitObjectContainer container;
  server.manager.GetWaitObjects(container, CryptoPP::CallStack("test", nullptr));
  EXPECT_EQ(Labels(container), Events{"wake-up connection <- Manager::GetWaitObjects() - connection"});
  server.manager.RemoveComponent(&component);
}

TEST(LoopWaits, DispatchEvents) {
  ChannelSession s;
  Events events;
  FakeComponent first("first", events), second("second", events);
  s.server.manager.AddComponent(&first, false);
  s.server.manager.AddComponent(&second, false);
  const ChannelSession::Pair a = s.Open(), b = s.Open();
  // mark skips the events the server logged while opening channels, so the check lands on the
  // dispatch's own first event.
  const std::size_t mark = s.server.events.size();
  s.server.manager.DispatchEvents();
  EXPECT_EQ(s.server.events.at(mark), "connection events");
  // Components are dispatched with the last added first, matching the wait-object order. Each open
  // channel gets one "tick".
  EXPECT_EQ(events, (Events{"second events", "first events"}));
  EXPECT_EQ(a.theirLog->events, Events{"tick"});
  EXPECT_EQ(b.theirLog->events, Events{"tick"});
  s.server.manager.RemoveComponent(&first);
  s.server.manager.RemoveComponent(&second);
}

}  // namespace
}  // namespace loop_wait_tests
}  // namespace enginetest
