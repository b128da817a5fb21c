// The manager's message dispatch: the checks of every branch, the version
// lines, the transport-layer messages, the guess rule and its input bounds.
#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/kex_init_packet.h"
#include "session_pipe.h"

#include <cryptopp/sha.h>
#include <gtest/gtest.h>

namespace dispatch_tests {

using enginetest::Disconnect;
using enginetest::Drain;
using enginetest::Encoded;
using enginetest::Endpoint;
using enginetest::Put;
using enginetest::Session;
using enginetest::Thrown;
using enginetest::UserAuthRequest;
using qtest::Hex;
using qtest::Unhex;

namespace {

namespace In = SSH::InStates;
namespace Out = SSH::OutStates;

// Builds a payload of one message number followed by one SSH string, the shape of the service
// request (5) and service accept (6) cases below.
std::string Message(CryptoPP::byte number, const std::string& text) {
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, number);
    SSH::PutStdString(out, text);
  });
}

// Encodes a KEXINIT that offers the given key-exchange and host-key lists. It copies the cipher,
// MAC and compression lists from the transport itself, in both directions, so those always agree.
// Only the kex and host-key lists then decide whether the guess holds.
std::string KexInit(const std::string& kex, const std::string& hostKeys, bool guess, const SSH::TransportState& t) {
  SSH::KexInitPacket record;
  record.SetKexAlgorithms(kex);
  record.SetHostKeyAlgorithms(hostKeys);
  record.SetCiphers(t.EncryptionAlgorithms(), SSH::kClientToServer | SSH::kServerToClient);
  record.SetMacs(t.MacAlgorithms(), SSH::kClientToServer | SSH::kServerToClient);
  record.SetCompressions(t.CompressionAlgorithms(), SSH::kClientToServer | SSH::kServerToClient);
  record.m_firstKexPacketFollows = guess;
  return Encoded([&](CryptoPP::BufferedTransformation& out) { record.Encode(out); });
}

// A server method that takes every packet and never completes.
class CountingKexHandler : public SSH::KexHandler {
 public:
  explicit CountingKexHandler(const std::string& names) : KexHandler(names) {}
  std::uint32_t GetSide() const override { return SSH::kSideServer; }
  bool UsableForReexchange() const override { return true; }
  bool WorksWithoutHostKey() const override { return false; }
  void StartKeyExchange(CryptoPP::BufferedTransformation&) override { ++starts; }
  // Records each packet's message number and discards the rest of it. Returning false keeps the
  // exchange open, so every later kex packet also reaches this method and the test can see which
  // ones arrived.
  bool ProcessKexPacket(CryptoPP::BufferedTransformation& reader, CryptoPP::BufferedTransformation&) override {
    CryptoPP::byte number = 0;
    reader.Get(number);
    reader.Skip();
    numbers.push_back(number);
    return false;
  }
  CryptoPP::HashTransformation& GetHash() override { return m_hash; }

  int starts = 0;
  std::vector<int> numbers;

 private:
  CryptoPP::SHA1 m_hash;
};

}  // namespace

// Each check fails with its reason and text, and leaves the states and the output alone.
TEST(Dispatch, ChecksOfEveryBranch) {
  // The KEXINIT's lists do not matter here, as every KEXINIT case expects the same state failure.
  const std::string kexInit = Encoded([](CryptoPP::BufferedTransformation& out) { SSH::KexInitPacket().Encode(out); });
  const char* const kexInitText = "2: received KexInit packet inappropriate for current transport state";
  const std::uint32_t client = SSH::kSideClient, server = SSH::kSideServer;
  struct Case {
    const char* name;
    std::uint32_t side;
    std::uint32_t in;
    std::uint32_t out;
    std::string message;
    const char* failure;
  } cases[] = {
      {"kex packet outside DOING_IN_KEX", server, In::READY_FOR_KEX, Out::DOING_OUT_KEX, "\x1e",
       "2: unexpected key exchange packet"},
      {"kex packet before our KEXINIT", server, In::DOING_IN_KEX, Out::VERSION_SENT, "\x1e",
       "2: unexpected out transport state while handling received key exchange packet - should be DOING_OUT_KEX"},
      {"user auth before the service", server, In::WAITING_FOR_SERVICE_REQUEST, Out::NEWKEYS_SENT,
       UserAuthRequest("none"), "2: unexpected user auth packet: service not started"},
      {"service request to a client", client, In::WAITING_FOR_SERVICE_ACCEPT, Out::NEWKEYS_SENT,
       Message(5, "ssh-userauth"), "2: received packet meant for server"},
      {"service request again", server, In::IN_SERVICE, Out::IN_SERVICE, Message(5, "ssh-userauth"),
       "2: unexpected service request"},
      {"another service", server, In::WAITING_FOR_SERVICE_REQUEST, Out::NEWKEYS_SENT, Message(5, "ssh-connection"),
       "7: "},
      {"service accept to a server", server, In::WAITING_FOR_SERVICE_REQUEST, Out::NEWKEYS_SENT,
       Message(6, "ssh-userauth"), "2: received packet meant for client"},
      {"service accept too early", client, In::WAITING_FOR_NEWKEYS, Out::NEWKEYS_SENT, Message(6, "ssh-userauth"),
       "2: unexpected service accept packet"},
      {"KEXINIT before the version", server, In::WAITING_FOR_VERSION, Out::VERSION_SENT, kexInit, kexInitText},
      {"KEXINIT during the exchange", server, In::DOING_IN_KEX, Out::DOING_OUT_KEX, kexInit, kexInitText},
      {"KEXINIT before NEWKEYS", server, In::WAITING_FOR_NEWKEYS, Out::NEWKEYS_SENT, kexInit, kexInitText},
      {"KEXINIT once disconnected", server, In::DISCONNECTED, Out::DISCONNECTED, kexInit, kexInitText},
      {"NEWKEYS outside the exchange", server, In::IN_SERVICE, Out::IN_SERVICE, "\x15",
       "2: unexpected SSH_MSG_NEWKEYS"},
      {"second version line", server, In::READY_FOR_KEX, Out::DOING_OUT_KEX,
       "\xff"
       "SSH-2.0-again\r\n",
       "2: unexpected version prolog: not waiting for version string"},
      {"protocol 1.5", server, In::WAITING_FOR_VERSION, Out::VERSION_SENT,
       "\xff"
       "SSH-1.5-old\r\n",
       "2: protocol version not supported"},
      {"empty protocol", server, In::WAITING_FOR_VERSION, Out::VERSION_SENT,
       "\xff"
       "SSH--x\r\n",
       "2: protocol version not supported"},
      {"protocol 1.9", server, In::WAITING_FOR_VERSION, Out::VERSION_SENT,
       "\xff"
       "SSH-1.9-x\r\n",
       "2: protocol version not supported"},
      {"short DEBUG", server, In::IN_SERVICE, Out::IN_SERVICE, "\x04\x01\x00", "2: unexpected end of packet"},
      {"short UNIMPLEMENTED", server, In::IN_SERVICE, Out::IN_SERVICE, "\x03\x00", "2: unexpected end of packet"},
  };
  // Each case sets the in and out states directly rather than reaching them by a handshake, then
  // puts one whole message. Messages led by 0xff carry a version line, as their failure texts
  // show. The short DEBUG and UNIMPLEMENTED payloads end before their length or sequence field is
  // complete.
  for (const Case& c : cases) {
    Endpoint e(c.side);
    e.transport.SetInState(c.in);
    e.transport.SetOutState(c.out);
    // Putting with a message end makes the manager dispatch the payload at once. Disconnect turns
    // the CauseToDisconnect into "reason: description", so "7: " for the other service means
    // reason 7 with an empty description.
    EXPECT_EQ(Disconnect([&] { Put(e.manager, c.message, true); }), c.failure) << c.name;
    // A failed check must leave both states as set, post no event and write nothing, so no partial
    // reply goes out.
    EXPECT_EQ(e.transport.InState(), c.in) << c.name;
    EXPECT_EQ(e.transport.OutState(), c.out) << c.name;
    EXPECT_TRUE(e.events.empty()) << c.name;
    EXPECT_TRUE(e.wire.IsEmpty()) << c.name;
  }
}

TEST(Dispatch, VersionLines) {
  struct Case {
    std::string input;
    const char* protocol;
    const char* software;
    const char* comments;
    const char* whole;
  } cases[] = {
      {"hello there\r\nsecond line\nSSH-1.99-peer_1.0 some comments\r\r\n", "1.99", "peer_1.0", "some comments",
       "SSH-1.99-peer_1.0 some comments"},
      {"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", "2.0", "OpenSSH_9.2p1", "Debian-2", "SSH-2.0-OpenSSH_9.2p1 Debian-2"},
      {"SSH-3.1-x\n", "3.1", "x", "", "SSH-3.1-x"},
      {"SSH-2.0\r\n", "2.0", "", "", "SSH-2.0"},
  };
  // Text before the SSH- line is skipped, and CR and LF are cut from WholeLine. An extra CR before
  // LF is also cut from the comments. A line with no dash after the protocol leaves software and
  // comments empty.
  for (const Case& c : cases) {
    Endpoint server(SSH::kSideServer);
    // The rsa host key lets the server answer the peer's line with its own KEXINIT.
    server.transport.AddSigner(enginetest::KeygenSigner("rsa"));
    server.manager.SendVersion(SSH::VersionInfo("test server", true));
    server.Receive(c.input);
    // None of these lines is refused, protocols 1.99 and 3.1 included.
    EXPECT_EQ(server.Failure(), "") << c.input;
    const SSH::VersionInfo& peer = server.transport.PeerVersion();
    EXPECT_EQ(peer.ProtocolVersion(), c.protocol) << c.input;
    EXPECT_EQ(peer.SoftwareVersion(), c.software) << c.input;
    EXPECT_EQ(peer.Comments(), c.comments) << c.input;
    EXPECT_EQ(peer.WholeLine(), c.whole) << c.input;
    // The peer's version is answered with our KEXINIT.
    EXPECT_EQ(server.events, (std::vector<std::string>{"out 1", "in 1", "out 2", "kexinit sent 1 0"})) << c.input;
  }
}

// What a server writes after its version line when the peer's first line fails.
TEST(Dispatch, DisconnectsInTheClear) {
  struct Case {
    std::string input;
    std::string payload;
    std::size_t padding;
  } cases[] = {
      {std::string(300, 'A'), Unhex("01 00000002 0000001A") + "version info line too long" + Unhex("00000002") + "en",
       10},
      {"SSH-1.5-test\r\n", Unhex("01 00000002 0000001E") + "protocol version not supported" + Unhex("00000002") + "en",
       6},
  };
  for (const Case& c : cases) {
    Endpoint server(SSH::kSideServer);
    server.manager.SendVersion(SSH::VersionInfo("test server", true));
    EXPECT_EQ(Drain(server.wire), "SSH-2.0-9.99 quassh: test server\r\n");
    server.Receive(c.input);
    const std::string packet = Drain(server.wire);
    // Both payloads give a 52-byte packet length: 1 padding-length byte plus 41 payload bytes and
    // 10 of padding, or 45 and 6. With the 4-byte length field, both packets are 56 bytes, a
    // multiple of 8.
    const std::string header =
        Encoded([&](CryptoPP::BufferedTransformation& out) { SSH::PutUInt32(out, 52); }) + char(c.padding);
    ASSERT_EQ(packet.size(), 56u) << Hex(packet);
    // Only the length, the padding byte and the payload are compared; the random padding after
    // them is not.
    EXPECT_EQ(Hex(packet.substr(0, 5 + c.payload.size())), Hex(header + c.payload));
    EXPECT_EQ(server.events, (std::vector<std::string>{"out 1", "in 7", "out 5"}));
    const SSH::DisconnectRecord& record = server.manager.GetDisconnectRecord();
    EXPECT_EQ(record.origin, SSH::DisconnectRecord::SENT);
    EXPECT_EQ(record.reasonCode, 2u);
    EXPECT_EQ(server.Failure(), "2: " + record.description);
    // Nothing more once disconnected.
    server.manager.SendDisconnect(SSH::CauseToDisconnect(11, "again", "en"));
    EXPECT_TRUE(server.wire.IsEmpty());
  }
}

TEST(Dispatch, TransportMessagesInService) {
  Session s;
  s.Connect();
  ASSERT_TRUE(s.client.InService() && s.server.InService());
  const std::size_t clientEvents = s.client.events.size(), serverEvents = s.server.events.size();
  const std::size_t serverWarnings = s.server.log.Of("warning").size();

  std::vector<std::string> expectedClient, expectedServer;
  // Unknown numbers, also between the connection layer's, answered with their own sequence numbers.
  for (CryptoPP::byte number : {7, 19, 22, 254, 83, 101}) {
    expectedClient.push_back("unimplemented " + std::to_string(s.client.transport.OutSeq()));
    s.client.Write(std::string(1, static_cast<char>(number)) + "abc");
  }
  // The server reports an IGNORE by its payload length, here just the number byte.
  s.client.Write("\x02");
  expectedServer.push_back("ignore 1");
  // DEBUG with always-display 1, message "hello" and language "en".
  s.client.Write(Unhex("04 01 00000005") + "hello" + Unhex("00000002") + "en");
  expectedServer.push_back("debug 1 hello en");
  // Authentication messages the authenticator does not take draw UNIMPLEMENTED.
  s.server.authenticator.answer = false;
  expectedClient.push_back("unimplemented " + std::to_string(s.client.transport.OutSeq()));
  s.client.Write(UserAuthRequest("none"));
  expectedServer.push_back("auth 50");
  // Pump moves the packets between the two ends, so the reply arrives before the authenticator's
  // state changes.
  s.Pump();
  // After authentication they go to the hook, unanswered.
  s.server.authenticator.SetAuthenticated();
  s.client.Write(UserAuthRequest("password"));
  expectedServer.push_back("late 50");
  s.Pump();

  // Only events after the handshake count, hence the offsets taken before the writes.
  EXPECT_EQ(std::vector<std::string>(s.client.events.begin() + clientEvents, s.client.events.end()), expectedClient);
  EXPECT_EQ(std::vector<std::string>(s.server.events.begin() + serverEvents, s.server.events.end()), expectedServer);
  // Unread: the six unimplemented ones and the refused request.
  EXPECT_EQ(s.server.log.Of("warning").size() - serverWarnings, 7u);
  EXPECT_EQ(s.server.log.Of("warning").back(), "Packet not completely processed");
  // The refused request is not kept in the authenticator's messages.
  EXPECT_TRUE(s.server.authenticator.messages.empty());
}

TEST(Dispatch, PeerDisconnect) {
  Session s;
  s.Connect();
  const std::size_t serverEvents = s.server.events.size();
  // Reason 11 with its text and language must arrive whole in the server's record.
  s.client.manager.SendDisconnect(SSH::CauseToDisconnect(11, "bye now", "en"));
  s.Pump();
  // A received disconnect ends the server's session without a CauseToDisconnect of its own.
  EXPECT_EQ(s.server.Failure(), "");
  EXPECT_EQ(std::vector<std::string>(s.server.events.begin() + serverEvents, s.server.events.end()),
            (std::vector<std::string>{"in 7", "out 5"}));
  const SSH::DisconnectRecord& received = s.server.manager.GetDisconnectRecord();
  EXPECT_EQ(received.origin, SSH::DisconnectRecord::RECEIVED);
  EXPECT_EQ(received.reasonCode, 11u);
  EXPECT_EQ(received.description, "bye now");
  EXPECT_EQ(received.language, "en");
  EXPECT_EQ(s.client.manager.GetDisconnectRecord().origin, SSH::DisconnectRecord::SENT);
  // The sender moves both of its own states to DISCONNECTED as well.
  EXPECT_EQ(s.client.transport.InState(), In::DISCONNECTED);
  EXPECT_EQ(s.client.transport.OutState(), Out::DISCONNECTED);
}

// RFC 4253, 7: a key-exchange packet sent on a wrong guess is dropped, one only.
TEST(Dispatch, FirstKexPacketGuess) {
  const std::string group1 = SSH::kKexDhGroup1Sha1, group14 = SSH::kKexDhGroup14Sha1;
  const char* const act = "Will act on first key exchange method packet";
  const char* const ignore = "Will ignore first key exchange method packet";
  struct Case {
    const char* name;
    std::string kex;
    const char* hostKeys;
    bool guess;
    const char* log;
    std::vector<int> processed;
  } cases[] = {
      {"no guess", group14 + "," + group1, "ssh-dss,ssh-rsa", false, act, {30, 31}},
      {"right guess", group1 + "," + group14, "ssh-rsa,ssh-dss", true, act, {30, 31}},
      {"other method first", group14 + "," + group1, "ssh-rsa", true, ignore, {31}},
      {"other host key first", group1, "ssh-dss,ssh-rsa", true, ignore, {31}},
  };
  // The server's kex order is group1 then group14, and its only host key is rsa. A guess is right
  // when the client's first kex and host-key names equal those. "other method first" leads with
  // group14 and "other host key first" with ssh-dss, so both guesses are wrong. Without a guess,
  // the first packet is acted on.
  for (const Case& c : cases) {
    Endpoint server(SSH::kSideServer);
    auto handler = std::make_unique<CountingKexHandler>(group1 + "," + group14);
    CountingKexHandler& counting = *handler;
    server.kexHandler = std::move(handler);
    // The endpoint owns the handler through kexHandler and the transport only refers to it, so
    // counting stays valid while the case runs.
    server.transport.AddKexHandler(counting);
    server.transport.AddSigner(enginetest::KeygenSigner("rsa"));
    server.manager.SendVersion(SSH::VersionInfo("test server", true));
    server.Receive("SSH-2.0-peer\r\n");
    // The peer's KEXINIT, then packets 30 and 31, each put as one whole message.
    Put(server.manager, KexInit(c.kex, c.hostKeys, c.guess, server.transport), true);
    Put(server.manager,
        "\x1e"
        "first",
        true);
    Put(server.manager,
        "\x1f"
        "second",
        true);
    EXPECT_EQ(server.log.Of("info"), std::vector<std::string>{c.log}) << c.name;
    EXPECT_EQ(counting.starts, 1) << c.name;
    // On a wrong guess, packet 30 is dropped and only 31 reaches the handler; no more than one
    // packet is dropped.
    EXPECT_EQ(counting.numbers, c.processed) << c.name;
    // Only the dropped packet logs a warning.
    EXPECT_EQ(server.log.Of("warning").size(), c.processed.size() == 2 ? 0u : 1u) << c.name;
  }
}

TEST(Dispatch, InputBoundsAndCallerErrors) {
  Endpoint e(SSH::kSideServer);
  // A 262144-byte payload, the number plus 262143 bytes, is accepted and reported whole.
  Put(e.manager, "\x02" + std::string(262143, 'i'), true);
  EXPECT_EQ(e.events, std::vector<std::string>{"ignore 262144"});
  // Without a message end, these 200001 bytes stay buffered. Adding 62144 makes 262145, one byte
  // over, so the manager disconnects when the message ends.
  Put(e.manager, "\x02" + std::string(200000, 'i'));
  EXPECT_EQ(Disconnect([&] { Put(e.manager, std::string(62144, 'i'), true); }),
            "2: decompressed packet length too large");

  // An empty message is only reported.
  Endpoint empty(SSH::kSideServer);
  Put(empty.manager, "", true);
  EXPECT_EQ(empty.log.All(), "notice: Empty packet received, ignoring\n");
  EXPECT_TRUE(empty.events.empty());
  EXPECT_TRUE(empty.wire.IsEmpty());

  const CryptoPP::byte b = 2;
  const char* const nonblocking = "Manager: Nonblocking input is not implemented by this object.";
  // Every call with blocking false is refused with the same text.
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { empty.manager.Put2(&b, 1, 0, false); }), nonblocking);
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { empty.manager.ChannelPut2("", &b, 1, 0, false); }), nonblocking);
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { empty.manager.Flush(false, -1, false); }), nonblocking);
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { empty.manager.MessageSeriesEnd(-1, false); }), nonblocking);
  EXPECT_FALSE(empty.manager.Flush(true));
  // One byte put without a message end is held as partial input. A soft Flush still returns false,
  // but a hard one throws CannotFlush.
  empty.manager.Put(b);
  EXPECT_FALSE(empty.manager.Flush(false));
  EXPECT_EQ(Thrown<CryptoPP::CannotFlush>([&] { empty.manager.Flush(true); }),
            "Manager::ChannelFlush: the null channel has partial input and it cannot be flushed");
  // Five bytes that match no channel draw InvalidArgument rather than a disconnect.
  const std::string channel("\0\0\0\x02x", 5);
  EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { empty.manager.ChannelPut2(channel, &b, 1, 0, true); }),
            "Manager: channel name names no channel");
}

TEST(Dispatch, SendVersionOnlyFirst) {
  Endpoint e(SSH::kSideClient);
  e.manager.SendVersion(SSH::VersionInfo("test client", false));
  EXPECT_EQ(Drain(e.wire), "SSH-2.0-2.40 quassh: test client\r\n");
  EXPECT_EQ(e.transport.OwnVersion().WholeLine(), "SSH-2.0-2.40 quassh: test client");
  // The first SendVersion moved the out state past READY_TO_SEND_VERSION, so a second one raises a
  // disconnect cause instead of writing another line.
  EXPECT_EQ(Disconnect([&] { e.manager.SendVersion(SSH::VersionInfo("test client", false)); }),
            "2: unexpected out transport state while sending version - should be READY_TO_SEND_VERSION");
}

// An IGNORE that brings a 10-byte payload to the wire length of a 300-byte one.
TEST(Dispatch, LengthHidingIgnore) {
  struct Case {
    std::size_t payload;
    std::size_t padded;
    std::size_t zeros;  // npos: no IGNORE
  } cases[] = {{10, 300, 267},
               {299, 300, std::string::npos},
               {300, 300, std::string::npos},
               {301, 300, std::string::npos},
               {100, 300, 179}};
  // In the clear with 8-byte blocks, 10 and 300 payload bytes make 24- and 312-byte packets. The
  // 288-byte gap is filled by an IGNORE of 1+4+267 payload bytes. A 299-byte payload already pads
  // to 312, and 301 is over the target, so neither gets an IGNORE.
  for (const Case& c : cases) {
    Endpoint e(SSH::kSideClient);
    e.manager.SendVersion(SSH::VersionInfo("test client", false));
    Drain(e.wire);
    e.manager.SendLengthHidingIgnore(c.payload, c.padded);
    const std::string packet = Drain(e.wire);
    if (c.zeros == std::string::npos) {
      EXPECT_EQ(packet, "") << c.payload;
      continue;
    }
    // What the IGNORE adds to the payload's packet makes that of the padded length.
    EXPECT_EQ(packet.size(), e.transport.PacketSizeFor(c.padded) - e.transport.PacketSizeFor(c.payload)) << c.payload;
    const std::string payload = Unhex("02") + Encoded([&](CryptoPP::BufferedTransformation& out) {
                                  SSH::PutUInt32(out, static_cast<std::uint32_t>(c.zeros));
                                }) +
                                std::string(c.zeros, '\0');
    // The payload follows the 4-byte length and the padding-length byte: number 2, a uint32 count,
    // then that many zero bytes.
    EXPECT_EQ(Hex(packet.substr(5, payload.size())), Hex(payload)) << c.payload;
  }
}

}  // namespace dispatch_tests
