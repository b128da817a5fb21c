// Channels opened either way (RFC 4254, 5.1), the open handlers and the
// channel table.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace channel_open_tests {
namespace {

using Events = std::vector<std::string>;

// Reason text of the code-4 OPEN_FAILURE when the server's wait-object limit is 0; the client's
// event keeps the "en" tag sent on the wire, while the server channel's own event shows an empty
// one.
const char kTooMany[] = "number of synchronization objects exceeds supported limit";

// The client opens; the server answers from its handler's channel.
TEST(ChannelOpen, FromPeer) {
  // One client open per case: what it asks for and announces, how the server's channel answers,
  // the message the server sends after `passes` passes, and the event logs both channels must end
  // with.
  struct Case {
    const char* name;
    std::string type;             // what the client asks for; the server knows "test"
    std::uint32_t maxPacket;      // what the client announces
    unsigned int maxWaitObjects;  // the server's
    std::optional<int> polls;     // the server channel's answer
    std::optional<SSH::ChannelOpenFailure> pollRefusal;
    int passes;  // before the answer is out
    std::string reply;
    Events ours, theirs;  // the channels' events
  } cases[] = {
      {"unknown type",
       "nosuch",
       32768,
       4032,
       0,
       {},
       0,
       Msg({Byte(92), U32(0), U32(3), Str("channel type not supported"), Str("en")}),
       {"open failure 3 channel type not supported [en]", "deleted"},
       {}},
      {"too few wait objects",
       "test",
       32768,
       0,
       0,
       {},
       0,
       Msg({Byte(92), U32(0), U32(4), Str(kTooMany), Str("en")}),
       {"open failure 4 " + std::string(kTooMany) + " [en]", "deleted"},
       {"open failure 4 " + std::string(kTooMany) + " []", "deleted"}},
      {"maximum packet 0",
       "test",
       0,
       4032,
       0,
       {},
       0,
       Msg({Byte(92), U32(0), U32(1), Str("invalid max packet size"), Str("en")}),
       {"open failure 1 invalid max packet size [en]", "deleted"},
       {"open failure 1 invalid max packet size []", "deleted"}},
      {"accepted",
       "test",
       200000,
       4032,
       0,
       {},
       0,
       Msg({Byte(91), U32(0), U32(0), U32(32768), U32(130048), "reply"}),
       {"confirmed reply"},
       {"open request open data"}},
      {"confirmed on the third pass",
       "test",
       32768,
       4032,
       3,
       {},
       3,
       Msg({Byte(91), U32(0), U32(0), U32(32768), U32(130048), "reply"}),
       {"confirmed reply"},
       {"open request open data", "poll", "poll", "poll"}},
      {"refused by a poll",
       "test",
       32768,
       4032,
       1,
       SSH::ChannelOpenFailure(2, "no route", "de"),
       1,
       Msg({Byte(92), U32(0), U32(2), Str("no route"), Str("de")}),
       {"open failure 2 no route [de]", "deleted"},
       {"open request open data", "poll", "deleted"}},
      {"the library's own answer",
       "test",
       32768,
       4032,
       std::nullopt,
       {},
       0,
       Msg({Byte(92), U32(0), U32(3), Str(""), Str("en")}),
       {"open failure 3  [en]", "deleted"},
       {"open request open data", "deleted"}},
  };
  // Each case runs in a fresh session, so both tables start empty and the first channel gets
  // number 0 on either side.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSession s;
    // A limit of 0 is what makes the "too few wait objects" case fail with code 4 before the
    // server's handler creates a channel.
    s.server.manager.maxWaitObjects = c.maxWaitObjects;
    ChannelOptions ours, theirs;
    ours.type = c.type;
    ours.maxPacket = c.maxPacket;
    ours.openData = "open data";
    theirs.maxPacket = 200000;
    // `polls` is how many passes the server channel waits before answering, and `pollRefusal`
    // makes that answer a failure; with nullopt the library answers for it with code 3 and an
    // empty description.
    theirs.polls = c.polls;
    theirs.pollRefusal = c.pollRefusal;
    theirs.openReply = "reply";
    // Start only sends the client's OPEN; the server's answer is checked after the case's passes.
    const ChannelSession::Pair pair = s.Start(ours, theirs);
    // The client caps its announced maximum packet at 130048: an announced 200000 goes out as
    // 130048, and 0 goes out unchanged as 0.
    EXPECT_EQ(
        s.Sent(s.client),
        Events{Msg({Byte(90), Str(c.type), U32(0), U32(32768), U32(std::min(c.maxPacket, 130048u)), "open data"})});
    // Nothing may leave the server before the answer: for "confirmed on the third pass" passes 0
    // to 2 send nothing, and the confirmation follows the third.
    for (int pass = 0; pass < c.passes; ++pass) {
      EXPECT_TRUE(s.Sent(s.server).empty()) << pass;
      s.Pass();
    }
    EXPECT_EQ(s.Sent(s.server), Events{c.reply});
    EXPECT_EQ(pair.ourLog->events, c.ours);
    EXPECT_EQ(pair.theirLog->events, c.theirs);
    // Payloads are compared as hex, so "5B" is message 91, the confirmation; only then do both
    // managers keep a channel.
    const bool open = c.reply.substr(0, 2) == "5B";
    EXPECT_EQ(s.server.manager.AnyChannel(), open);
    EXPECT_EQ(s.client.manager.AnyChannel(), open);
    EXPECT_EQ(s.client.Failure() + s.server.Failure(), "");
    // For an unknown type no handler yields a channel, so the manager itself is asked last and
    // logs it.
    if (c.type == "nosuch") {
      EXPECT_EQ(s.server.events.back(), "new channel nosuch");
    }
  }
}

// What the confirmation sets on the opener's side.
TEST(ChannelOpen, ConfirmationSetsThePeersFields) {
  // `expected` is the smaller of our outgoing limit and the server's announcement, which is capped
  // at 130048: 200000/200000 gives 130048, 16384/200000 gives 16384, and 200000/1000 gives 1000.
  struct Case {
    std::uint32_t outgoingLimit, theirMaxPacket, expected;
  } cases[] = {{200000, 200000, 130048}, {16384, 200000, 16384}, {200000, 1000, 1000}};
  for (const Case& c : cases) {
    ChannelSession s;
    s.Open();  // the server's channel 0 stays, so the next gets 1 there
    ChannelOptions ours, theirs;
    ours.outgoingLimit = c.outgoingLimit;
    theirs.window = 70000;
    theirs.maxPacket = c.theirMaxPacket;
    const ChannelSession::Pair pair = s.Open(ours, theirs);
    ASSERT_TRUE(pair.ours->IsOpen());
    EXPECT_EQ(pair.ours->LocalId(), 1u);
    EXPECT_EQ(pair.ours->RemoteId(), 1u);
    EXPECT_EQ(pair.ours->RemoteWindow(), 70000u);
    EXPECT_EQ(pair.ours->RemoteMaxPacket(), c.expected) << c.outgoingLimit << " " << c.theirMaxPacket;
    // The server took the smaller of our announcement and its own limit.
    EXPECT_EQ(pair.theirs->RemoteMaxPacket(), 32768u);
    EXPECT_EQ(pair.theirs->RemoteId(), 1u);
    // The server sees the client's default window of 32768, not the 70000 the server announced.
    EXPECT_EQ(pair.theirs->RemoteWindow(), 32768u);
  }
}

// Open handlers: the one added last is asked first; the manager last of all.
TEST(ChannelOpen, HandlerOrder) {
  // A handler logs every call; for any type other than "test", or with no manager set, it returns
  // null so that the next handler is asked.
  class Handler : public SSH::ChannelOpenHandler {
   public:
    Handler(const std::string& name, Events& events, ChannelLog& log) : m_name(name), m_events(events), m_log(log) {}
    SSH::Channel* NewChannel(const std::string& type, CryptoPP::BufferedTransformation&) override {
      m_events.push_back(m_name + " " + type);
      if (type != "test" || !manager) return nullptr;
      return new TestChannel(*manager, m_log);
    }
    void OnRemoved() override { m_events.push_back(m_name + " removed"); }
    SSH::Manager* manager = nullptr;

   private:
    std::string m_name;
    Events& m_events;
    ChannelLog& m_log;
  };

  ChannelSession s;
  Events events;
  ChannelLog& log = s.NewLog();
  Handler first("first", events, log), second("second", events, log);
  first.manager = second.manager = &s.server.manager;
  // `second` is added last, so it is asked first and answers "test" alone.
  s.server.manager.AddChannelOpenHandler(&first);
  s.server.manager.AddChannelOpenHandler(&second);
  ChannelOptions none;
  none.type = "none";
  auto open = [&](const std::string& type) {
    ChannelOptions options;
    options.type = type;
    s.Open(options, none);
    // Returns the handler calls made during this open and clears the list for the next.
    return std::exchange(events, {});
  };
  EXPECT_EQ(open("test"), (Events{"second test"}));
  // Adding `first` again moves it to the front rather than listing it twice: "other" below reaches
  // each handler once.
  s.server.manager.AddChannelOpenHandler(&first);
  EXPECT_EQ(open("test"), (Events{"first test"}));
  const std::size_t managerEvents = s.server.events.size();
  // "other" falls through both handlers to the manager, which logs the activity and its own
  // attempt.
  EXPECT_EQ(open("other"), (Events{"first other", "second other"}));
  EXPECT_EQ(Events(s.server.events.begin() + managerEvents, s.server.events.end()),
            (Events{"activity", "new channel other"}));

  s.server.manager.RemoveChannelOpenHandler(&first);
  // Only the first removal calls OnRemoved, so a single "first removed" is logged.
  s.server.manager.RemoveChannelOpenHandler(&first);  // not listed: nothing
  EXPECT_EQ(std::exchange(events, {}), (Events{"first removed"}));
  EXPECT_EQ(open("test"), (Events{"second test"}));
  s.server.manager.RemoveChannelOpenHandler(&second);
}

TEST(ChannelOpen, FromUs) {
  ChannelSession s;
  ChannelLog& log = s.NewLog();
  // Beyond the wait-object limit the channel stays the caller's.
  s.client.manager.maxWaitObjects = 2;
  s.client.manager.connectionWaitObjects = 1;
  ChannelOptions two;
  two.waitObjects = 2;
  // AddChannel throws for this channel, so the unique_ptr keeps it and frees it later.
  auto refused = std::make_unique<TestChannel>(s.client.manager, log, two);
  EXPECT_EQ(Thrown<SSH::Manager::TooManyWaitObjects>([&] { s.client.manager.AddChannel(refused.get()); }),
            "SSH: too many wait objects");
  EXPECT_FALSE(s.client.manager.AnyChannel());
  // A default channel still fits within the limit and takes number 0.
  EXPECT_EQ(s.client.manager.AddChannel(new TestChannel(s.client.manager, log))->LocalId(), 0u);
  // After that channel the count reaches the limit of 2, so adding the refused channel fails
  // again.
  EXPECT_EQ(s.client.manager.GetMaxWaitObjectCount(), 2u);
  EXPECT_THROW(s.client.manager.AddChannel(refused.get()), SSH::Manager::TooManyWaitObjects);
  refused.reset();
  s.client.manager.maxWaitObjects = 4032;

  // The server leaves the opens pending; its OPEN_FAILUREs come by hand.
  ChannelOptions pending;
  // 1000 polls keep the server's channels pending, so every OPEN_FAILURE here is built by hand.
  pending.polls = 1000;
  std::vector<TestChannel*> ours;
  std::vector<ChannelLog*> logs;
  for (int i = 0; i < 3; ++i) {
    const ChannelSession::Pair pair = s.Open({}, pending);
    ours.push_back(pair.ours);
    logs.push_back(pair.ourLog);
    // Number 0 is taken, so the pending channels get 1, 2 and 3.
    EXPECT_EQ(pair.ours->LocalId(), static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(pair.ours->GetState(), SSH::Channel::OPEN_SENT);
  }
  // Drops the three OPENs so that the next Sent call shows only the new one.
  s.Sent(s.client);
  // The description and language tag after the reason code are optional: a missing field shows up
  // in the event as empty.
  const struct {
    std::string fields;
    std::string event;
  } failures[] = {
      {"", "open failure 2  []"},
      {Str("no such host"), "open failure 2 no such host []"},
      {Str("kein Zugang") + Str("de"), "open failure 2 kein Zugang [de]"},
  };
  for (int i = 0; i < 3; ++i) {
    // OPEN_FAILURE for the client's channel i + 1 with reason 2; the channel is deleted and leaves
    // the table at once.
    s.FromServer(Msg({Byte(92), U32(i + 1), U32(2), failures[i].fields}));
    EXPECT_EQ(logs[i]->events, (Events{failures[i].event, "deleted"}));
    EXPECT_EQ(s.client.manager.GetChannel(i + 1), nullptr);
    if (i == 0) {
      // The freed number is the next channel's.
      const ChannelSession::Pair next = s.Start({}, pending);
      EXPECT_EQ(next.ours->LocalId(), 1u);
      // Window and maximum packet are both 32768, and the OPEN carries no open data.
      EXPECT_EQ(s.Sent(s.client), Events{Msg({Byte(90), Str("test"), U32(1), U32(32768), U32(32768)})});
      s.FromServer(Msg({Byte(92), U32(1), U32(1)}));
      EXPECT_EQ(next.ourLog->events, (Events{"open failure 1  []", "deleted"}));
    }
  }
  // Only channel 0 is still in the table, yet the count is 4: it covers the slots from 0 to 3,
  // emptied ones included.
  EXPECT_EQ(s.client.manager.GetChannelCount(), 4u);
  EXPECT_EQ(s.client.Failure(), "");
}

TEST(ChannelTable, NumbersReusedLowestFirst) {
  ChannelSession s;
  SSH::ChannelTable table;
  ChannelLog& log = s.NewLog();
  std::vector<TestChannel*> channels;
  for (int i = 0; i < 4; ++i) {
    channels.push_back(new TestChannel(s.client.manager, log));
    table.Add(channels.back());
    EXPECT_EQ(channels.back()->LocalId(), static_cast<std::uint32_t>(i));
  }
  // Removing 2 and then 1 empties both slots; the next Add takes the lowest free number, 1, not 2.
  table.Remove(2);
  table.Remove(1);
  table.Remove(7);  // beyond the end: nothing
  table.Remove(1);  // empty: nothing
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_EQ(table.Find(9), nullptr);
  EXPECT_EQ(table.Find(3), channels[3]);
  auto* again = new TestChannel(s.client.manager, log);
  table.Add(again);
  EXPECT_EQ(again->LocalId(), 1u);
  // Size stays at 4 slots, while Count before this Add was the 2 channels left in the table.
  EXPECT_EQ(table.Size(), 4u);
  // Each real Remove deleted its channel; the two no-op removals deleted nothing.
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "deleted"), 2);
}

}  // namespace
}  // namespace channel_open_tests
}  // namespace enginetest
