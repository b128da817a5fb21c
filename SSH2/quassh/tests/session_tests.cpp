// Engine client against engine server over the test pipe: version lines,
// key exchange over every algorithm, the service request, and the order of
// the hooks and log lines.
#include "SSH2/quassh/kex_names.h"
#include "SSH2/quassh/ssh_wire.h"
#include "session_pipe.h"

#include <gtest/gtest.h>

#include <regex>

namespace session_tests {

using enginetest::Encoded;
using enginetest::Session;
using enginetest::SessionOptions;
using enginetest::UserAuthRequest;
using qtest::Hex;

// For each row, both endpoints are set up with one key exchange, host key, cipher, MAC and
// compression. The test connects, checks that both sides reached the service with exactly those
// choices, and then sends one message each way under the new keys. Every cipher in the table
// appears in exactly one row. The other options are spread over the rows so that each host key,
// MAC and compression choice is used several times.
TEST(Session, EveryAlgorithmReachesTheService) {
  struct Case {
    const char* kex;
    const char* hostKey;
    const char* cipher;
    const char* mac;
    const char* compression;
    // Passed to both Connect and Pump. The rows use npos, 1, 7, 33, 100 and 1000, so the same
    // exchange also runs with different chunk values.
    std::size_t chunk;
  } cases[] = {
      {SSH::kKexDhGroup1Sha1, "dsa", "aes256-cbc", "hmac-sha1", "zlib", std::string::npos},
      {SSH::kKexDhGroup1Sha1, "rsa", "twofish256-cbc", "hmac-sha1-96", "none", 1},
      {SSH::kKexDhGroup14Sha1, "dsa", "twofish-cbc", "hmac-md5", "zlib", 100},
      {SSH::kKexDhGroup14Sha1, "rsa", "aes128-cbc", "hmac-md5-96", "none", std::string::npos},
      {SSH::kKexDhGexSha1, "dsa", "twofish128-cbc", "none", "zlib", 7},
      {SSH::kKexDhGexSha1, "rsa", "blowfish-cbc", "hmac-sha1", "none", std::string::npos},
      {SSH::kKexDhGroup1Sha1, "rsa", "3des-cbc", "hmac-md5", "zlib", 1000},
      {SSH::kKexDhGroup14Sha1, "dsa", "arcfour", "hmac-sha1-96", "none", std::string::npos},
      {SSH::kKexDhGroup1Sha1, "dsa", "cast128-cbc", "hmac-md5-96", "zlib", 33},
      {SSH::kKexDhGroup1Sha1, "rsa", "none", "none", "none", std::string::npos},
  };
  for (const Case& c : cases) {
    // Every expectation in the row carries this label, so a failing row can be told apart from the
    // others. For npos, to_string prints the largest size_t value.
    const std::string name = std::string(c.kex) + " " + c.hostKey + " " + c.cipher + " " + c.mac + " " + c.compression +
                             " chunk " + std::to_string(c.chunk);
    SessionOptions options;
    options.kex = c.kex;
    options.hostKey = c.hostKey;
    options.cipher = c.cipher;
    options.mac = c.mac;
    options.compression = c.compression;
    Session s(options);
    s.Connect(c.chunk);
    // The same options were given to both endpoints, so each side's view is checked against the
    // row. The cipher is checked only for server-to-client, and the MAC and compression only for
    // client-to-server.
    for (enginetest::Endpoint* e : {&s.client, &s.server}) {
      EXPECT_EQ(e->Failure(), "") << name;
      EXPECT_TRUE(e->InService()) << name;
      // "auth start" must be the last hook event, so nothing else is recorded after the service
      // starts.
      EXPECT_EQ(e->events.back(), "auth start") << name;
      EXPECT_EQ(e->transport.NegotiatedCipher(SSH::kServerToClient), c.cipher) << name;
      EXPECT_EQ(e->transport.NegotiatedMac(SSH::kClientToServer), c.mac) << name;
      EXPECT_EQ(e->transport.NegotiatedCompression(SSH::kClientToServer), c.compression) << name;
      // The host-key name comes from the first letter of the row's value: "dsa" gives "ssh-dss"
      // and "rsa" gives "ssh-rsa".
      EXPECT_EQ(e->transport.HostKeyAlgorithm(), std::string("ssh-") + (c.hostKey[0] == 'd' ? "dss" : "rsa")) << name;
    }
    // The new keys carry messages both ways.
    s.client.Write(UserAuthRequest("none"));
    // After Pump, each authenticator must hold exactly the one message the other side wrote. This
    // only works if encryption, MAC and compression work in both directions.
    s.server.Write("\x34");
    s.Pump(c.chunk);
    EXPECT_EQ(s.server.authenticator.messages, std::vector<std::string>{UserAuthRequest("none")}) << name;
    EXPECT_EQ(s.client.authenticator.messages, std::vector<std::string>{"\x34"}) << name;
    // find('\n') + 1 keeps the CR LF, so the server's version line is compared whole, up to the
    // first newline.
    EXPECT_EQ(s.server.sent.substr(0, s.server.sent.find('\n') + 1), "SSH-2.0-9.99 quassh: test server\r\n") << name;
  }
}

// Fixed group: the client's messages, its log and the hooks of both sides in order.
TEST(Session, FirstExchangeInOrder) {
  Session s;
  // Only the client's send lines are turned on; the server's log is not checked in this test.
  s.client.log.send = true;
  s.Connect();
  ASSERT_TRUE(s.client.InService() && s.server.InService());

  const std::vector<std::string> sent = s.client.log.Of("send");
  // One version line plus the four packets named below.
  ASSERT_EQ(sent.size(), 5u);
  // "SSH-2.0-9.99 quassh: test client" CR LF.
  EXPECT_EQ(sent[0], "Sending version: 5353482D322E302D392E3939207175617373683A207465737420636C69656E740D0A");
  const char* const names[] = {"SSH_MSG_KEXINIT", "SSH_MSG_KEX_30", "SSH_MSG_NEWKEYS", "SSH_MSG_SERVICE_REQUEST"};
  for (std::size_t i = 0; i < 4; ++i) {
    // The sequence number must equal the index, so the client's packets are numbered 0 to 3 in the
    // order KEXINIT, KEX_30, NEWKEYS, SERVICE_REQUEST. The byte counts are matched loosely with
    // [0-9]+.
    const std::regex line(std::string("Sending ") + names[i] + " \\([0-9]+ bytes, seq nr " + std::to_string(i) + "\\)");
    EXPECT_TRUE(std::regex_match(sent[i + 1], line)) << sent[i + 1];
  }

  // The client and server lists differ only in where "in 1" falls and in "in 5" against "in 4".
  // Any change in the order of hooks on either side shows up here.
  EXPECT_EQ(s.client.events,
            (std::vector<std::string>{"out 1", "out 2", "kexinit sent 1 0", "in 1", "in 2", "keys changed",
                                      "kex complete 1 0", "out 3", "in 3", "in 5", "in 6", "out 4", "auth start"}));
  EXPECT_EQ(s.server.events,
            (std::vector<std::string>{"out 1", "in 1", "out 2", "kexinit sent 1 0", "in 2", "keys changed",
                                      "kex complete 1 0", "out 3", "in 3", "in 4", "in 6", "out 4", "auth start"}));
  // A single exchange with reason 0, and both sides must derive the same session identifier.
  EXPECT_EQ(s.client.transport.KexCount(), 1u);
  EXPECT_EQ(s.server.transport.KexReason(), 0u);
  EXPECT_EQ(s.client.transport.SessionId(), s.server.transport.SessionId());
}

// Data lines in upper-case hex; a password request, an IGNORE and raw input
// hide what may be secret.
TEST(Session, LogsShowDataButNoSecrets) {
  Session s;
  // Every log kind is enabled on both sides, so the secret checks below cover all log output.
  s.client.log.SetAll(true);
  s.server.log.SetAll(true);
  s.Connect();
  const std::string secret = "correct horse battery";
  // The password request carries a false boolean followed by the secret as an SSH string. None of
  // the log forms checked below may contain that secret.
  const std::string password = UserAuthRequest("password", Encoded([&](CryptoPP::BufferedTransformation& out) {
                                                 SSH::PutBoolean(out, false);
                                                 SSH::PutStdString(out, secret);
                                               }));
  const std::string ignore = qtest::Unhex("02 00000003 616263");
  s.client.Write(password);
  s.client.Write(UserAuthRequest("none"));
  s.client.Write(ignore);
  s.Pump();

  // Connect has already used client sequence numbers 0 to 3, so the three packets written here are
  // numbered 4, 5 and 6.
  const std::string size = " (" + std::to_string(password.size()) + " bytes, seq nr 4)\n(Data not shown)";
  const std::vector<std::string> expected = {
      "SSH_MSG_USERAUTH_REQUEST" + size,
      "SSH_MSG_USERAUTH_REQUEST (" + std::to_string(UserAuthRequest("none").size()) +
          " bytes, seq nr 5)\nData: " + enginetest::UpperHex(UserAuthRequest("none")),
      "SSH_MSG_IGNORE (8 bytes, seq nr 6)\n(Data not shown)"};
  // The logs also hold the lines from Connect, so only the last three data lines of each side are
  // compared.
  const std::vector<std::string> sent = s.client.log.Of("send data"), received = s.server.log.Of("receive data");
  ASSERT_GE(sent.size(), 3u);
  ASSERT_GE(received.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The sender and the receiver must log the same text, apart from the "Sending" or "Received"
    // prefix.
    EXPECT_EQ(sent[sent.size() - 3 + i], "Sending " + expected[i]);
    EXPECT_EQ(received[received.size() - 3 + i], "Received " + expected[i]);
  }
  for (const enginetest::Endpoint* e : {&s.client, &s.server}) {
    const std::string all = e->log.All();
    EXPECT_EQ(all.find(secret), std::string::npos);
    EXPECT_EQ(all.find(Hex(secret)), std::string::npos);
    EXPECT_EQ(all.find(enginetest::UpperHex(secret)), std::string::npos);
    // Raw input may appear only as upper-case hex under the PacketDecoder prefix.
    for (const std::string& raw : e->log.Of("raw"))
      EXPECT_TRUE(std::regex_match(raw, std::regex("PacketDecoder RECEIVED: [0-9A-F]+"))) << raw;
    // Each side logs exactly one info line.
    EXPECT_EQ(e->log.Of("info"), std::vector<std::string>{"Will act on first key exchange method packet"});
  }
  EXPECT_EQ(s.server.log.Of("trace"), std::vector<std::string>{"Handling SSH_MSG_SERVICE_REQUEST for 'ssh-userauth'"});
  // The service name of SERVICE_ACCEPT is not read.
  EXPECT_EQ(s.client.log.Of("warning"), std::vector<std::string>{"Packet not completely processed"});
}

TEST(Session, CompressionHistoryFlushOnlyWithZlib) {
  for (const char* compression : {"zlib", "none"}) {
    SessionOptions options;
    options.compression = compression;
    Session s(options);
    s.Connect();
    // The event count is taken after Connect, so only events caused by the flush are compared.
    const std::size_t events = s.server.events.size();
    s.client.manager.FlushCompressionHistory();
    s.Pump();
    // With zlib, the flush produces two identical events on the server. With no compression it
    // produces none.
    const std::vector<std::string> expected = compression == std::string("zlib")
                                                  ? std::vector<std::string>{"ignore 32505", "ignore 32505"}
                                                  : std::vector<std::string>{};
    EXPECT_EQ(std::vector<std::string>(s.server.events.begin() + events, s.server.events.end()), expected);
  }
  // Nothing is compressed before the first exchange.
  enginetest::Endpoint fresh(SSH::kSideClient);
  fresh.manager.FlushCompressionHistory();
  EXPECT_TRUE(fresh.wire.IsEmpty());
}

}  // namespace session_tests
