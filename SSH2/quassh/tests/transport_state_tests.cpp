// The version record and the transport's configuration, side and results.
#include "SSH2/quassh/transport/transport_state.h"
#include "SSH2/quassh/transport/version_info.h"
#include "engine_support.h"

#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

namespace transport_state_tests {

using enginetest::Disconnect;
using enginetest::FakeKexHandler;
using enginetest::KeygenSigner;
using enginetest::Thrown;

namespace {

// Tests VersionInfo, which builds this program's version line from an application text or records
// a peer's. It also tests TransportState, which holds the algorithm lists, queue limits, signers,
// key-exchange handlers, protocol side, version lines and key-exchange results. The side is
// decided by the first call that implies one, and any later call implying the other side throws
// InvalidArgument and leaves it unchanged. Transport bundles a random pool with a state built from
// it, and kDefaultCiphers is the encryption list a fresh state offers.
const char kDefaultCiphers[] =
    "aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,cast128-cbc";

struct Transport {
  CryptoPP::AutoSeededRandomPool rng;
  // Queue limits of 1000 bytes and 10 messages, read back by QueuedBytesLimit and
  // QueuedMessagesLimit; the last argument, -1, is the outgoing compression level.
  SSH::TransportState state{rng, nullptr, 1000, 10, -1};
};

}  // namespace

TEST(VersionInfo, OwnLineFromTheApplicationText) {
  struct Case {
    std::string text;
    bool testVersion;
    const char* line;     // "" when refused
    const char* failure;  // InvalidDataFormat text
  } cases[] = {
      {"  MyApp 1.0  ", false, "SSH-2.0-2.40 quassh: MyApp 1.0", ""},
      {"  MyApp 1.0  ", true, "SSH-2.0-9.99 quassh: MyApp 1.0", ""},
      {"~!", false, "SSH-2.0-2.40 quassh: ~!", ""},
      {"   ", false, "", "appNameAndVersion must not be empty"},
      {"", false, "", "appNameAndVersion must not be empty"},
      {"My\tApp", false, "", "appNameAndVersion contains invalid characters"},
      {"\t", false, "", "appNameAndVersion contains invalid characters"},
      {"App\x80", false, "", "appNameAndVersion contains invalid characters"},
      {"App\x7f", false, "", "appNameAndVersion contains invalid characters"},
      {std::string(233, 'a'), false, "", "appNameAndVersion is too large"},
  };
  for (const Case& c : cases) {
    // A non-empty expected line marks a case that must succeed; the others must throw the given
    // text.
    if (*c.line) {
      SSH::VersionInfo v(c.text, c.testVersion);
      EXPECT_EQ(v.WholeLine(), c.line) << c.text;
      EXPECT_EQ(v.ProtocolVersion(), "2.0");
      EXPECT_EQ(v.SoftwareVersion(), c.testVersion ? "9.99" : "2.40");
      // The line is "SSH-2.0-", the software version, a space and comments starting "quassh: ";
      // that prefix is 21 characters, so 232 text characters give the 253-character maximum.
      EXPECT_EQ("SSH-2.0-" + v.SoftwareVersion() + " " + v.Comments(), v.WholeLine());
    } else {
      EXPECT_EQ(Thrown<CryptoPP::InvalidDataFormat>([&] { SSH::VersionInfo(c.text, c.testVersion); }), c.failure)
          << c.text;
    }
  }
  // 232 characters after stripping make the longest line, 253 characters.
  EXPECT_EQ(SSH::VersionInfo(" " + std::string(232, 'a') + " ", false).WholeLine().size(), 253u);
}

TEST(VersionInfo, PeerKinds) {
  struct Case {
    const char* software;
    const char* comments;
    bool quassh;
    bool shortHmacSha1Key;
  } cases[] = {
      {"2.40", "quassh", true, false},
      {"2.40", "quassh: MyApp 1.0", true, false},
      {"2.40", "quassh-test", true, false},
      {"2.40", "quassh ", true, false},
      {"2.40", "quasshx", false, false},
      {"2.40", "quassh1", false, false},
      {"2.40", "quassh\t", false, false},
      {"2.40", "quass", false, false},
      {"2.40", "", false, false},
      {"2.40", "QUASSH", false, false},
      {"2.2.0", "SSH Secure Shell", false, true},
      {"2.3.0", "SSH Secure Shell (non-commercial)", false, true},
      {"2.3.1", "SSH Secure Shell", false, false},
      {"2.1", "F-SECURE SSH", false, true},
      {"2.0.13", "F-SECURE SSH 2.0", false, true},
      {"2.20", "SSH Secure Shell", false, false},
      {"2.2.0", "OpenSSH", false, false},
  };
  for (const Case& c : cases) {
    SSH::VersionInfo v("2.0", c.software, c.comments, std::string("SSH-2.0-") + c.software + " " + c.comments);
    EXPECT_EQ(v.IsQuasshPeer(), c.quassh) << c.comments;
    EXPECT_EQ(v.PeerNeedsShortHmacSha1Key(), c.shortHmacSha1Key) << c.software << " " << c.comments;
  }
}

TEST(TransportState, DefaultsLeaveTheSideOpen) {
  Transport t;
  EXPECT_EQ(t.state.Side(), SSH::kSideUndetermined);
  EXPECT_EQ(t.state.EncryptionAlgorithms(), kDefaultCiphers);
  EXPECT_EQ(t.state.MacAlgorithms(), "hmac-sha1,hmac-md5,hmac-sha1-96,hmac-md5-96");
  EXPECT_EQ(t.state.CompressionAlgorithms(), "zlib,none");
  EXPECT_EQ(t.state.HostKeyAlgorithms(), "ssh-rsa,ssh-dss");
  EXPECT_EQ(t.state.QueuedBytesLimit(), 1000u);
  EXPECT_EQ(t.state.QueuedMessagesLimit(), 10u);
  EXPECT_EQ(t.state.InSeq(), 0u);
  EXPECT_EQ(t.state.OutSeq(), 0u);
  EXPECT_EQ(t.state.KexCount(), 0u);
  EXPECT_TRUE(t.state.SessionId().empty());
  EXPECT_EQ(t.state.CurrentHandler(), nullptr);
  EXPECT_EQ(t.state.ChosenSigner(), nullptr);
}

TEST(TransportState, SideLatchesOnce) {
  const std::string conflict = "Operation conflicts with previous operations determining protocol side";
  FakeKexHandler client("x", SSH::kSideClient);
  FakeKexHandler server("x", SSH::kSideServer);
  const Signer& dss = KeygenSigner("dsa");
  struct Case {
    const char* name;
    std::function<void(SSH::TransportState&)> first;
    std::function<void(SSH::TransportState&)> second;
    std::uint32_t side;  // after the first
  } cases[] = {
      {"signer after a client handler", [&](auto& s) { s.AddKexHandler(client); }, [&](auto& s) { s.AddSigner(dss); },
       SSH::kSideClient},
      {"host-key list on a server", [&](auto& s) { s.AddSigner(dss); },
       [&](auto& s) { s.SetHostKeyAlgorithms("ssh-dss"); }, SSH::kSideServer},
      {"server handler after host-key list", [&](auto& s) { s.SetHostKeyAlgorithms("ssh-dss"); },
       [&](auto& s) { s.AddKexHandler(server); }, SSH::kSideClient},
      {"client side after server side", [&](auto& s) { s.SetProtocolSide(SSH::kSideServer); },
       [&](auto& s) { s.SetProtocolSide(SSH::kSideClient); }, SSH::kSideServer},
  };
  for (const Case& c : cases) {
    Transport t;
    c.first(t.state);
    EXPECT_EQ(t.state.Side(), c.side) << c.name;
    // The conflicting call throws, and the side must still be the one the first call set.
    EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { c.second(t.state); }), conflict) << c.name;
    EXPECT_EQ(t.state.Side(), c.side) << c.name;
  }

  // The same side again is no conflict.
  Transport t;
  // A server handler, a signer and an explicit server side all agree, so none of them throws.
  t.state.AddKexHandler(server);
  t.state.AddSigner(dss);
  t.state.SetProtocolSide(SSH::kSideServer);
  EXPECT_TRUE(t.state.IsServer());
  EXPECT_FALSE(t.state.IsClient());
}

TEST(TransportState, OneSignerPerAlgorithm) {
  Transport t;
  const Signer& dss = KeygenSigner("dsa");
  const Signer& rsa = KeygenSigner("rsa");
  t.state.AddSigner(dss);
  EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { t.state.AddSigner(dss); }),
            "TransportState: a signer for algorithm 'ssh-dss' has already been added");
  t.state.AddSigner(rsa);
  // SignerNames joins the signers' algorithm names with commas, here ssh-dss and then ssh-rsa.
  EXPECT_EQ(t.state.SignerNames(), "ssh-dss,ssh-rsa");
  EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { t.state.AddSigner(rsa); }),
            "TransportState: a signer for algorithm 'ssh-rsa' has already been added");
}

TEST(TransportState, ListSettersTakeSupportedNamesOnly) {
  using Setter = void (SSH::TransportState::*)(const std::string&);
  using Getter = const std::string& (SSH::TransportState::*)() const;
  struct Kind {
    Setter set;
    Getter get;
    const char* good;
    const char* failure;
  } kinds[] = {
      {&SSH::TransportState::SetEncryptionAlgorithms, &SSH::TransportState::EncryptionAlgorithms, "aes128-cbc,none",
       "KexInitPacket::SetEncryptionAlgorithms(): invalid algorithm list"},
      {&SSH::TransportState::SetMacAlgorithms, &SSH::TransportState::MacAlgorithms, "hmac-md5-96,none,hmac-md5-96",
       "KexInitPacket::SetMacAlgorithms(): invalid algorithm list"},
      {&SSH::TransportState::SetCompressionAlgorithms, &SSH::TransportState::CompressionAlgorithms, "none",
       "KexInitPacket::SetCompressionAlgorithms(): invalid algorithm list"},
  };
  // An empty list, unknown names, an empty item, a leading comma and upper case are all refused,
  // while a name may repeat, as in the MAC list with hmac-md5-96 twice.
  const std::string badLists[] = {"", "aes128", "rot13", "none,,none", ",none", "NONE"};
  for (const Kind& k : kinds) {
    Transport t;
    (t.state.*k.set)(k.good);
    EXPECT_EQ((t.state.*k.get)(), k.good);
    for (const std::string& bad : badLists) {
      EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { (t.state.*k.set)(bad); }), k.failure) << bad;
      // A refused list leaves the previous one in place, and none of these setters decides the
      // side.
      EXPECT_EQ((t.state.*k.get)(), k.good) << bad;
    }
    EXPECT_EQ(t.state.Side(), SSH::kSideUndetermined);
  }
  Transport t;
  t.state.SetHostKeyAlgorithms("anything,at all");  // unchecked
  EXPECT_EQ(t.state.HostKeyAlgorithms(), "anything,at all");
}

TEST(TransportState, ChecksBySideAndState) {
  Transport client, server;
  client.state.SetProtocolSide(SSH::kSideClient);
  server.state.SetProtocolSide(SSH::kSideServer);
  // The in and out states are plain numbers that the Require checks below compare against.
  server.state.SetInState(4);
  server.state.SetOutState(3);
  struct Case {
    const char* name;
    std::function<void()> check;
    const char* failure;
  } cases[] = {
      {"client on client", [&] { client.state.RequireClient(); }, ""},
      {"server on client", [&] { client.state.RequireServer(); }, "2: received packet meant for server"},
      {"client on server", [&] { server.state.RequireClient(); }, "2: received packet meant for client"},
      {"in state", [&] { server.state.RequireInState(4, "wrong in"); }, ""},
      {"other in state", [&] { server.state.RequireInState(3, "wrong in"); }, "2: wrong in"},
      {"out state", [&] { server.state.RequireOutState(3, "wrong out"); }, ""},
      {"other out state", [&] { server.state.RequireOutState(4, "wrong out"); }, "2: wrong out"},
  };
  // Disconnect gives "" when the check passes, and otherwise the disconnect text prefixed "2: ".
  for (const Case& c : cases) EXPECT_EQ(Disconnect(c.check), c.failure) << c.name;

  // The directions follow from the side: a client receives server-to-client and sends
  // client-to-server, and a server does the opposite.
  EXPECT_EQ(client.state.IncomingDirection(), SSH::kServerToClient);
  EXPECT_EQ(client.state.OutgoingDirection(), SSH::kClientToServer);
  EXPECT_EQ(server.state.IncomingDirection(), SSH::kClientToServer);
  EXPECT_EQ(server.state.OutgoingDirection(), SSH::kServerToClient);

  const SSH::VersionInfo ours("ours", false), theirs("theirs", false);
  // ClientVersion and ServerVersion sort own and peer versions by side: a client's own version is
  // the client version, and a server's own version is the server version.
  for (Transport* t : {&client, &server}) {
    t->state.SetOwnVersion(ours);
    t->state.SetPeerVersion(theirs);
  }
  EXPECT_EQ(client.state.ClientVersion().WholeLine(), ours.WholeLine());
  EXPECT_EQ(client.state.ServerVersion().WholeLine(), theirs.WholeLine());
  EXPECT_EQ(server.state.ClientVersion().WholeLine(), theirs.WholeLine());
  EXPECT_EQ(server.state.ServerVersion().WholeLine(), ours.WholeLine());
}

TEST(TransportState, FirstExchangeHashIsTheSessionId) {
  Transport t;
  const CryptoPP::SecByteBlock first(reinterpret_cast<const CryptoPP::byte*>("first hash"), 10);
  const CryptoPP::SecByteBlock second(reinterpret_cast<const CryptoPP::byte*>("second hash!"), 12);
  // Only the first exchange hash becomes the session id; the second replaces ExchangeHash alone,
  // and its 12 bytes set ExchangeHashLength.
  t.state.SetExchangeHash(first);
  t.state.SetExchangeHash(second);
  EXPECT_EQ(t.state.SessionId(), first);
  EXPECT_EQ(t.state.ExchangeHash(), second);
  EXPECT_EQ(t.state.ExchangeHashLength(), 12u);

  t.state.SetHostKey("blob", "ssh-rsa");
  EXPECT_EQ(t.state.HostKeyBlob(), "blob");
  EXPECT_EQ(t.state.HostKeyAlgorithm(), "ssh-rsa");
  // Incoming and outgoing sequence numbers count separately, one step per call.
  t.state.IncrementInSeq();
  t.state.IncrementOutSeq();
  t.state.IncrementOutSeq();
  EXPECT_EQ(t.state.InSeq(), 1u);
  EXPECT_EQ(t.state.OutSeq(), 2u);
}

}  // namespace transport_state_tests
