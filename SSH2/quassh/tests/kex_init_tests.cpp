// The KEXINIT record, our KEXINIT as the transport builds it, and negotiation.
#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/transport/kex_init_packet.h"
#include "SSH2/quassh/transport/transport_state.h"
#include "engine_support.h"

#include <cryptopp/osrng.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "winplat/testing.h"

namespace kex_init_tests {

using enginetest::Disconnect;
using enginetest::Encoded;
using enginetest::FakeKexHandler;
using enginetest::KeygenSigner;
using qtest::Hex;
using qtest::Unhex;

namespace {

// Both this list and kDefaultMacs are in the order the transport offers them; when the peer agrees
// on all of them, the first name, aes256-cbc, is chosen.
const char kDefaultCiphers[] =
    "aes256-cbc,twofish256-cbc,twofish-cbc,aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour,cast128-cbc";
const char kDefaultMacs[] = "hmac-sha1,hmac-md5,hmac-sha1-96,hmac-md5-96";
const std::string kDhNames =
    std::string(SSH::kKexDhGroup1Sha1) + "," + SSH::kKexDhGroup14Sha1 + "," + SSH::kKexDhGexSha1;

std::string Tool() { return qtest::PythonCommand("paramiko_tool.py") + " "; }

// Encodes a record as a KEXINIT payload, message number byte included, with no packet framing.
std::string Payload(const SSH::KexInitPacket& record) {
  return Encoded([&](CryptoPP::BufferedTransformation& out) { record.Encode(out); });
}

// A record that agrees with the transport's defaults on everything.
SSH::KexInitPacket Matching(const std::string& kex, const std::string& hostKeys) {
  // Sets the same ciphers, MACs and compressions for both directions.
  SSH::KexInitPacket r;
  r.SetKexAlgorithms(kex);
  r.SetHostKeyAlgorithms(hostKeys);
  r.SetCiphers(kDefaultCiphers, SSH::kClientToServer | SSH::kServerToClient);
  r.SetMacs(kDefaultMacs, SSH::kClientToServer | SSH::kServerToClient);
  r.SetCompressions("zlib,none", SSH::kClientToServer | SSH::kServerToClient);
  return r;
}

struct Transport {
  CryptoPP::AutoSeededRandomPool rng;
  // rng is declared first so it is built before state, which is constructed from it.
  SSH::TransportState state{rng, nullptr, 0, 0, -1};
};

// Both sides build their KEXINIT, receive the other's and negotiate.
void Meet(SSH::TransportState& client, SSH::TransportState& server) {
  // Each side must hold the other's payload before either side negotiates.
  client.SetPeerKexInitPayload(Payload(server.BuildKexInit()));
  server.SetPeerKexInitPayload(Payload(client.BuildKexInit()));
  client.Negotiate();
  server.Negotiate();
}

}  // namespace

TEST(KexInitPacket, FreshRecordEncodesEmptyLists) {
  SSH::KexInitPacket fresh;
  // Hex 14 is message number 20, followed by a 16-byte cookie of zeros; then come ten empty lists,
  // each as a four-byte zero length, the boolean byte and the reserved word, 62 bytes in all.
  std::string expected = "14" + std::string(32, '0');
  for (int i = 0; i < 10; ++i) expected += "00000000";
  expected +=
      "00"
      "00000000";
  EXPECT_EQ(Hex(Payload(fresh)), expected);
}

TEST(KexInitPacket, DecodeReadsTheLayout) {
  SSH::KexInitPacket record = Matching("k1,k2", "h");
  record.SetCiphers("c2s", SSH::kClientToServer);
  record.SetMacs("mac-s2c", SSH::kServerToClient);
  record.SetCompressions("zip", SSH::kClientToServer);
  record.m_languagesServerToClient = "en";
  record.m_firstKexPacketFollows = true;
  // A cookie of 0, 7, 14 ... 105, so that a decode that loses or shifts the cookie shows up.
  for (int i = 0; i < 16; ++i) record.m_cookie[i] = static_cast<CryptoPP::byte>(i * 7);
  const std::string payload = Payload(record);

  // A reserved word other than 0 and bytes after it are read over.
  std::string odd = payload;
  // Sets the last byte of the reserved word, then adds two extra bytes after the payload.
  odd[odd.size() - 1] = 7;
  odd += Unhex("aabb");
  for (const std::string& bytes : {payload, odd}) {
    SSH::KexInitPacket back;
    CryptoPP::StringStore in(bytes);
    back.Decode(in);
    EXPECT_EQ(Payload(back), payload);
  }
  // Any boolean byte but 0 reads as true.
  std::string two = payload;
  // The reserved word takes the last four bytes, so size - 5 is the boolean byte.
  two[two.size() - 5] = 2;
  SSH::KexInitPacket back;
  CryptoPP::StringStore in(two);
  back.Decode(in);
  EXPECT_TRUE(back.m_firstKexPacketFollows);

  struct Case {
    std::string bytes;
    const char* failure;
  } cases[] = {
      {payload.substr(0, payload.size() - 1), "2: unexpected end of packet"},
      {payload.substr(0, 17), "2: unexpected end of packet"},
      {"", "2: unexpected end of packet"},
      {Unhex("15") + payload.substr(1), "2: unexpected message number 21, should be 20"},
  };
  for (const Case& c : cases) {
    // Disconnect runs the lambda and returns the disconnect code and text, for example "2: ...".
    EXPECT_EQ(Disconnect([&] {
                SSH::KexInitPacket r;
                CryptoPP::StringStore source(c.bytes);
                r.Decode(source);
              }),
              c.failure)
        << Hex(c.bytes);
  }
}

TEST(KexInitPacket, BuiltRecordReadsBackInParamiko) {
  FakeKexHandler first("m1,m2", SSH::kSideClient);
  FakeKexHandler second("m2,m3", SSH::kSideClient);
  // Built with both trailing flags true, this handler adds "null" to the host-key list, as the
  // tool's second output line shows.
  FakeKexHandler anonymous("anon", SSH::kSideClient, true, true);
  FakeKexHandler dh(kDhNames, SSH::kSideServer);

  Transport client;
  client.state.AddKexHandler(first);
  client.state.AddKexHandler(second);
  // BuildKexInit clears the sent flag set here, so a fresh KEXINIT counts as not yet sent.
  client.state.SetOwnKexInitSent(true);
  const SSH::KexInitPacket& built = client.state.BuildKexInit();
  EXPECT_FALSE(client.state.OwnKexInitSent());
  EXPECT_EQ(client.state.OwnKexInitPayload(), Payload(built));
  // On the client side, the own payload is also the client payload that the transport keeps.
  EXPECT_EQ(client.state.ClientKexInitPayload(), client.state.OwnKexInitPayload());
  const std::string firstPayload = client.state.OwnKexInitPayload();

  Transport withNull;
  withNull.state.AddKexHandler(first);
  withNull.state.AddKexHandler(anonymous);
  withNull.state.BuildKexInit();

  Transport server;
  server.state.AddKexHandler(dh);
  // Signers added as dsa and then rsa make the server list ssh-dss first; the clients, which have
  // no signers, list ssh-rsa,ssh-dss.
  server.state.AddSigner(KeygenSigner("dsa"));
  server.state.AddSigner(KeygenSigner("rsa"));
  server.state.BuildKexInit();
  EXPECT_EQ(server.state.ServerKexInitPayload(), server.state.OwnKexInitPayload());

  // Everything after the host keys in the tool's output order: both cipher directions, both MAC
  // directions, both compressions, two empty language lists, the boolean and the reserved word.
  const std::string lists = std::string("|") + kDefaultCiphers + "|" + kDefaultCiphers + "|" + kDefaultMacs + "|" +
                            kDefaultMacs + "|zlib,none|zlib,none|||False|0";
  const std::string out =
      qtest::Shell(Tool() + "kexinit " + Hex(firstPayload) + " " + Hex(withNull.state.OwnKexInitPayload()) + " " +
                   Hex(server.state.OwnKexInitPayload()));
  // The names of two handlers merge in order with no duplicate, so m1,m2 and m2,m3 give m1,m2,m3.
  EXPECT_EQ(out, "m1,m2,m3|ssh-rsa,ssh-dss" + lists + "\n" +             //
                     "m1,m2,anon|ssh-rsa,ssh-dss,null" + lists + "\n" +  //
                     kDhNames + "|ssh-dss,ssh-rsa" + lists + "\n");

  // Each build draws a new cookie.
  client.state.BuildKexInit();
  // Bytes 1 to 16 of the payload are the cookie.
  EXPECT_NE(client.state.OwnKexInitPayload().substr(1, 16), firstPayload.substr(1, 16));
}

TEST(Negotiation, EachChoiceFailsWithItsText) {
  using Field = std::string SSH::KexInitPacket::*;
  struct Case {
    Field field;
    const char* failure;
  } cases[] = {
      {&SSH::KexInitPacket::m_kexAlgorithms, "3: failed to negotiate key exchange algorithm"},
      {&SSH::KexInitPacket::m_hostKeyAlgorithms, "3: failed to negotiate host key algorithm"},
      {&SSH::KexInitPacket::m_ciphersClientToServer, "3: failed to negotiate client to server encryption algorithm"},
      {&SSH::KexInitPacket::m_ciphersServerToClient, "3: failed to negotiate server to client encryption algorithm"},
      {&SSH::KexInitPacket::m_macsClientToServer, "3: failed to negotiate client to server MAC algorithm"},
      {&SSH::KexInitPacket::m_macsServerToClient, "3: failed to negotiate server to client MAC algorithm"},
      {&SSH::KexInitPacket::m_compressionsClientToServer,
       "3: failed to negotiate client to server compression algorithm"},
      {&SSH::KexInitPacket::m_compressionsServerToClient,
       "3: failed to negotiate server to client compression algorithm"},
  };
  FakeKexHandler handler("m1", SSH::kSideClient);
  for (const Case& c : cases) {
    Transport client;
    client.state.AddKexHandler(handler);
    client.state.BuildKexInit();
    SSH::KexInitPacket server = Matching("m1", "ssh-dss");
    // The spoiled list shares no name with the client's, so only this choice fails.
    server.*c.field = "other,names";
    client.state.SetPeerKexInitPayload(Payload(server));
    // Both flags are set before negotiating so the test can see the failure clear them.
    client.state.SetPeerKexInitHeld(true);
    client.state.SetOwnKexInitSent(true);
    EXPECT_EQ(Disconnect([&] { client.state.Negotiate(); }), c.failure);
    EXPECT_FALSE(client.state.PeerKexInitHeld());
    EXPECT_FALSE(client.state.OwnKexInitSent());
    // A failed negotiation also leaves PeerGuessedWrong true, though the peer set no guess.
    EXPECT_TRUE(client.state.PeerGuessedWrong()) << c.failure;
  }
}

TEST(Negotiation, HandlersAndHostKeys) {
  FakeKexHandler clientFirst("m1", SSH::kSideClient);
  FakeKexHandler clientAlso("m1,m2", SSH::kSideClient);
  FakeKexHandler serverHandler("m2,m1", SSH::kSideServer);
  FakeKexHandler serverOther("m3", SSH::kSideServer);
  const Signer& dss = KeygenSigner("dsa");
  const Signer& rsa = KeygenSigner("rsa");

  // The client's order decides; of two handlers naming the method, the first.
  Transport client, server;
  client.state.AddKexHandler(clientFirst);
  client.state.AddKexHandler(clientAlso);
  // The client lists ssh-dss first while the server added rsa first; the client's order decides,
  // giving ssh-dss.
  client.state.SetHostKeyAlgorithms("ssh-dss,ssh-rsa");
  server.state.AddKexHandler(serverOther);
  // The server's first handler does not name m1, so the second, which does, becomes current.
  server.state.AddKexHandler(serverHandler);
  server.state.AddSigner(rsa);
  server.state.AddSigner(dss);
  Meet(client.state, server.state);
  EXPECT_EQ(client.state.NegotiatedKex(), "m1");
  EXPECT_EQ(server.state.NegotiatedKex(), "m1");
  EXPECT_EQ(client.state.CurrentHandler(), &clientFirst);
  // Only the chosen handler is tied to the transport; the other one that names m1 stays unbound.
  EXPECT_EQ(clientFirst.GetTransport(), &client.state);
  EXPECT_EQ(clientAlso.GetTransport(), nullptr);
  EXPECT_EQ(server.state.CurrentHandler(), &serverHandler);
  EXPECT_EQ(server.state.NegotiatedHostKey(), "ssh-dss");
  EXPECT_EQ(server.state.ChosenSigner(), &dss);
  // The client signs nothing, so it has no signer chosen.
  EXPECT_EQ(client.state.ChosenSigner(), nullptr);
  for (SSH::TransportState* s : {&client.state, &server.state}) {
    for (std::uint32_t d : {SSH::kClientToServer, SSH::kServerToClient}) {
      // All defaults match, so each direction takes the first name of the client's list.
      EXPECT_EQ(s->NegotiatedCipher(d), "aes256-cbc");
      EXPECT_EQ(s->NegotiatedMac(d), "hmac-sha1");
      EXPECT_EQ(s->NegotiatedCompression(d), "zlib");
    }
  }

  // The peer offers a method that only a handler we lack implements.
  Transport lonely;
  FakeKexHandler only("m9", SSH::kSideServer);
  lonely.state.AddKexHandler(only);
  lonely.state.AddSigner(rsa);
  lonely.state.BuildKexInit();
  SSH::KexInitPacket peer = Matching("m9", "ssh-rsa");
  lonely.state.SetPeerKexInitPayload(Payload(peer));
  lonely.state.Negotiate();
  // Negotiation finds the handler from the names alone; this one was the only one added.
  EXPECT_EQ(lonely.state.CurrentHandler(), &only);

  // A host-key name that the peer and our list share but no signer has.
  peer = Matching("m9", "ssh-dss");
  SSH::KexInitPacket ours = Matching("m9", "ssh-rsa,ssh-dss");
  // The own payload is set directly, so its lists, and not the handlers and signers, decide what
  // is offered.
  lonely.state.SetOwnKexInitPayload(Payload(ours));
  lonely.state.SetPeerKexInitPayload(Payload(peer));
  EXPECT_EQ(Disconnect([&] { lonely.state.Negotiate(); }),
            "3: a host key for the negotiated host key algorithm could not be found");
  ours = Matching("m8,m9", "ssh-rsa");
  peer = Matching("m8", "ssh-rsa");
  lonely.state.SetOwnKexInitPayload(Payload(ours));
  lonely.state.SetPeerKexInitPayload(Payload(peer));
  // m8 is the only shared method, and no handler implements it.
  EXPECT_EQ(Disconnect([&] { lonely.state.Negotiate(); }),
            "3: a kex handler for the negotiated key exchange method could not be found");
  // The failed search leaves no handler current.
  EXPECT_EQ(lonely.state.CurrentHandler(), nullptr);
}

TEST(Negotiation, WholeNamesInTheClientsOrder) {
  Transport client, server;
  FakeKexHandler c("m1", SSH::kSideClient), s("m1", SSH::kSideServer);
  client.state.AddKexHandler(c);
  server.state.AddKexHandler(s);
  server.state.AddSigner(KeygenSigner("rsa"));
  client.state.SetEncryptionAlgorithms("aes256-cbc,aes128-cbc");
  // The server prefers aes128-cbc, but the client's order wins in both directions.
  server.state.SetEncryptionAlgorithms("aes128-cbc,aes256-cbc");
  Meet(client.state, server.state);
  EXPECT_EQ(client.state.NegotiatedCipher(SSH::kClientToServer), "aes256-cbc");
  EXPECT_EQ(server.state.NegotiatedCipher(SSH::kServerToClient), "aes256-cbc");

  // "aes128" is no element of "aes128-cbc".
  SSH::KexInitPacket peer = Matching("m1", "ssh-rsa");
  // Names must match as whole list elements; a prefix such as "aes128" matches nothing.
  peer.SetCiphers("aes128", SSH::kClientToServer);
  server.state.SetPeerKexInitPayload(Payload(peer));
  EXPECT_EQ(Disconnect([&] { server.state.Negotiate(); }),
            "3: failed to negotiate client to server encryption algorithm");
}

TEST(Negotiation, NullHostKeyAndReexchange) {
  FakeKexHandler anonymousClient("anon", SSH::kSideClient, true, true);
  FakeKexHandler onceOnly("m1", SSH::kSideClient, false);
  FakeKexHandler anonymousServer("anon,m1", SSH::kSideServer, true, true);

  Transport client, server;
  client.state.AddKexHandler(onceOnly);
  client.state.AddKexHandler(anonymousClient);
  server.state.AddKexHandler(anonymousServer);
  Meet(client.state, server.state);
  // The null-capable handler appends "null" to the client's default host keys; the server, with no
  // signers, offers "null" alone.
  EXPECT_EQ(client.state.ClientKexInit().m_hostKeyAlgorithms, "ssh-rsa,ssh-dss,null");
  EXPECT_EQ(server.state.ServerKexInit().m_hostKeyAlgorithms, "null");
  EXPECT_EQ(server.state.NegotiatedHostKey(), "null");
  EXPECT_EQ(server.state.ChosenSigner(), nullptr);
  // The client offers m1 first because its handler was added first, and its order beats the
  // server's "anon,m1".
  EXPECT_EQ(client.state.NegotiatedKex(), "m1");
  EXPECT_EQ(client.state.CurrentHandler(), &onceOnly);

  // After the first exchange the handler that cannot re-exchange is not offered.
  client.state.SetKexCount(1);
  server.state.SetKexCount(1);
  Meet(client.state, server.state);
  EXPECT_EQ(client.state.ClientKexInit().m_kexAlgorithms, "anon");
  EXPECT_EQ(client.state.CurrentHandler(), &anonymousClient);
  EXPECT_EQ(server.state.CurrentHandler(), &anonymousServer);

  // Without the null-capable handler the client offers its list alone.
  Transport plain;
  plain.state.AddKexHandler(onceOnly);
  plain.state.SetKexCount(1);
  // With only the handler that cannot re-exchange, the kex list goes out empty, and no "null" is
  // added.
  EXPECT_EQ(plain.state.BuildKexInit().m_hostKeyAlgorithms, "ssh-rsa,ssh-dss");
  EXPECT_EQ(plain.state.OwnKexInit().m_kexAlgorithms, "");
}

TEST(Negotiation, OpenSsh92ServerAgainstOurDefaults) {
  SSH::KexInitPacket openssh;
  openssh.SetKexAlgorithms(
      "sntrup761x25519-sha512@openssh.com,curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,"
      "ecdh-sha2-nistp384,ecdh-sha2-nistp521,diffie-hellman-group-exchange-sha256,diffie-hellman-group16-sha512,"
      "diffie-hellman-group18-sha512,diffie-hellman-group14-sha256,diffie-hellman-group14-sha1,"
      "kex-strict-s-v00@openssh.com");
  openssh.SetHostKeyAlgorithms("rsa-sha2-512,rsa-sha2-256,ssh-rsa,ecdsa-sha2-nistp256,ssh-ed25519");
  openssh.SetCiphers(
      "chacha20-poly1305@openssh.com,aes128-ctr,aes192-ctr,aes256-ctr,aes128-gcm@openssh.com,"
      "aes256-gcm@openssh.com,aes256-cbc",
      SSH::kClientToServer | SSH::kServerToClient);
  openssh.SetMacs(
      "umac-64-etm@openssh.com,umac-128-etm@openssh.com,hmac-sha2-256-etm@openssh.com,"
      "hmac-sha2-512-etm@openssh.com,hmac-sha1-etm@openssh.com,umac-64@openssh.com,umac-128@openssh.com,"
      "hmac-sha2-256,hmac-sha2-512,hmac-sha1",
      SSH::kClientToServer | SSH::kServerToClient);
  openssh.SetCompressions("none,zlib@openssh.com", SSH::kClientToServer | SSH::kServerToClient);

  FakeKexHandler dh(kDhNames, SSH::kSideClient);
  Transport client;
  client.state.AddKexHandler(dh);
  client.state.BuildKexInit();
  client.state.SetPeerKexInitPayload(Payload(openssh));
  client.state.Negotiate();
  // The client offers group1, group14 and gex-sha1; this peer has only group14-sha1 of them, as
  // its group exchange is sha256.
  EXPECT_EQ(client.state.NegotiatedKex(), SSH::kKexDhGroup14Sha1);
  EXPECT_EQ(client.state.NegotiatedHostKey(), "ssh-rsa");
  for (std::uint32_t d : {SSH::kClientToServer, SSH::kServerToClient}) {
    EXPECT_EQ(client.state.NegotiatedCipher(d), "aes256-cbc");
    EXPECT_EQ(client.state.NegotiatedMac(d), "hmac-sha1");
    EXPECT_EQ(client.state.NegotiatedCompression(d), "none");
  }
}

// With the client's m1,m2 and default ssh-rsa,ssh-dss, m1 and ssh-rsa are negotiated; the guess is
// right only when the peer's first kex name and first host key are both these.
TEST(Negotiation, PeerGuess) {
  FakeKexHandler handler("m1,m2", SSH::kSideClient);
  Transport client;
  client.state.AddKexHandler(handler);
  client.state.BuildKexInit();
  struct Case {
    const char* kex;
    const char* hostKeys;
    bool wrong;
  } cases[] = {
      {"m1,m2", "ssh-rsa", false},
      {"m1", "ssh-rsa,ssh-dss", false},
      {"m1,m2", "ssh-dss,ssh-rsa", true},
      {"m2,m1", "ssh-rsa", true},
  };
  for (const Case& c : cases) {
    SSH::KexInitPacket peer = Matching(c.kex, c.hostKeys);
    peer.m_firstKexPacketFollows = true;
    client.state.SetPeerKexInitPayload(Payload(peer));
    // The same client state is reused; only the peer payload changes from case to case.
    EXPECT_EQ(client.state.PeerGuessedWrong(), c.wrong) << c.kex << " " << c.hostKeys;
  }
}

TEST(Negotiation, ServerWithoutAnyHostKeyBreaksTheAssertion) {
  // DyingMachine turns the failed assertion into a process exit that EXPECT_EXIT can check.
  winplat::testing::DyingMachine machine;
  FakeKexHandler needsKey("m1", SSH::kSideServer);
  // A server with no signer and a handler that does not permit null trips the assertion while
  // building its KEXINIT, and exits with code 5 and the assertion's text.
  EXPECT_EXIT(
      {
        Transport server;
        server.state.AddKexHandler(needsKey);
        server.state.BuildKexInit();
      },
      ::testing::ExitedWithCode(5),
      ::testing::HasSubstr("source file 'SSH2/quassh/ssh', line 1162:\r\n(m_signers.size() > 0) || nullPermitted\r\n"
                           "The asserting thread will be terminated."));
}

}  // namespace kex_init_tests
