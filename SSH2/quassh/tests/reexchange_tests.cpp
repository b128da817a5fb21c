// Key re-exchange over the test pipe: started by either side, the new keys,
// and the messages held back until the peer's NEWKEYS, within their limits.
#include "SSH2/quassh/kex_names.h"
#include "channel_session.h"
#include "session_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace reexchange_tests {

using enginetest::Endpoint;
using enginetest::Session;
using enginetest::SessionOptions;
using enginetest::UserAuthRequest;
using qtest::Hex;

namespace {

// Joins the events from index from onward, each followed by ';', so a check sees only what
// happened after a snapshot; a from at or past the end gives "".
std::string Events(const Endpoint& e, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < e.events.size(); ++i) text += e.events[i] + ";";
  return text;
}

}  // namespace

TEST(Reexchange, EitherSideStarts) {
  // Two key-exchange methods, each re-exchange started by the client and then by the server: four
  // sessions in all.
  for (const char* kex : {SSH::kKexDhGroup1Sha1, SSH::kKexDhGexSha1}) {
    for (bool byClient : {true, false}) {
      const std::string name = std::string(kex) + (byClient ? " by the client" : " by the server");
      SessionOptions options;
      options.kex = kex;
      options.compression = "zlib";
      Session s(options);
      s.Connect();
      Endpoint& starter = byClient ? s.client : s.server;
      Endpoint& peer = byClient ? s.server : s.client;
      // Snapshots taken after the first exchange, so the re-exchange's effects can be told apart
      // from it.
      const std::string firstHash = Hex(s.client.transport.ExchangeHash());
      const std::string sessionId = Hex(s.client.transport.SessionId());
      const std::uint32_t clientOut = s.client.transport.OutSeq(), serverOut = s.server.transport.OutSeq();
      const std::size_t starterEvents = starter.events.size(), peerEvents = peer.events.size();

      // false here starts a re-exchange on an established session; Pump then runs until neither
      // side has bytes to move.
      starter.manager.SendKexInit(false);
      s.Pump();
      for (const Endpoint* e : {&s.client, &s.server}) {
        EXPECT_EQ(e->Failure(), "") << name;
        EXPECT_TRUE(e->InService()) << name;
        EXPECT_EQ(e->transport.KexCount(), 2u) << name;
        EXPECT_NE(Hex(e->transport.ExchangeHash()), firstHash) << name;
        // The exchange hash changes, but the session identifier stays the one from the first
        // exchange.
        EXPECT_EQ(Hex(e->transport.SessionId()), sessionId) << name;
      }
      EXPECT_EQ(starter.transport.KexReason(), 1u) << name;
      EXPECT_EQ(peer.transport.KexReason(), 2u) << name;
      EXPECT_EQ(Hex(s.client.transport.ExchangeHash()), Hex(s.server.transport.ExchangeHash())) << name;
      const std::string started = Events(starter, starterEvents), answered = Events(peer, peerEvents);
      // The starter's events begin with sending its own KEXINIT. The peer's events begin with
      // receiving one and only then sending its own.
      EXPECT_EQ(started.find("out 2;kexinit sent 2 1;"), 0u) << started;
      EXPECT_NE(started.find("kex complete 2 1;out 4;in 3;"), std::string::npos) << started;
      EXPECT_EQ(answered.find("in 2;out 2;kexinit sent 2 2;"), 0u) << answered;
      EXPECT_NE(answered.find("kex complete 2 2;out 4;in 3;"), std::string::npos) << answered;
      // On both sides the last event is the input state change that ends the re-exchange.
      EXPECT_EQ(started.substr(started.size() - 5), "in 6;") << name;
      EXPECT_EQ(answered.substr(answered.size() - 5), "in 6;") << name;
      // The host key is checked again, as a re-exchange.
      ASSERT_EQ(s.verifier.calls.size(), 2u) << name;
      // The verifier is called a second time, and the third element of that call is true.
      EXPECT_TRUE(std::get<2>(s.verifier.calls[1])) << name;

      // Sequence numbers go on, and the new keys carry messages both ways.
      EXPECT_GT(s.client.transport.OutSeq(), clientOut) << name;
      EXPECT_GT(s.server.transport.OutSeq(), serverOut) << name;
      // Each side's outgoing sequence number must match the other's incoming one, or the new keys'
      // MACs would not verify.
      EXPECT_EQ(s.client.transport.OutSeq(), s.server.transport.InSeq()) << name;
      EXPECT_EQ(s.server.transport.OutSeq(), s.client.transport.InSeq()) << name;
      // Message number 52 from the server and a USERAUTH_REQUEST from the client must reach the
      // other side's authenticator under the new keys.
      s.client.Write(UserAuthRequest("none"));
      s.server.Write("\x34");
      s.Pump();
      EXPECT_EQ(s.server.authenticator.messages, std::vector<std::string>{UserAuthRequest("none")}) << name;
      EXPECT_EQ(s.client.authenticator.messages, std::vector<std::string>{"\x34"}) << name;
    }
  }
}

// What the client writes before it sees the server's KEXINIT waits for the
// client's NEWKEYS; an IGNORE among it is handled at once.
TEST(Reexchange, MessagesWaitForTheNewKeys) {
  Session s;
  s.Connect();
  // Turns on debug logging so the queueing lines checked below are recorded.
  s.server.log.debug = true;
  const std::size_t serverEvents = s.server.events.size();
  const std::string first = UserAuthRequest("none"), second = UserAuthRequest("publickey", "\x01");

  // The client writes before any pump, so it has not yet read the server's KEXINIT when these
  // messages go out.
  s.server.manager.SendKexInit(false);
  s.client.Write(first);
  // An IGNORE message with an empty string; it is handled at once rather than queued, so its event
  // comes before the server's input state change.
  s.client.Write("\x02" + std::string(4, '\0'));
  s.client.Write(second);
  s.Pump();

  EXPECT_EQ(s.server.Failure(), "");
  EXPECT_EQ(s.server.authenticator.messages, (std::vector<std::string>{first, second}));
  const std::string events = Events(s.server, serverEvents);
  EXPECT_EQ(events.find("out 2;kexinit sent 2 1;ignore 5;in 2;"), 0u) << events;
  const std::string end = "in 6;auth 50;auth 50;";
  // The two queued requests reach the authenticator only after the final input state change;
  // std::min guards a shorter event string.
  EXPECT_EQ(events.substr(events.size() - std::min(events.size(), end.size())), end) << events;
  // The debug lines report running totals: after the second request the queue holds a + b bytes,
  // and after the first is processed b bytes remain.
  const std::string a = std::to_string(first.size()), b = std::to_string(second.size()),
                    both = std::to_string(first.size() + second.size());
  EXPECT_EQ(s.server.log.Of("debug"), (std::vector<std::string>{
                                          "Message queued for later processing - queued messages: 1, bytes: " + a,
                                          "Message queued for later processing - queued messages: 2, bytes: " + both,
                                          "Processing queued message of type SSH_MSG_USERAUTH_REQUEST, size " + a,
                                          "Remaining queued messages: 1, bytes: " + b,
                                          "Processing queued message of type SSH_MSG_USERAUTH_REQUEST, size " + b,
                                          "Remaining queued messages: 0, bytes: 0",
                                      }));
  EXPECT_EQ(s.server.manager.QueuedMessageCount(), 0u);
  EXPECT_EQ(s.server.manager.QueuedBytes(), 0u);
}

// During the first exchange nothing waits: a request before the service fails at once.
TEST(Reexchange, NothingHeldInTheFirstExchange) {
  Session s;
  // Start without Pump, so the client's request travels during the first exchange, before the
  // service starts.
  s.Start();
  s.client.Write(UserAuthRequest("none"));
  s.Pump();
  EXPECT_EQ(s.server.Failure(), "2: unexpected user auth packet: service not started");
  EXPECT_EQ(s.client.manager.GetDisconnectRecord().origin, SSH::DisconnectRecord::RECEIVED);
}

// A limit of n lets n + 1 messages wait; the next one ends the connection.
TEST(Reexchange, HeldBackWithinTheLimits) {
  const std::string request = UserAuthRequest("none");
  // Two requests' worth of bytes. With this limit a third request may still wait, while one byte
  // less rejects it.
  const std::uint64_t two = 2 * request.size();
  const char* const messages =
      "2: incoming message queue overflowed while waiting response to our key re-exchange request (too many messages)";
  const char* const bytes =
      "2: incoming message queue overflowed while waiting response to our key re-exchange request (too many bytes)";
  struct Case {
    std::uint64_t bytesLimit;
    std::uint64_t messagesLimit;
    std::size_t sent;
    const char* failure;
  } cases[] = {
      {1000, 0, 1, ""}, {1000, 0, 2, messages}, {1000, 2, 3, ""},   {1000, 2, 4, messages},
      {0, 1000, 1, ""}, {0, 1000, 2, bytes},    {two, 1000, 3, ""}, {two - 1, 1000, 3, bytes},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.bytesLimit) + " bytes, " + std::to_string(c.messagesLimit) +
                             " messages, " + std::to_string(c.sent) + " sent";
    SessionOptions options;
    options.queuedBytesLimit = c.bytesLimit;
    options.queuedMessagesLimit = c.messagesLimit;
    Session s(options);
    s.Connect();
    s.server.manager.SendKexInit(false);
    for (std::size_t i = 0; i < c.sent; ++i) s.client.Write(request);
    s.Pump();
    EXPECT_EQ(s.server.Failure(), c.failure) << name;
    // c.failure + 3 skips the "2: " prefix, leaving the description the client must receive in the
    // disconnect.
    if (*c.failure) {
      EXPECT_EQ(s.client.manager.GetDisconnectRecord().description, c.failure + 3) << name;
    } else {
      // Within the limits every request is delivered once the re-exchange completes.
      EXPECT_EQ(s.server.authenticator.messages.size(), c.sent) << name;
      EXPECT_TRUE(s.server.InService()) << name;
    }
  }
}

// Channel data the peer sent before it read our KEXINIT is bounded by the
// windows we granted, not by the byte limit; data beyond a window is the
// byte limit's again.
TEST(Reexchange, HeldBackDataWithinTheWindows) {
  const char* const bytes =
      "2: incoming message queue overflowed while waiting response to our key re-exchange request (too many bytes)";
  // Pieces of 8192 bytes with a window of 4 * 8192, so four pieces fill a channel's window
  // exactly.
  const std::string piece(8192, 'd');
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> messages;  // channel (0 or 1), and 0 data or 1 extended data 1
    const char* failure;
  } cases[] = {
      {"one window whole", {{0, 0}, {0, 1}, {0, 0}, {0, 1}}, ""},
      {"two windows whole", {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}, ""},
      // The fifth piece is beyond the window and takes the byte limit; the
      // sixth finds it passed.
      {"beyond the window", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::SessionOptions options;
    // The byte limit is far below one piece, so held data passes only through window accounting.
    options.queuedBytesLimit = 1000;
    enginetest::ChannelSession s(options);
    enginetest::ChannelOptions window;
    window.window = 4 * 8192;
    // Both channel pairs are opened before the re-exchange starts; their windows are what the held
    // data is measured against.
    const enginetest::ChannelSession::Pair pairs[] = {s.Open({}, window), s.Open({}, window)};
    s.server.manager.SendKexInit(false);
    std::string expected[2];
    for (const auto& [channel, extended] : c.messages) {
      // Data is addressed to the server-side channel's local id.
      const std::string recipient = enginetest::U32(pairs[channel].theirs->LocalId());
      // 94 is CHANNEL_DATA; 95 is CHANNEL_EXTENDED_DATA with data type code 1.
      s.client.Write(extended ? enginetest::Byte(95) + recipient + enginetest::U32(1) + enginetest::Str(piece)
                              : enginetest::Byte(94) + recipient + enginetest::Str(piece));
      expected[channel] += piece;
    }
    s.Pump();

    EXPECT_EQ(s.server.Failure(), c.failure);
    // A failing case has no delivery to check.
    if (*c.failure) continue;
    EXPECT_TRUE(s.server.InService());
    for (int channel : {0, 1}) {
      const enginetest::ChannelLog& log = *pairs[channel].theirLog;
      // Plain and extended data together must add up to everything sent on each channel.
      EXPECT_EQ(log.data.size() + (log.extended.count(1) ? log.extended.at(1).size() : 0), expected[channel].size());
    }
    EXPECT_EQ(s.server.manager.QueuedMessageCount(), 0u);
    // After delivery the held window bytes return to 0, so later held data starts from an empty
    // count.
    EXPECT_EQ(s.server.manager.QueuedWindowBytes(), 0u);
  }
}

}  // namespace reexchange_tests
