// Global requests (RFC 4254, 4): replies matched in sending order, the
// keep-alives answered by the manager itself.
#include "channel_session.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace global_request_tests {
namespace {

using Events = std::vector<std::string>;

// Records "NAME reply 1 BYTES" and "NAME released".
class RecordingHandler : public SSH::GlobalRequestHandler {
 public:
  // By default a reply from this handler counts as activity; pass false to keep its replies out of
  // the events.
  RecordingHandler(const std::string& name, Events& events, bool activity = true)
      : m_name(name), m_events(events), m_activity(activity) {}
  // The manager asks this; the first test shows that a handler returning false leaves no
  // "activity" event for its reply.
  bool CountsAsActivity() override { return m_activity; }
  void OnReply(SSH::Manager&, bool success, CryptoPP::BufferedTransformation& reader) override {
    // success prints as 1 or 0, followed by whatever bytes are left in the reply after the message
    // number.
    m_events.push_back(m_name + " reply " + std::to_string(success) + " " + Drain(reader));
  }
  // Logged so the tests can see each handler released exactly once per request it held.
  void Release() override { m_events.push_back(m_name + " released"); }

 private:
  std::string m_name;
  // A reference: the events vector must outlive the handler.
  Events& m_events;
  bool m_activity;
};

// The server's events from a mark on.
Events Since(const Events& events, std::size_t mark) { return Events(events.begin() + mark, events.end()); }

TEST(GlobalRequest, RepliesInSendingOrder) {
  ChannelSession s;
  Events events;
  RecordingHandler first("first", events), second("second", events, false);
  int answered = 0;
  // The hook answers with "answer " plus the request data and reports failure only on its third
  // call, because ++answered is 1, 2 and then 3.
  s.server.manager.globalRequest = [&](CryptoPP::BufferedTransformation& reader,
                                       CryptoPP::BufferedTransformation& response) {
    Put(response, "answer " + Drain(reader));
    return ++answered != 3;
  };
  // Marks skip the events from setting up the session.
  const std::size_t serverMark = s.server.events.size(), clientMark = s.client.events.size();
  CryptoPP::StringStore data("request data");
  // Given a handler, the request asks for a reply; given nullptr, it does not, as the sent
  // messages below show.
  s.client.manager.SendGlobalRequest("first@example.test", &data, &first);
  s.client.manager.SendGlobalRequest("no-reply@example.test", nullptr, nullptr);
  s.client.manager.SendGlobalRequest("second@example.test", nullptr, &second);
  EXPECT_EQ(s.Sent(s.client), (Events{Msg({Byte(80), Str("first@example.test"), Byte(1), "request data"}),
                                      Msg({Byte(80), Str("no-reply@example.test"), Byte(0)}),
                                      Msg({Byte(80), Str("second@example.test"), Byte(1)})}));
  // Only the two requests that asked for a reply wait for one.
  EXPECT_EQ(s.client.manager.PendingRequestCount(), 2u);
  s.Pump();
  // The server logs "activity" before each request and passes each to the hook with its want_reply
  // flag.
  EXPECT_EQ(Since(s.server.events, serverMark),
            (Events{"activity", "global first@example.test 1", "activity", "global no-reply@example.test 0", "activity",
                    "global second@example.test 1"}));
  // The request without want_reply is not answered, whatever the hook wrote.
  EXPECT_EQ(s.Sent(s.server), (Events{Msg({Byte(81), "answer request data"}), Msg({Byte(82), "answer "})}));
  // Replies reach the handlers in the order the requests went out, and each handler is released
  // right after its reply.
  EXPECT_EQ(events, (Events{"first reply 1 answer request data", "first released", "second reply 0 answer ",
                            "second released"}));
  // The second handler's reply is no activity.
  EXPECT_EQ(Since(s.client.events, clientMark), Events{"activity"});
  // Every pending request has been answered.
  EXPECT_EQ(s.client.manager.PendingRequestCount(), 0u);
}

TEST(GlobalRequest, UnsolicitedAndReplacedReplies) {
  ChannelSession s;
  Events events;
  RecordingHandler first("first", events), second("second", events);
  std::size_t clientMark = s.client.events.size();
  // A reply with nothing pending still counts as activity and is logged as unsolicited with its
  // success flag, 0 here.
  s.FromServer(Msg({Byte(82), "extra"}));
  EXPECT_EQ(Since(s.client.events, clientMark), (Events{"activity", "unsolicited 0"}));

  s.client.manager.SendGlobalRequest("a", nullptr, &first);
  // The same handler may stand for more than one pending request.
  s.client.manager.SendGlobalRequest("b", nullptr, &first);
  s.client.manager.SendGlobalRequest("c", nullptr, &second);
  // Replacing a handler with itself neither releases it nor changes anything.
  s.client.manager.ReplaceRequestHandler(&first, &first);  // the same: nothing
  EXPECT_TRUE(events.empty());
  // Replacing it with nullptr releases it once for each of the two requests it held.
  s.client.manager.ReplaceRequestHandler(&first, nullptr);
  // std::exchange both checks and empties the events for the pump that follows.
  EXPECT_EQ(std::exchange(events, {}), (Events{"first released", "first released"}));
  clientMark = s.client.events.size();
  // This server has no hook set, so all three replies come back as failure with no data, as
  // "second reply 0 " shows.
  s.Pump();
  // The null handler takes the first two replies (as activity), the third
  // reaches its own handler.
  EXPECT_EQ(events, (Events{"second reply 0 ", "second released"}));
  // One activity event for each of the three replies: the two taken by the null handler, and the
  // one for "second", which keeps the default activity flag.
  EXPECT_EQ(Since(s.client.events, clientMark), (Events{"activity", "activity", "activity"}));
}

TEST(GlobalRequest, KeepAlivesAnsweredByTheManager) {
  ChannelSession s;
  Events events;
  RecordingHandler ours("ours", events, false), openssh("openssh", events, false);
  const std::size_t serverMark = s.server.events.size(), clientMark = s.client.events.size();
  // Both handlers are built with activity off, so their replies leave no client events.
  s.client.manager.SendGlobalRequest(SSH::kKeepAliveRequest, nullptr, &ours);
  s.client.manager.SendGlobalRequest(SSH::kOpenSshKeepAliveRequest, nullptr, &openssh);
  s.client.manager.SendGlobalRequest(SSH::kKeepAliveRequest, nullptr, nullptr);
  // kKeepAliveRequest goes out under this name, asking for a reply.
  EXPECT_EQ(s.Sent(s.client)[0], Msg({Byte(80), Str("keepalive@quassh.invalid"), Byte(1)}));
  s.Pump();
  // Only the two requests with handlers asked for a reply, so the third keep-alive draws none.
  EXPECT_EQ(s.Sent(s.server), (Events{Msg({Byte(81)}), Msg({Byte(81)})}));
  // The manager answers keep-alives itself: the server logs no activity and no global request.
  EXPECT_EQ(Since(s.server.events, serverMark), Events{});
  EXPECT_EQ(Since(s.client.events, clientMark), Events{});
  EXPECT_EQ(events, (Events{"ours reply 1 ", "ours released", "openssh reply 1 ", "openssh released"}));
}

}  // namespace
}  // namespace global_request_tests
}  // namespace enginetest
