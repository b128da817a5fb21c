// The packet encoder and decoder: framing and padding over every stage, the
// version lines, the size and MAC checks, and the logs.
#include "SSH2/quassh/name_tables.h"
#include "SSH2/quassh/ssh_wire.h"
#include "packet_link.h"

#include <cryptopp/hmac.h>
#include <gtest/gtest.h>

namespace packet_codec_tests {

using enginetest::Algorithms;
using enginetest::Disconnect;
using enginetest::Encoded;
using enginetest::PacketLink;
using enginetest::Put;
using enginetest::RecordingLog;
using enginetest::Thrown;
using enginetest::UpperHex;
using enginetest::UserAuthRequest;
using qtest::Hex;
using qtest::Unhex;

namespace {

// Random bytes give payloads that zlib cannot shrink, alongside the compressible text.
std::string Random(CryptoPP::RandomNumberGenerator& rng, std::size_t length) {
  std::string bytes(length, '\0');
  rng.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(bytes.data()), length);
  return bytes;
}

// A clear packet with the fields as given (no MAC).
std::string Frame(std::uint32_t packetLength, std::uint8_t paddingLength, const std::string& rest) {
  // Writes the 4-byte length, the padding-length byte and the rest as given, without checking that
  // they agree, so malformed framings can be built.
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutUInt32(out, packetLength);
    SSH::PutByte(out, paddingLength);
    SSH::PutRaw(out, rest.data(), rest.size());
  });
}

}  // namespace

TEST(PacketCodec, PaddingFillsTheLastBlock) {
  // Total is 4 length bytes + 1 padding byte + payload + padding, rounded up to the block with at
  // least 4 padding bytes. Under "none", payload 0 gives 5 + 4 = 9, raised to 16, so padding is
  // 11. Under aes128-cbc, payload 8 gives 17, raised to 32, so padding is 19. Under 3des-cbc,
  // payload 300 gives 309, raised to 312, so padding is 7.
  struct Case {
    const char* cipher;
    std::size_t payload;
    std::size_t total;
    std::uint8_t padding;
  } cases[] = {
      {"none", 0, 16, 11},       {"none", 7, 16, 4},        {"none", 8, 24, 11},   {"aes128-cbc", 7, 16, 4},
      {"aes128-cbc", 8, 32, 19}, {"3des-cbc", 300, 312, 7}, {"arcfour", 7, 16, 4}, {"twofish-cbc", 23, 32, 4},
  };
  for (const Case& c : cases) {
    PacketLink link;
    link.Configure({c.cipher, "none", "none"});
    EXPECT_EQ(link.sender.PacketSizeFor(c.payload), c.total) << c.cipher << " " << c.payload;
    const std::string payload(c.payload, '\x02');
    const std::string packet = link.Send(payload);
    EXPECT_EQ(packet.size(), c.total) << c.cipher << " " << c.payload;
    if (std::string(c.cipher) == "none") {
      // The length field excludes itself, hence total − 4. Header and payload bytes are compared
      // only under "none", because a cipher scrambles them.
      EXPECT_EQ(Hex(packet.substr(0, 5)), Hex(Frame(static_cast<std::uint32_t>(c.total - 4), c.padding, "")));
      EXPECT_EQ(packet.substr(5, c.payload), payload);
    }
    // Each packet is decoded back, so the padding must come off leaving exactly the payload.
    link.Receive(packet);
    EXPECT_EQ(link.Messages(), std::vector<std::string>{payload}) << c.cipher << " " << c.payload;
  }
}

TEST(PacketCodec, LargestPayloadForASize) {
  // The cases fit this reading: the limit is rounded down to a block multiple, then the 5 header
  // bytes and the most padding a payload could need (4 plus one less than the block) are taken
  // off. For aes128-cbc, 35000 rounds to 34992, and 34992 − 5 − 19 = 34968. For "none", 288 − 5 −
  // 11 = 272. Limits too small for that give 0.
  struct Case {
    const char* cipher;
    std::size_t limit;
    std::size_t payload;
  } cases[] = {
      {"aes128-cbc", 35000, 34968}, {"aes128-cbc", 32768, 32744}, {"aes128-cbc", 10, 0}, {"aes128-cbc", 16, 0},
      {"aes128-cbc", 32, 8},        {"none", 288, 272},           {"none", 16, 0},       {"none", 7, 0},
  };
  for (const Case& c : cases) {
    PacketLink link;
    link.Configure({c.cipher, "none", "none"});
    EXPECT_EQ(link.sender.MaxPayloadFor(c.limit), c.payload) << c.cipher << " " << c.limit;
    // For a nonzero result, the packet it would make is checked to fit within the limit.
    if (c.payload != 0) {
      EXPECT_LE(link.sender.PacketSizeFor(c.payload), c.limit) << c.cipher << " " << c.limit;
    }
  }
}

// Every cipher, MAC and compression both ways; the decoder takes the packets
// whole or cut into pieces at any byte.
TEST(PacketCodec, RoundTripOverEveryStage) {
  struct Case {
    Algorithms algorithms;
    // chunk is the piece size the received bytes are cut into; npos hands over the whole stream at
    // once.
    std::size_t chunk;
  } cases[] = {
      {{"aes256-cbc", "hmac-sha1", "zlib"}, std::string::npos},
      {{"aes128-cbc", "hmac-sha1-96", "none"}, 7},
      {{"twofish256-cbc", "hmac-md5", "zlib"}, 16},
      {{"twofish-cbc", "hmac-md5-96", "none"}, std::string::npos},
      {{"twofish128-cbc", "none", "zlib"}, 5},
      {{"blowfish-cbc", "hmac-sha1", "none"}, std::string::npos},
      {{"3des-cbc", "hmac-md5", "zlib"}, 1},
      {{"arcfour", "hmac-sha1-96", "zlib"}, 3},
      {{"cast128-cbc", "hmac-md5-96", "none"}, std::string::npos},
      {{"none", "hmac-sha1", "zlib"}, 2},
  };
  CryptoPP::AutoSeededRandomPool rng;
  std::string text;
  // 2000 lines built from only 37 distinct numbers give text that zlib shrinks well.
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of a compressible message\n";
  const std::vector<std::string> payloads = {"\x05", Random(rng, 100), Random(rng, 5000), text, "\x02" + text};
  for (const Case& c : cases) {
    const std::string name = std::string(c.algorithms.cipher) + "/" + c.algorithms.mac + "/" +
                             c.algorithms.compression + " chunk " + std::to_string(c.chunk);
    PacketLink link;
    link.Configure(c.algorithms);
    std::string wire;
    // All packets are sent before any is received, so with a chunk size the pieces straddle packet
    // boundaries.
    for (const std::string& p : payloads) wire += link.Send(p);
    link.Receive(wire, c.chunk);
    EXPECT_EQ(link.Messages(), payloads) << name;
    // Each side counts one sequence number per packet, five here.
    EXPECT_EQ(link.sender.OutSeq(), payloads.size()) << name;
    EXPECT_EQ(link.receiver.InSeq(), payloads.size()) << name;
  }
}

TEST(PacketDecoder, VersionLines) {
  const std::string line254(252, 'v');  // with CR LF, 254 bytes
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> messages;
    // failure is the disconnect as "code: text", or "" when none occurs. In the name table, code 2
    // is SSH_DISCONNECT_PROTOCOL_ERROR. Each text line reaches the output as its own message,
    // prefixed with byte 0xff.
    const char* failure;
  } cases[] = {
      {"version line",
       {"SSH-2.0-peer\r\n"},
       {"\xff"
        "SSH-2.0-peer\r\n"},
       ""},
      {"banner and version in one chunk",
       {"hello\nSSH-2.0-peer\r\nrest"},
       {"\xff"
        "hello\n",
        "\xff"
        "SSH-2.0-peer\r\n"},
       ""},
      {"line in three pieces",
       {"SSH-2", ".0-pe", "er\n"},
       {"\xff"
        "SSH-2.0-peer\n"},
       ""},
      {"255 bytes with LF", {line254 + "x\r\n"}, {"\xff" + line254 + "x\r\n"}, ""},
      {"256 bytes with LF", {line254 + "xy\r\n"}, {}, "2: version info line too long"},
      {"254 bytes without LF wait", {line254 + "xy"}, {}, ""},
      {"255 bytes without LF", {line254 + "xyz"}, {}, "2: version info line too long"},
      {"255 bytes in two calls", {line254, "xyz"}, {}, "2: version info line too long"},
  };
  // A line of 255 bytes with its LF is accepted, and one of 256 is refused. Without an LF, 254
  // bytes wait for more while 255 already fail. Bytes from separate calls count toward the same
  // line.
  for (const Case& c : cases) {
    PacketLink link;
    // Puts the receiver in the state where incoming lines are read as text, not packets.
    link.receiver.SetInState(SSH::InStates::WAITING_FOR_VERSION);
    // Messages delivered before a failure are still compared afterwards.
    const std::string failure = Disconnect([&] {
      for (const std::string& chunk : c.chunks) link.Receive(chunk);
    });
    EXPECT_EQ(failure, c.failure) << c.name;
    EXPECT_EQ(link.Messages(), c.messages) << c.name;
  }
}

// Clear packets, checked in the order of the fields: length, block size,
// padding (before any MAC), payload length, MAC.
TEST(PacketDecoder, FramingFailures) {
  enginetest::ExchangeKeys keys;
  const std::string macKey = keys.Key('E', 20);
  // HMAC-SHA1 over the 4-byte sequence number, 0 for the first packet, followed by the clear
  // packet. The 20-byte digest is appended.
  auto withMac = [&](const std::string& packet) {
    CryptoPP::HMAC<CryptoPP::SHA1> hmac(reinterpret_cast<const CryptoPP::byte*>(macKey.data()), macKey.size());
    std::string mac(20, '\0');
    const std::string covered = std::string(4, '\0') + packet;  // sequence number 0
    hmac.CalculateDigest(reinterpret_cast<CryptoPP::byte*>(mac.data()),
                         reinterpret_cast<const CryptoPP::byte*>(covered.data()), covered.size());
    return packet + mac;
  };
  struct Case {
    const char* name;
    const char* mac;
    std::string bytes;
    // Code 5 is SSH_DISCONNECT_MAC_ERROR in the name table. A length of 131072 passes the length
    // check, but 131072 + 4 is not a block multiple. Padding 3 is refused although its MAC is
    // valid. Length 12 with padding 12 leaves 12 − 1 − 12 = −1 payload bytes.
    const char* failure;
  } cases[] = {
      {"131073", "none", Frame(131073, 4, "abc"), "2: packet length too large (131073), may be decryption problem"},
      {"131072 passes the length check", "none", Frame(131072, 4, "abc"),
       "2: packet size not a multiple of cipher block size"},
      {"not a multiple", "none", Frame(13, 4, "abc"), "2: packet size not a multiple of cipher block size"},
      {"padding 3 with a valid MAC", "hmac-sha1",
       withMac(Frame(12, 3,
                     "\x02"
                     "abcdefghij")),
       "2: padding too short"},
      {"padding longer than the packet", "none", Frame(12, 12, std::string(11, 'p')), "2: negative payload length"},
      {"wrong MAC", "hmac-sha1",
       Frame(12, 4,
             "\x02"
             "abcdefghij") +
           std::string(20, 'm'),
       "5: MAC check failed"},
      {"valid MAC", "hmac-sha1",
       withMac(Frame(12, 4,
                     "\x02"
                     "abcdefghij")),
       ""},
  };
  for (const Case& c : cases) {
    PacketLink link;
    // The link's keys come from the same ExchangeKeys that gave macKey, which the valid-MAC case
    // relies on.
    link.keys.k = keys.k;
    link.keys.h = keys.h;
    link.keys.sessionId = keys.sessionId;
    link.Configure({"none", c.mac, "none"});
    EXPECT_EQ(Disconnect([&] { link.Receive(c.bytes); }), c.failure) << c.name;
  }
}

// Under a cipher the checks report as soon as their bytes are in.
TEST(PacketDecoder, ChecksUnderACipher) {
  const Algorithms algorithms{"aes128-cbc", "hmac-sha1", "none"};
  // Offsets 20 and 100 lie inside the encrypted packet, and 120 lies in the MAC after it. Every
  // flip ends as a MAC failure.
  for (std::size_t flipped : {std::size_t{20}, std::size_t{100}, std::size_t{120}}) {
    PacketLink link;
    link.Configure(algorithms);
    std::string packet = link.Send(std::string(100, '\x5e'));
    // 100 payload bytes plus 5 header bytes make 105; with at least 4 padding bytes this rounds up
    // to 112. The HMAC-SHA1 MAC adds 20.
    ASSERT_EQ(packet.size(), 112u + 20u);
    packet[flipped] ^= 1;
    EXPECT_EQ(Disconnect([&] { link.Receive(packet); }), "5: MAC check failed") << flipped;
  }

  PacketLink link;
  link.Configure(algorithms);
  // One 16-byte AES block whose length field is too large. It is encrypted with the sender's own
  // cipher, so the receiver decrypts it correctly.
  std::string firstBlock = Frame(131073, 4, std::string(11, 'x'));
  CryptoPP::ByteQueue encrypted;
  // Sends the cipher's output to a local queue instead of the link. Only this one block reaches
  // the receiver, which must reject the length from it alone.
  link.sender.OutgoingCipher().Detach(new CryptoPP::Redirector(encrypted));
  Put(link.sender.OutgoingCipher(), firstBlock);
  EXPECT_EQ(Disconnect([&] { link.Receive(enginetest::Drain(encrypted)); }),
            "2: packet length too large (131073), may be decryption problem");
}

TEST(PacketEncoder, VersionLineLeavesUnframed) {
  PacketLink link;
  link.sendLog.send = true;
  link.sender.SetOutState(SSH::OutStates::READY_TO_SEND_VERSION);
  // The version line goes out exactly as put, unframed, and leaves the outgoing sequence number at
  // 0.
  EXPECT_EQ(link.Send("SSH-2.0-me\r\n"), "SSH-2.0-me\r\n");
  EXPECT_EQ(link.sender.OutSeq(), 0u);
  EXPECT_EQ(link.sendLog.Of("send"), std::vector<std::string>{"Sending version: " + UpperHex("SSH-2.0-me\r\n")});
}

// Each packet reaches the sink whole, in one put: a sink that sends as bytes
// come then never sends part of one.
TEST(PacketEncoder, EachPacketInOnePut) {
  class PutSizes : public CryptoPP::Bufferless<CryptoPP::Sink> {
   public:
    explicit PutSizes(std::vector<std::size_t>& sizes) : m_sizes(sizes) {}
    // Records the length of each non-empty put, so the test sees how many puts each packet took.
    std::size_t Put2(const CryptoPP::byte*, std::size_t length, int, bool) override {
      if (length != 0) m_sizes.push_back(length);
      return 0;
    }

   private:
    std::vector<std::size_t>& m_sizes;
  };
  PacketLink link;
  link.Configure({"aes128-cbc", "hmac-sha1", "none"});
  std::vector<std::size_t> sizes;
  SSH::PacketEncoder encoder(link.sender, new PutSizes(sizes));
  std::vector<std::size_t> expected;
  // Payload sizes run from one byte to past 130048. Each is expected as a single put of the packet
  // size plus 20 MAC bytes.
  for (std::size_t payload : {1, 1000, 32768 + 9, 130048 + 9}) {
    Put(encoder, std::string(payload, 'p'), true);
    expected.push_back(link.sender.PacketSizeFor(payload) + 20);
  }
  EXPECT_EQ(sizes, expected);
}

TEST(PacketCodec, LogLines) {
  const std::string secret = "pa55-w0rd-secret";
  const std::string password = UserAuthRequest("password", Encoded([&](CryptoPP::BufferedTransformation& out) {
                                                 SSH::PutBoolean(out, false);
                                                 SSH::PutStdString(out, secret);
                                               }));
  const std::string none = UserAuthRequest("none", "");
  const std::string response = Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, 61);
    SSH::PutUInt32(out, 1);
    SSH::PutStdString(out, secret);
  });
  const std::string debug = Unhex("04 01 00000002 6869 00000000");
  // Only the first 20 bytes of the password request are sent, cut before its method name ends.
  const std::string cut = password.substr(0, 20);  // the method name is not all there
  struct Case {
    const char* name;
    std::string payload;
    // shown says whether the log prints the payload bytes. Ignore messages, password requests, cut
    // requests and message 61 get a summary without data.
    bool shown;
  } cases[] = {
      {"debug", debug, true},        {"ignore", Unhex("02 00000003 616263"), false},
      {"password", password, false}, {"cut request", cut, false},
      {"none request", none, true},  {"publickey request", UserAuthRequest("publickey", std::string(1, '\0')), true},
      {"response", response, false},
  };
  // The sequence number grows by one per packet on both sides, so the last case runs at 6 and the
  // later sends at 7 and 8.
  std::uint32_t seq = 0;
  PacketLink link;
  link.Configure({"aes128-cbc", "hmac-md5", "zlib"});
  link.sendLog.SetAll(true);
  link.receiveLog.SetAll(true);
  for (const Case& c : cases) {
    const std::string packet = link.Send(c.payload);
    link.Receive(packet);
    // Both logs share one summary: message name, payload size and sequence number, then the data
    // in upper hex or "(Data not shown)".
    const std::string summary = " " + SSH::MessageName(static_cast<std::uint8_t>(c.payload[0])) + " (" +
                                std::to_string(c.payload.size()) + " bytes, seq nr " + std::to_string(seq++) + ")\n" +
                                (c.shown ? "Data: " + UpperHex(c.payload) : std::string("(Data not shown)"));
    EXPECT_EQ(link.sendLog.Of("send data").back(), "Sending" + summary) << c.name;
    EXPECT_EQ(link.receiveLog.Of("receive data").back(), "Received" + summary) << c.name;
    EXPECT_EQ(link.receiveLog.Of("raw").back(), "PacketDecoder RECEIVED: " + UpperHex(packet)) << c.name;
  }
  // With the data switches on, the plain summary channels stay empty.
  EXPECT_TRUE(link.sendLog.Of("send").empty());
  EXPECT_TRUE(link.receiveLog.Of("receive").empty());
  for (const RecordingLog* log : {&link.sendLog, &link.receiveLog}) {
    const std::string all = log->All();
    // The secret must appear nowhere in either log, neither as text nor in either hex form, and
    // that includes the raw line of each received packet.
    EXPECT_EQ(all.find(secret), std::string::npos);
    EXPECT_EQ(all.find(UpperHex(secret)), std::string::npos);
    EXPECT_EQ(all.find(Hex(secret)), std::string::npos);
  }

  // Without the data switches, summaries only; an empty packet has its own line.
  link.sendLog.sendData = link.receiveLog.receiveData = false;
  link.Receive(link.Send(debug));
  link.Receive(link.Send(""));
  // The debug payload is 1 + 1 + 4 + 2 + 4 = 12 bytes. An empty payload has no message byte, so
  // the sender names it 0 and the receiver reports it as empty.
  EXPECT_EQ(link.sendLog.Of("send"), (std::vector<std::string>{"Sending SSH_MSG_DEBUG (12 bytes, seq nr 7)",
                                                               "Sending 0 (unrecognized) (0 bytes, seq nr 8)"}));
  EXPECT_EQ(link.receiveLog.Of("receive"),
            (std::vector<std::string>{"Received SSH_MSG_DEBUG (12 bytes, seq nr 7)", "Received empty packet"}));
  EXPECT_EQ(link.Messages().back(), "");
}

// The payload collected for the receive log is bounded as the manager bounds messages.
TEST(PacketDecoder, DecompressedSizeBoundWhileLogging) {
  // 262144 zero bytes pass either way. 262145 fail only while the receive log is on; otherwise
  // they are delivered whole.
  for (bool logging : {false, true}) {
    for (std::size_t size : {std::size_t{262144}, std::size_t{262145}}) {
      PacketLink link;
      link.Configure({"aes128-cbc", "hmac-sha1", "zlib"});
      link.receiveLog.receive = logging;
      const std::string packet = link.Send(std::string(size, '\0'));
      // Zeros compress well, so the bound is met by the decompressed size, not the packet size.
      EXPECT_LT(packet.size(), 2000u);
      const std::string failure = Disconnect([&] { link.Receive(packet); });
      if (logging && size > 262144) {
        EXPECT_EQ(failure, "2: decompressed packet length too large");
      } else {
        EXPECT_EQ(failure, "") << size;
        EXPECT_EQ(link.Messages(), std::vector<std::string>{std::string(size, '\0')});
      }
    }
  }
}

TEST(PacketCodec, BlockingInputOnly) {
  PacketLink link;
  const CryptoPP::byte b = 0;
  // Passing blocking false makes both the encoder and the decoder throw an exception that names
  // them.
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { link.encoder.Put2(&b, 1, 0, false); }),
            "PacketEncoder: Nonblocking input is not implemented by this object.");
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { link.decoder.Put2(&b, 1, 0, false); }),
            "PacketDecoder: Nonblocking input is not implemented by this object.");
}

// Message ends reach the attachment only while the decoder's propagation is not 0.
TEST(PacketDecoder, SignalPropagation) {
  PacketLink link;
  // With propagation 0, the first packet's byte arrives but no message end follows it, leaving no
  // message and one retrievable byte.
  link.decoder.SetAutoSignalPropagation(0);
  link.Receive(link.Send("\x02"));
  EXPECT_EQ(link.received.NumberOfMessages(), 0u);
  EXPECT_EQ(link.received.MaxRetrievable(), 1u);
  link.decoder.SetAutoSignalPropagation(-1);
  // Under -1, the second packet's end is passed on. This closes a single message that holds both
  // packets' bytes.
  link.Receive(link.Send("\x03"));
  EXPECT_EQ(link.Messages(), std::vector<std::string>{"\x02\x03"});
}

}  // namespace packet_codec_tests
