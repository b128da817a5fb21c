// Diffie-Hellman key exchanges between our client and server handlers, judged
// by each other and by python3-paramiko.
#include "SSH2/quassh/dh_group.h"
#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/ssh_wire.h"
#include "SSH2/quassh/transport/key_derivation.h"
#include "kex_session.h"

#include <gtest/gtest.h>

namespace dh_kex_tests {

using enginetest::Disconnect;
using enginetest::Encoded;
using enginetest::FakeKexHandler;
using enginetest::KexSession;
using enginetest::KeygenSigner;
using enginetest::MpintHex;
using enginetest::Thrown;
using qtest::Hex;

namespace {

// The trailing space lets a subcommand and its arguments be appended directly.
std::string Tool() { return qtest::PythonCommand("paramiko_tool.py") + " "; }

std::string Str(const CryptoPP::SecByteBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// This gives the hex of the value as PutUInt32 encodes it, the same form in which the handler
// hashes the sizes.
std::string Uint32Hex(std::uint32_t value) {
  return Hex(Encoded([&](CryptoPP::BufferedTransformation& out) { SSH::PutUInt32(out, value); }));
}

// A message of the number and the fields the writer adds.
std::string Message(CryptoPP::byte number, const std::function<void(CryptoPP::BufferedTransformation&)>& fields) {
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, number);
    fields(out);
  });
}

std::string MpintMessage(CryptoPP::byte number, const CryptoPP::Integer& value) {
  return Message(number, [&](auto& out) { SSH::PutMpint(out, value); });
}

// The fields of a KEXDH_REPLY or KEX_DH_GEX_REPLY.
struct Reply {
  std::string hostKey;
  CryptoPP::Integer f;
  std::string signature;
};

// The message number is read and then ignored. The reply is taken field by field in the order
// ReplyMessage writes them.
Reply ParseReply(const std::string& message) {
  CryptoPP::StringStore in(message);
  CryptoPP::byte number;
  Reply r;
  SSH::GetByte(in, number);
  SSH::GetByteString(in, r.hostKey);
  SSH::GetMpint(in, r.f);
  SSH::GetByteString(in, r.signature);
  return r;
}

std::string ReplyMessage(CryptoPP::byte number, const Reply& r) {
  return Message(number, [&](auto& out) {
    SSH::PutByteString(out, r.hostKey);
    SSH::PutMpint(out, r.f);
    SSH::PutByteString(out, r.signature);
  });
}

// The paramiko hash case of the server's side of an exchange (colon-separated hex).
std::string HashCase(const KexSession& s) {
  // The fields are built from the server's state and handler, and their order is the order the
  // script rebuilds H from. Both version lines, both KEXINIT payloads and the host key blob always
  // come first.
  const SSH::TransportState& t = s.server.state;
  const SSH::DhKexHandler& h = *s.server.handler;
  std::string fields = Hex(t.ClientVersion().WholeLine()) + ":" + Hex(t.ServerVersion().WholeLine()) + ":" +
                       Hex(t.ClientKexInitPayload()) + ":" + Hex(t.ServerKexInitPayload()) + ":" + Hex(t.HostKeyBlob());
  std::string kind = "group";
  // In a group exchange, the sizes and the group go between the host key and e. An old-style
  // request carries only the preferred size, and the kind tag tells the script which layout to
  // expect.
  if (h.IsGroupExchange()) {
    kind = h.IsOldRequest() ? "gex-old" : "gex";
    if (!h.IsOldRequest()) fields += ":" + Uint32Hex(h.MinBits());
    fields += ":" + Uint32Hex(h.PreferredBits());
    if (!h.IsOldRequest()) fields += ":" + Uint32Hex(h.MaxBits());
    fields += ":" + MpintHex(h.Group().m_p) + ":" + MpintHex(h.Group().m_g);
  }
  // Every case ends with e, f and the shared secret as mpint hex.
  return kind + ":" + fields + ":" + MpintHex(h.E()) + ":" + MpintHex(h.F()) + ":" + MpintHex(t.SharedSecret());
}

const char* const kMethods[] = {SSH::kKexDhGroup1Sha1, SSH::kKexDhGroup14Sha1, SSH::kKexDhGexSha1};

}  // namespace

TEST(DhKexHandler, NamesAndSelection) {
  enginetest::RecordingVerifier verifier;
  // Each list is refused by both constructors. This covers an empty list, an unknown name, an
  // empty element between commas, and a list with a single unknown member, so one bad entry
  // rejects the whole list.
  for (const char* bad : {"", "curve25519-sha256", "diffie-hellman-group1-sha1,,diffie-hellman-group14-sha1",
                          "diffie-hellman-group1-sha1,diffie-hellman-group14-sha256"}) {
    EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { SSH::DhKexHandler server(bad); }),
              "DhKexHandler: key exchange algorithm unsupported")
        << bad;
    EXPECT_EQ(Thrown<CryptoPP::InvalidArgument>([&] { SSH::DhKexHandler client(bad, verifier); }),
              "DhKexHandler: key exchange algorithm unsupported")
        << bad;
  }
  SSH::DhKexHandler client(SSH::kKexDhGexSha1, verifier);
  SSH::DhKexHandler server(std::string(SSH::kKexDhGroup14Sha1) + "," + SSH::kKexDhGroup1Sha1);
  EXPECT_EQ(client.GetSide(), SSH::kSideClient);
  EXPECT_EQ(server.GetSide(), SSH::kSideServer);
  // With no sizes given, a client asks for at least 1024, prefers 2048 and accepts at most 8192.
  EXPECT_EQ(client.MinBits(), 1024u);
  EXPECT_EQ(client.PreferredBits(), 2048u);
  EXPECT_EQ(client.MaxBits(), 8192u);
  EXPECT_TRUE(server.UsableForReexchange());
  EXPECT_FALSE(server.WorksWithoutHostKey());
  EXPECT_EQ(server.GetHash().AlgorithmName(), "SHA-1");

  // A transport that negotiated a method of another handler.
  CryptoPP::AutoSeededRandomPool rng;
  SSH::TransportState state(rng, nullptr, 0, 0, -1);
  // The transport's only handler is a fake one for "m1", so "m1" is what gets negotiated.
  // SelectGroup on a DH client bound to that transport then finds no method of its own.
  FakeKexHandler other("m1", SSH::kSideClient);
  state.AddKexHandler(other);
  state.BuildKexInit();
  SSH::KexInitPacket peer = state.OwnKexInit();
  state.SetPeerKexInitPayload(KexSession::Payload(peer));
  state.Negotiate();
  client.SetTransport(&state);
  EXPECT_EQ(Thrown<CryptoPP::Exception>([&] { client.SelectGroup(); }),
            "DhKexHandler: key exchange algorithm unsupported");
}

// Each method with each host key, twice over one connection.
TEST(DhKexHandler, BothSidesAgreeAndTheSessionIdStays) {
  std::vector<std::string> hashCases, verifyCases;
  for (const char* method : kMethods) {
    for (const char* keyType : {"dsa", "rsa"}) {
      const std::string name = std::string(method) + " " + keyType;
      // One session runs both rounds, so the second round is a re-exchange over the keys set up by
      // the first.
      KexSession s(method, keyType);
      const bool gex = std::string(method) == SSH::kKexDhGexSha1;
      CryptoPP::SecByteBlock firstH;
      for (int round = 1; round <= 2; ++round) {
        s.Begin();
        // A group exchange takes four messages (34, 31, 32, 33), while a fixed group takes two
        // (30, 31).
        EXPECT_EQ(s.Run(), gex ? "C34 S31 C32 S33" : "C30 S31") << name;
        EXPECT_EQ(s.client.state.SharedSecret(), s.server.state.SharedSecret()) << name;
        EXPECT_EQ(s.client.state.ExchangeHash(), s.server.state.ExchangeHash()) << name;
        // H is 20 bytes, the size of a SHA-1 digest.
        EXPECT_EQ(s.client.state.ExchangeHashLength(), 20u);
        EXPECT_EQ(s.client.state.HostKeyBlob(), s.server.state.HostKeyBlob()) << name;
        if (round == 1) firstH = s.client.state.ExchangeHash();
        // The session id stays at the first round's H even after the second round. The check after
        // the loop confirms that the second H itself differed.
        EXPECT_EQ(s.client.state.SessionId(), firstH) << name;
        EXPECT_EQ(s.server.state.SessionId(), firstH) << name;
        // Group 1 uses a 1024-bit prime. Group 14, and a group exchange that prefers 2048 bits,
        // use a 2048-bit one.
        EXPECT_EQ(s.client.handler->Group().m_p.BitCount(),
                  std::string(method) == SSH::kKexDhGroup1Sha1 ? 1024u : 2048u);
        hashCases.push_back(HashCase(s));
        const Reply reply = ParseReply(s.reply);
        // Each verify case is host key, H and signature as hex joined by ':'. Hex of raw bytes
        // never contains ':', so the fields stay separable.
        verifyCases.push_back(Hex(reply.hostKey) + ":" + Hex(Str(s.server.state.ExchangeHash())) + ":" +
                              Hex(reply.signature));
      }
      EXPECT_NE(s.client.state.ExchangeHash(), firstH) << name;

      // The verifier saw K_S as sent and its algorithm, first as no re-exchange.
      const std::string algorithm = std::string(keyType) == "dsa" ? "ssh-dss" : "ssh-rsa";
      ASSERT_EQ(s.verifier.calls.size(), 2u);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(std::get<0>(s.verifier.calls[i]), s.server.state.HostKeyBlob());
        EXPECT_EQ(std::get<1>(s.verifier.calls[i]), algorithm);
        // The verifier is called once per round, and its re-exchange flag is true only on the
        // second call.
        EXPECT_EQ(std::get<2>(s.verifier.calls[i]), i == 1);
      }
      EXPECT_EQ(s.client.state.HostKeyAlgorithm(), algorithm);
    }
  }

  // paramiko rebuilds each H from the same values, and each signature over H verifies.
  std::string hashArgs, verifyArgs, expected, allOk;
  for (std::size_t i = 0; i < hashCases.size(); ++i) {
    hashArgs += " " + hashCases[i];
    verifyArgs += " " + verifyCases[i];
    // The 40 hex digits after the first ':' are H (20 bytes), which is what the hash subcommand
    // prints for the matching hash case.
    expected += verifyCases[i].substr(verifyCases[i].find(':') + 1, 40) + "\n";
    allOk += "ok\n";
  }
  EXPECT_EQ(qtest::Shell(Tool() + "hash" + hashArgs), expected);
  EXPECT_EQ(qtest::Shell(Tool() + "verify" + verifyArgs), allOk);
}

TEST(DhKexHandler, GroupsByRequestedSize) {
  struct Case {
    std::uint32_t n;
    unsigned int bits;
  } cases[] = {{1024, 1024}, {1025, 2048}, {4096, 2048}};
  // The preferred size alone decides the group: 1024 gives 1024 bits, while 1025 and 4096 both
  // give 2048. The minimum and maximum are echoed unchanged.
  for (const Case& c : cases) {
    KexSession s(SSH::kKexDhGexSha1, "rsa", 1024, c.n, 8192);
    s.Begin();
    EXPECT_EQ(s.Run(), "C34 S31 C32 S33") << c.n;
    EXPECT_EQ(s.server.handler->Group().m_p.BitCount(), c.bits) << c.n;
    EXPECT_EQ(s.server.handler->MinBits(), 1024u);
    EXPECT_EQ(s.server.handler->PreferredBits(), c.n);
    EXPECT_EQ(s.server.handler->MaxBits(), 8192u);
    EXPECT_FALSE(s.server.handler->IsOldRequest());
  }
}

TEST(DhKexHandler, OldRequestHashesTheSizeAlone) {
  struct Case {
    std::uint32_t n;
    std::uint32_t min;
    std::uint32_t max;
  } cases[] = {{2048, 1024, 8192}, {500, 500, 8192}, {9000, 1024, 9000}};
  std::string hashArgs, expected;
  for (const Case& c : cases) {
    KexSession s(SSH::kKexDhGexSha1, "dsa");
    s.Begin();
    // The client's new-style request is discarded, and the server receives instead a 30 that
    // carries only n.
    s.client.Take();  // the new-style request, replaced by an old one
    EXPECT_FALSE(s.server.Deliver(Message(30, [&](auto& out) { SSH::PutUInt32(out, c.n); })));
    EXPECT_TRUE(s.server.handler->IsOldRequest());
    // The bounds default to 1024 and 8192 and are widened to n when n falls outside them: n of 500
    // gives a minimum of 500, and n of 9000 a maximum of 9000.
    EXPECT_EQ(s.server.handler->MinBits(), c.min);
    EXPECT_EQ(s.server.handler->MaxBits(), c.max);
    // Deliver returns false while the exchange is still under way, and true only when the server
    // takes the client's e and finishes.
    EXPECT_FALSE(s.client.Deliver(s.server.Take()));  // the group; the client sends e
    EXPECT_TRUE(s.server.Deliver(s.client.Take()));
    hashArgs += " " + HashCase(s);
    expected += Hex(Str(s.server.state.ExchangeHash())) + "\n";
  }
  EXPECT_EQ(qtest::Shell(Tool() + "hash" + hashArgs), expected);
}

TEST(DhKexHandler, ExchangeFailures) {
  const CryptoPP::Integer& p1 = SSH::OakleyGroup2().m_p;
  const CryptoPP::Integer& p14 = SSH::OakleyGroup14().m_p;
  // The server's reply to the client's init with f replaced.
  auto replyWithF = [](KexSession& s, const CryptoPP::Integer& f) {
    s.server.Deliver(s.client.Take());
    Reply reply = ParseReply(s.server.Take());
    reply.f = f;
    s.client.Deliver(ReplyMessage(31, reply));
  };
  // The client's real request is dropped, and a forged group message with the given p and g = 2
  // goes to the client, which must validate it.
  auto group = [](KexSession& s, const CryptoPP::Integer& p) {
    s.client.Take();
    s.client.Deliver(Message(31, [&](auto& out) {
      SSH::PutMpint(out, p);
      SSH::PutMpint(out, 2);
    }));
  };
  struct Case {
    const char* name;
    const char* method;
    std::function<void(KexSession&)> run;
    const char* failure;  // "" when the step passes
    std::uint32_t minBits = 1024;
  } cases[] = {
      {"request number 40", SSH::kKexDhGexSha1,
       [](KexSession& s) { s.server.Deliver(Message(40, [](auto& out) { SSH::PutUInt32(out, 2048); })); },
       "2: unexpected message number 40, should be SSH_MSG_KEX_DH_GEX_REQUEST or SSH_MSG_KEX_DH_GEX_REQUEST_OLD"},
      {"init before the group", SSH::kKexDhGexSha1, [](KexSession& s) { s.server.Deliver(MpintMessage(32, 2)); },
       "2: unexpected message number 32, should be SSH_MSG_KEX_DH_GEX_REQUEST or SSH_MSG_KEX_DH_GEX_REQUEST_OLD"},
      {"short init", SSH::kKexDhGroup1Sha1, [](KexSession& s) { s.server.Deliver("\x1e"); },
       "2: unexpected end of packet"},
      {"reply of the group exchange", SSH::kKexDhGroup1Sha1,
       [](KexSession& s) {
         s.server.Deliver(s.client.Take());
         std::string reply = s.server.Take();
         reply[0] = 33;
         s.client.Deliver(reply);
       },
       "2: unexpected message number 33, should be 31"},
      {"host key of another algorithm", SSH::kKexDhGroup1Sha1,
       [](KexSession& s) {
         s.server.Deliver(s.client.Take());
         Reply reply = ParseReply(s.server.Take());
         // A DSA key arriving in an RSA session is rejected before the verifier is consulted,
         // which the empty call list confirms.
         reply.hostKey = Encoded([](auto& out) { KeygenSigner("dsa").EncodePublicKey(out); });
         s.client.Deliver(ReplyMessage(31, reply));
         EXPECT_TRUE(s.verifier.calls.empty());
       },
       "2: invalid host key algorithm"},
      {"refused host key", SSH::kKexDhGroup1Sha1,
       [](KexSession& s) {
         s.verifier.answer = false;
         s.Run();
       },
       "9: host key verification failed"},
      {"bad signature", SSH::kKexDhGroup14Sha1,
       [](KexSession& s) {
         s.server.Deliver(s.client.Take());
         Reply reply = ParseReply(s.server.Take());
         // Flipping the last bit of the signature must fail the check while everything else is
         // left intact.
         reply.signature[reply.signature.size() - 1] ^= 1;
         s.client.Deliver(ReplyMessage(31, reply));
       },
       "9: signature check failed"},
      {"e of 0", SSH::kKexDhGroup1Sha1, [](KexSession& s) { s.server.Deliver(MpintMessage(30, 0)); },
       "3: invalid DH value"},
      {"e of 1", SSH::kKexDhGroup1Sha1, [](KexSession& s) { s.server.Deliver(MpintMessage(30, 1)); },
       "3: invalid DH value"},
      {"e of p-1", SSH::kKexDhGroup1Sha1, [&](KexSession& s) { s.server.Deliver(MpintMessage(30, p1 - 1)); },
       "3: invalid DH value"},
      {"e of p", SSH::kKexDhGroup1Sha1, [&](KexSession& s) { s.server.Deliver(MpintMessage(30, p1)); },
       "3: invalid DH value"},
      {"e of -2", SSH::kKexDhGroup1Sha1, [](KexSession& s) { s.server.Deliver(MpintMessage(30, -2)); },
       "3: invalid DH value"},
      {"e of 2", SSH::kKexDhGroup1Sha1, [](KexSession& s) { EXPECT_TRUE(s.server.Deliver(MpintMessage(30, 2))); }, ""},
      {"e of p-2", SSH::kKexDhGroup1Sha1,
       [&](KexSession& s) { EXPECT_TRUE(s.server.Deliver(MpintMessage(30, p1 - 2))); }, ""},
      {"f of 0", SSH::kKexDhGroup1Sha1, [&](KexSession& s) { replyWithF(s, 0); }, "3: invalid DH value"},
      {"f of 1", SSH::kKexDhGroup1Sha1, [&](KexSession& s) { replyWithF(s, 1); }, "3: invalid DH value"},
      {"f of p-1", SSH::kKexDhGroup14Sha1, [&](KexSession& s) { replyWithF(s, p14 - 1); }, "3: invalid DH value"},
      {"f of p", SSH::kKexDhGroup14Sha1, [&](KexSession& s) { replyWithF(s, p14); }, "3: invalid DH value"},
      // Past the value check, the signature no longer matches.
      {"f of 2", SSH::kKexDhGroup1Sha1, [&](KexSession& s) { replyWithF(s, 2); }, "9: signature check failed"},
      {"f of p-2", SSH::kKexDhGroup1Sha1, [&](KexSession& s) { replyWithF(s, p1 - 2); }, "9: signature check failed"},
      {"2048-bit group for min 3072", SSH::kKexDhGexSha1, [](KexSession& s) { s.Run(); },
       "3: server-proposed DH group parameters did not validate", 3072},
      {"even p", SSH::kKexDhGexSha1, [&](KexSession& s) { group(s, p14 + 1); },
       "3: server-proposed DH group parameters did not validate"},
      {"p of 1024 bits for min 2048", SSH::kKexDhGexSha1, [&](KexSession& s) { group(s, p1); },
       "3: server-proposed DH group parameters did not validate", 2048},
      {"p of 8193 bits", SSH::kKexDhGexSha1, [&](KexSession& s) { group(s, CryptoPP::Integer::Power2(8192) + 1); },
       "3: server-proposed DH group parameters did not validate"},
      {"p that is no safe prime", SSH::kKexDhGexSha1, [&](KexSession& s) { group(s, p14 + 2); },
       "3: server-proposed DH group parameters did not validate"},
      {"negative p", SSH::kKexDhGexSha1, [&](KexSession& s) { group(s, -p14); },
       "3: server-proposed DH group parameters did not validate"},
  };
  for (const Case& c : cases) {
    // The preferred size is raised to at least the minimum, so a case with a minimum of 3072
    // prefers 3072 rather than 2048.
    KexSession s(c.method, "rsa", c.minBits, std::max<std::uint32_t>(c.minBits, 2048), 8192);
    s.Begin();
    // The cases fix e and f to lie between 2 and p-2: 0, 1, p-1, p and -2 are rejected, while 2
    // and p-2 pass the value check.
    EXPECT_EQ(Disconnect([&] { c.run(s); }), c.failure) << c.name;
  }
}

TEST(DhKexHandler, ServerWithoutHostKey) {
  KexSession s(SSH::kKexDhGroup1Sha1, "rsa");
  // A server whose null-capable handler let "null" be negotiated.
  CryptoPP::AutoSeededRandomPool rng;
  SSH::TransportState server(rng, nullptr, 0, 0, -1);
  // The fake handler is the one that lets "null" be the negotiated host key algorithm, as the
  // check on OwnKexInit below shows.
  FakeKexHandler anonymous("anon", SSH::kSideServer, true, true);
  SSH::DhKexHandler dh(SSH::kKexDhGroup1Sha1);
  server.AddKexHandler(dh);
  server.AddKexHandler(anonymous);
  server.BuildKexInit();
  EXPECT_EQ(server.OwnKexInit().m_hostKeyAlgorithms, "null");
  s.client.state.SetHostKeyAlgorithms("null");
  server.SetPeerKexInitPayload(KexSession::Payload(s.client.state.BuildKexInit()));
  server.Negotiate();
  EXPECT_EQ(server.NegotiatedHostKey(), "null");
  // After negotiating "null", the DH handler starts without complaint and refuses only when the
  // client's e arrives.
  dh.StartKeyExchange(s.server.out);
  CryptoPP::StringStore init(MpintMessage(30, 2));
  EXPECT_EQ(Disconnect([&] { dh.ProcessKexPacket(init, s.server.out); }),
            "3: this key exchange method not possible without a host key");
}

TEST(DhKexHandler, PacketsBeforeTheStart) {
  for (const char* method : kMethods) {
    KexSession s(method, "rsa");
    // Negotiated, but no handler started: neither side has a group.
    s.client.state.SetPeerKexInitPayload(KexSession::Payload(s.server.state.BuildKexInit()));
    // Both sides have negotiated but neither handler was started, so neither holds a group, and a
    // 30 or a 31 is an unexpected packet on either side.
    s.server.state.SetPeerKexInitPayload(KexSession::Payload(s.client.state.BuildKexInit()));
    s.client.state.Negotiate();
    s.server.state.Negotiate();
    EXPECT_EQ(Disconnect([&] { s.server.Deliver(MpintMessage(30, 2)); }), "2: unexpected key exchange packet")
        << method;
    EXPECT_EQ(Disconnect([&] { s.client.Deliver(MpintMessage(31, 2)); }), "2: unexpected key exchange packet")
        << method;
  }
}

TEST(DhKexHandler, OddServerKexInitIsHashedAsSent) {
  KexSession s(SSH::kKexDhGroup14Sha1, "dsa");
  // The hook alters the server's KEXINIT payload before it is sent. It sets the last byte of the
  // final reserved word to 7 and appends two extra bytes.
  s.Begin([](std::string& payload) {
    payload[payload.size() - 1] = 7;  // reserved word
    payload += "\xab\xcd";
  });
  EXPECT_EQ(s.Run(), "C30 S31");
  // Both sides hash the payload exactly as it was sent, extra bytes included, so H still matches.
  EXPECT_EQ(s.client.state.ExchangeHash(), s.server.state.ExchangeHash());
  EXPECT_EQ(s.client.state.ServerKexInitPayload().substr(s.client.state.ServerKexInitPayload().size() - 3),
            "\x07\xab\xcd");
}

// A client handler that the transport offers only in the first exchange.
class FirstExchangeOnly : public SSH::DhKexHandler {
 public:
  using DhKexHandler::DhKexHandler;
  // Returning false keeps the transport from offering this handler for any exchange after the
  // first.
  bool UsableForReexchange() const override { return false; }
};

TEST(DhKexHandler, FixedGroupAfterAGroupExchange) {
  enginetest::RecordingVerifier verifier;
  auto gexOnce = std::make_unique<FirstExchangeOnly>(SSH::kKexDhGexSha1, verifier);
  SSH::DhKexHandler group14(SSH::kKexDhGroup14Sha1, verifier);
  KexSession s(std::move(gexOnce), std::string(SSH::kKexDhGexSha1) + "," + SSH::kKexDhGroup14Sha1, "rsa");
  // The client's second handler gives the transport a fixed-group method to fall back on once the
  // group-exchange handler drops out.
  s.client.state.AddKexHandler(group14);
  s.Begin();
  EXPECT_EQ(s.Run(), "C34 S31 C32 S33");
  s.Begin();
  // On the second Begin, the transport has switched to the group 14 handler, and the server
  // follows with a fixed group.
  EXPECT_EQ(s.client.state.CurrentHandler(), &group14);
  EXPECT_EQ(s.Run(), "C30 S31");
  EXPECT_FALSE(s.server.handler->IsGroupExchange());
  EXPECT_EQ(s.client.state.ExchangeHash(), s.server.state.ExchangeHash());
}

TEST(KeyDerivation, MatchesParamiko) {
  CryptoPP::AutoSeededRandomPool rng;
  // The random secret is 2040 bits, and h and the other id are 20 random bytes each. Every line is
  // checked against the same values given to paramiko.
  CryptoPP::Integer k(rng, 2040);
  CryptoPP::SecByteBlock h(20), other(20);
  rng.GenerateBlock(h, h.size());
  rng.GenerateBlock(other, other.size());
  CryptoPP::SHA1 sha1;
  std::string args, expected;
  // The session id is either h itself, as in a first exchange, or a different value, so both
  // arrangements are covered.
  for (const CryptoPP::SecByteBlock* sessionId : {&h, &other}) {
    for (std::size_t length = 8; length <= 40; ++length) {
      args += " " + MpintHex(k) + ":" + Hex(Str(h)) + ":" + Hex(Str(*sessionId)) + ":ABCDEF:" + std::to_string(length);
      std::string line;
      for (char letter : std::string("ABCDEF")) {
        const CryptoPP::SecByteBlock material = SSH::DeriveKey(sha1, k, h, *sessionId, letter, length);
        // The output is a whole number of 20-byte digests: a length of 21 gives (21 + 19) / 20 *
        // 20 = 40.
        EXPECT_EQ(material.size(), (length + 19) / 20 * 20) << length;
        // Only the first length bytes of each letter's key are compared. The six keys of one
        // length form one ':'-joined line.
        line += (line.empty() ? "" : ":") + Hex(Str(material).substr(0, length));
      }
      expected += line + "\n";
    }
  }
  EXPECT_EQ(qtest::Shell(Tool() + "derive" + args), expected);

  // A key of 16 bytes takes one digest, one of 24 two.
  EXPECT_EQ(SSH::DeriveKey(sha1, k, h, h, 'C', 16).size(), 20u);
  EXPECT_EQ(SSH::DeriveKey(sha1, k, h, h, 'C', 24).size(), 40u);
}

}  // namespace dh_kex_tests
