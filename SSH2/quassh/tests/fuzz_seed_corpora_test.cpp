// The seed corpora of the SSH engine's fuzz targets, run through their probes under the
// sanitizers: whole sessions as each side sends them (which replay exactly to a fresh
// peer), read in pieces of many sizes, and the messages of every user-authentication
// method and of the connection layer after a real key exchange; each with its
// truncations and single-byte changes. With QUARVEL_FUZZ_CORPUS set, every seed is also
// written to <that folder>/<target>/ for a fuzz run to start from.
#include <gtest/gtest.h>

#include <cryptopp/filters.h>

#include <functional>
#include <string>
#include <vector>

#include "SSH2/quassh/fuzz/ssh_raw_probe.h"
#include "SSH2/quassh/fuzz/ssh_session_probe.h"
#include "SSH2/quassh/ssh_wire.h"
#include "testing/fuzz_corpus.h"
#include "winplat/testing.h"

namespace fuzz_seed_corpora_test {
namespace {

// Runs the writer against a StringSink that appends to the local string, so the result is every
// byte the writer put out, in order; a writer that puts nothing yields an empty string.
std::string Encoded(const std::function<void(CryptoPP::BufferedTransformation&)>& write) {
  std::string bytes;
  CryptoPP::StringSink sink(bytes);
  write(sink);
  return bytes;
}

// A USERAUTH_REQUEST of "user" for "ssh-connection" with the method and its fields.
std::string Request(const std::string& method, const std::function<void(CryptoPP::BufferedTransformation&)>& fields) {
  // Every request built here shares the same prefix of byte 50, the user, the service and the
  // method name; only what the field writer appends after the method differs.
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, 50);
    SSH::PutStdString(out, "user");
    SSH::PutStdString(out, "ssh-connection");
    SSH::PutStdString(out, method);
    fields(out);
  });
}

// Like Request but for any message number: one number byte, then whatever the field writer puts.
std::string Message(CryptoPP::byte number, const std::function<void(CryptoPP::BufferedTransformation&)>& fields) {
  return Encoded([&](CryptoPP::BufferedTransformation& out) {
    SSH::PutByte(out, number);
    fields(out);
  });
}

// The session target's framing: each message with its 2-byte length.
std::string Framed(const std::vector<std::string>& messages) {
  // Each message gets its length as two bytes, high byte first; for example, a 300-byte message is
  // preceded by 0x01 0x2C.
  std::string out;
  for (const std::string& m : messages)
    out += std::string{static_cast<char>(m.size() >> 8), static_cast<char>(m.size())} + m;
  return out;
}

// The public half of the probe's "ssh-rsa" host key in its wire encoding, used as the key blob of
// the publickey requests below.
std::string KeyBlob() {
  return Encoded([](CryptoPP::BufferedTransformation& out) { sshprobe::HostKey("ssh-rsa").EncodePublicKey(out); });
}

std::vector<std::string> AuthMessages() {
  // Builds the OID 1.2.840.113554.1.2.2 arc by arc through the OID's operator+.
  const CryptoPP::OID kerberos = CryptoPP::OID(1) + 2 + 840 + 113554 + 1 + 2 + 2;
  // One blob is encoded once and shared by both publickey requests through the by-reference
  // captures.
  const std::string blob = KeyBlob();
  return {
      Request("none", [](auto&) {}),
      Request("password",
              [](auto& out) {
                // The false boolean form carries one password string; the true form below carries
                // two, the old one then the new one.
                SSH::PutBoolean(out, false);
                SSH::PutStdString(out, "wrong");
              }),
      Request("password",
              [](auto& out) {
                SSH::PutBoolean(out, false);
                SSH::PutStdString(out, "expired");
              }),
      Request("password",
              [](auto& out) {
                SSH::PutBoolean(out, true);
                SSH::PutStdString(out, "old");
                SSH::PutStdString(out, "new");
              }),
      Request("publickey",
              [&](auto& out) {
                // Without a signature, as the false boolean and the absence of a fourth string
                // show.
                SSH::PutBoolean(out, false);
                SSH::PutStdString(out, "ssh-rsa");
                SSH::PutStdString(out, blob);
              }),
      Request("publickey",
              [&](auto& out) {
                // The true form adds a signature string, here bytes that are no real signature.
                SSH::PutBoolean(out, true);
                SSH::PutStdString(out, "ssh-rsa");
                SSH::PutStdString(out, blob);
                SSH::PutStdString(out, "not a signature");
              }),
      Request("keyboard-interactive",
              [](auto& out) {
                // Two empty strings follow the method name.
                SSH::PutStdString(out, "");
                SSH::PutStdString(out, "");
              }),
      Message(61,
              [](auto& out) {
                // A count of 2 followed by exactly two strings, so the count matches the strings
                // that follow.
                SSH::PutUInt32(out, 2);
                SSH::PutStdString(out, "pw");
                SSH::PutStdString(out, "2");
              }),
      Request("gssapi-with-mic",
              [&](auto& out) {
                // A count of 1 followed by one OID.
                SSH::PutUInt32(out, 1);
                SSH::PutOid(out, kerberos);
              }),
      Message(61, [](auto& out) { SSH::PutStdString(out, "token"); }),
      Message(65, [](auto& out) { SSH::PutStdString(out, "error token"); }),
      Message(66, [](auto& out) { SSH::PutStdString(out, "bad"); }),
      Message(63, [](auto&) {}),
      Request("gssapi-keyex", [](auto& out) { SSH::PutStdString(out, "mic"); }),
      Request("hostbased", [](auto&) {}),
      Request("password",
              [](auto& out) {
                // The same password, "pw", that the live session at the end of SshSession logs in
                // with.
                SSH::PutBoolean(out, false);
                SSH::PutStdString(out, "pw");
              }),
  };
}

// Messages for the connection layer, in the order a session would send them, starting with the
// channel open that the SshSession check sends alone.
std::vector<std::string> ConnectionMessages() {
  return {
      Message(90,
              [](auto& out) {
                SSH::PutStdString(out, "session");
                SSH::PutUInt32(out, 5);
                // 1 << 20 is 1048576.
                SSH::PutUInt32(out, 1 << 20);
                SSH::PutUInt32(out, 32768);
              }),
      Message(98,
              [](auto& out) {
                SSH::PutUInt32(out, 0);
                SSH::PutStdString(out, "exec");
                SSH::PutBoolean(out, true);
                SSH::PutStdString(out, "cat");
              }),
      Message(94,
              [](auto& out) {
                SSH::PutUInt32(out, 0);
                SSH::PutStdString(out, "hello\n");
              }),
      Message(95,
              [](auto& out) {
                SSH::PutUInt32(out, 0);
                SSH::PutUInt32(out, 1);
                SSH::PutStdString(out, "err");
              }),
      Message(93,
              [](auto& out) {
                SSH::PutUInt32(out, 0);
                SSH::PutUInt32(out, 4096);
              }),
      Message(80,
              [](auto& out) {
                SSH::PutStdString(out, "keepalive@openssh.com");
                SSH::PutBoolean(out, true);
              }),
      Message(80,
              [](auto& out) {
                SSH::PutStdString(out, "tcpip-forward");
                SSH::PutBoolean(out, true);
                SSH::PutStdString(out, "127.0.0.1");
                SSH::PutUInt32(out, 0);
              }),
      Message(90,
              [](auto& out) {
                SSH::PutStdString(out, "direct-tcpip");
                SSH::PutUInt32(out, 6);
                SSH::PutUInt32(out, 1 << 20);
                SSH::PutUInt32(out, 32768);
                SSH::PutStdString(out, "127.0.0.1");
                SSH::PutUInt32(out, 22);
                SSH::PutStdString(out, "127.0.0.1");
                SSH::PutUInt32(out, 5555);
              }),
      Message(2, [](auto& out) { SSH::PutStdString(out, "ignored"); }),
      Message(4,
              [](auto& out) {
                SSH::PutBoolean(out, true);
                SSH::PutStdString(out, "debug");
                SSH::PutStdString(out, "en");
              }),
      Message(96, [](auto& out) { SSH::PutUInt32(out, 0); }),
      Message(97, [](auto& out) { SSH::PutUInt32(out, 0); }),
  };
}

class FuzzSeedCorpora : public ::testing::Test {
 protected:
  // Each test gets its own fresh test machine, which lives for the whole test body.
  winplat::testing::FreshMachine m_machine;
};

TEST_F(FuzzSeedCorpora, SshRaw) {
  // Records a real session carrying the connection messages and keeps the bytes each side sent,
  // which become the raw target's seeds.
  const sshprobe::Transcript t = sshprobe::Record(ConnectionMessages());
  // The transcripts replay: a fresh server takes the client's whole session.
  sshprobe::Endpoint<sshprobe::AllMethodsServer> server(SSH::kSideServer, 2);
  server.Start();
  server.Receive(t.toServer);
  // All three must hold together; on failure the server's broken text is printed.
  EXPECT_TRUE(server.InService() && server.authenticator.IsAuthenticated() && server.broken.empty()) << server.broken;

  std::vector<qtest::FuzzSeed> seeds;
  // Bit 0: the client; bits 1-7: the piece size less one.
  for (const uint8_t piece : {0, 4, 127}) {
    seeds.push_back({static_cast<uint8_t>(piece << 1), t.toServer});
    seeds.push_back({static_cast<uint8_t>(piece << 1 | 1), t.toClient});
  }
  // Keeps everything after the first newline of the client's transcript and puts an "SSH-1.99-x"
  // version line in place of its first line; seed byte 0 feeds it to the server in one-byte
  // pieces.
  seeds.push_back({0, "SSH-1.99-x\r\n" + t.toServer.substr(t.toServer.find('\n') + 1)});
  // Seed byte 1 is the client side, shown a line before the version line.
  seeds.push_back({1, "a banner line\r\nSSH-2.0-x\r\n"});
  qtest::RunFuzzCorpus("ssh_raw", seeds, sshprobe::ProbeRaw, 41, 12);
}

TEST_F(FuzzSeedCorpora, SshSession) {
  // Bit 0: after a password login; bit 1: no compression; bits 2-3 the cipher, bit 4
  // the MAC.
  const std::vector<qtest::FuzzSeed> seeds = {
      {0, Framed(AuthMessages())},
      {2 | 4, Framed(AuthMessages())},
      {1, Framed(ConnectionMessages())},
      {1 | 8 | 16, Framed(ConnectionMessages())},
      {1 | 2 | 12, Framed(ConnectionMessages())},
  };
  // Of the five seeds above, 2 | 4 is no compression with cipher 1, 1 | 8 | 16 is a password login
  // with cipher 2 and the MAC bit, and 1 | 2 | 12 sets both cipher bits, cipher 3.
  qtest::RunFuzzCorpus("ssh_session", seeds, sshprobe::ProbeSession, 29, 6);

  // The messages reach the server's connection layer: the session it opens stays.
  sshprobe::Session s(1);
  s.server.Start();
  s.client.Start();
  // The first pump must succeed before authenticating; ASSERT stops the test at once if it does
  // not.
  ASSERT_TRUE(s.Pump());
  // Logs in as the probe's user with "pw", the password used in the last AuthMessages request.
  s.client.authenticator.RequestPassword(sshprobe::kUser, CryptoPP::ConstByteArrayParameter("pw"), false);
  ASSERT_TRUE(s.Pump());
  // Only the first connection message goes, and the client's sent bytes are handed straight to the
  // server's receive.
  s.client.Send(ConnectionMessages()[0]);
  s.server.Receive(s.client.TakeSent());
  // The server must hold a channel and must not have ended; otherwise its broken text is printed.
  EXPECT_TRUE(s.server.manager.AnyChannel() && !s.server.Ended()) << s.server.broken;
}

}  // namespace
}  // namespace fuzz_seed_corpora_test
