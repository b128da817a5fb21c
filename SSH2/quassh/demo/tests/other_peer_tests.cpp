// The peers that have the rarer algorithms: PuTTY's plink (blowfish-cbc,
// compression from a saved session, a .ppk key) and php-seclib (twofish),
// and the engine against itself over every twofish name.
#include "SSH2/quassh/demo/peers/demo_peers.h"

#include "testing/judges.h"
#include "testing/source_tree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace demotest {
namespace other_peer_tests {
namespace {

TEST(OtherPeers, PlinkFromASavedSession) {
  const qtest::TempDir dir("plink");
  DemoServer server(dir, "server", {"--authorized-keys", AuthorizedKeysFile(dir)});
  const std::string ppk = dir.File("user.ppk");
  // puttygen turns the PEM user key into the .ppk form that plink's -i takes.
  qtest::Shell("puttygen " + qtest::Quote(SharedKeys().userRsa.privatePath) + " -O private -o " + qtest::Quote(ppk));
  // The session's algorithm preferences: above WARN what may be used without asking.
  const std::string putty = dir.File("putty");
  ASSERT_EQ(::mkdir(putty.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((putty + "/sessions").c_str(), 0700), 0);
  // Only blowfish ranks above WARN among ciphers and dh-gex-sha1 among exchanges, so the log
  // checks below can require Blowfish and group exchange.
  qtest::WriteFile(putty + "/sessions/demo",
                   "Compression=1\nCipher=blowfish,WARN,aes,3des,arcfour,des,chacha20,aesgcm\n"
                   "KEX=dh-gex-sha1,WARN,dh-group14-sha1,dh-group1-sha1,rsa,ecdh,ntru-curve25519\n"
                   "HostKey=rsa,WARN,ed25519,ecdsa,dsa,ed448\n");
  // The second field of ssh-keygen -l is the SHA256 fingerprint; -hostkey with it lets -batch
  // accept the host key without a prompt.
  const std::string fingerprint = qtest::Chomp(
      qtest::Shell("ssh-keygen -l -E sha256 -f " + qtest::Quote(SharedKeys().hostRsa.pubPath) + " | cut -d' ' -f2"));
  const std::string data = RandomFile(dir, "data", 1 << 20);
  // PUTTYDIR makes -load find the session written above; this run allows 120 seconds for the
  // megabyte.
  EXPECT_EQ(RunToEnd({"plink", "-v", "-batch", "-load", "demo", "-P", std::to_string(server.Port()), "-l", "test", "-i",
                      ppk, "-hostkey", fingerprint, "127.0.0.1", "cat"},
                     data, dir.File("out"), dir.File("plink.err"), 120, {"PUTTYDIR=" + putty}),
            0)
      << FileText(dir.File("plink.err"));
  // EXPECT_TRUE on == keeps a mismatch from printing both megabytes.
  EXPECT_TRUE(FileText(dir.File("out")) == FileText(data));
  const std::string log = FileText(dir.File("plink.err"));
  for (const char* line : {"Doing Diffie-Hellman group exchange", "Initialised Blowfish-128 CBC outbound encryption",
                           "Initialised Blowfish-128 CBC inbound encryption", "Initialised zlib (RFC1950) compression",
                           "Initialised zlib (RFC1950) decompression"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// php-seclib's Net_SSH2 runs no "cat" (it cannot send input or an EOF to an
// exec), so a 3 KB text goes through "echo"; the host key is checked, the
// cipher both ways read from the client.
TEST(OtherPeers, SeclibTwofish) {
  const qtest::TempDir dir("seclib");
  const std::string password = dir.Write("password", "open sesame\n");
  // 2300 random bytes give 3068 base64 characters; -w0 keeps them on one line, so echo returns the
  // text and one newline.
  const std::string text =
      qtest::Chomp(qtest::Shell("head -c 2300 " + qtest::Quote(RandomFile(dir, "seed", 4096)) + " | base64 -w0"));
  for (const char* cipher : {"twofish-cbc", "twofish128-cbc", "twofish256-cbc"}) {
    SCOPED_TRACE(cipher);
    DemoServer server(dir, cipher,
                      {"--authorized-keys", AuthorizedKeysFile(dir), "--password-file", password, "--ciphers", cipher});
    // "-" leaves that credential unused, so the first login is by password and the second by the
    // user key.
    const struct { std::string password, key; } logins[] = {{password, "-"}, {"-", SharedKeys().userRsa.privatePath}};
    for (const auto& login : logins) {
      EXPECT_EQ(RunToEnd({"php", qtest::OracleScript("seclib_client.php"), "127.0.0.1", std::to_string(server.Port()),
                          "test", login.password, login.key, SharedKeys().hostRsa.pubPath, "echo " + text},
                         "/dev/null", dir.File("out"), dir.File("php.err")),
                0)
          << FileText(dir.File("php.err"));
      const std::string out = FileText(dir.File("out"));
      // The echoed text comes first; what follows is the client's report of the negotiated
      // algorithms.
      EXPECT_EQ(out.substr(0, text.size() + 1), text + "\n");
      for (const char* direction : {"\"client_to_server\":{\"crypt\":\"", "\"server_to_client\":{\"crypt\":\""})
        EXPECT_NE(out.find(direction + std::string(cipher) + "\""), std::string::npos) << out.substr(text.size());
    }
  }
}

TEST(OtherPeers, EngineAgainstItselfOverTwofish) {
  const qtest::TempDir dir("twofish");
  const std::string data = RandomFile(dir, "data", 1 << 20);
  for (const char* cipher : {"twofish-cbc", "twofish128-cbc", "twofish256-cbc"}) {
    SCOPED_TRACE(cipher);
    // A server offering one cipher forces both directions onto it.
    DemoServer server(dir, cipher, {"--authorized-keys", AuthorizedKeysFile(dir), "--ciphers", cipher});
    EXPECT_EQ(RunToEnd(DemoClientArgs(server.Port(), "test", "rsa", "dsa", {"--ciphers", cipher}, {"cat"}), data,
                       dir.File("out"), dir.File("client.err")),
              0)
        << FileText(dir.File("client.err"));
    EXPECT_TRUE(FileText(dir.File("out")) == FileText(data));
    // Reason 11 is the disconnect-by-application code the client sends once cat's output has
    // ended.
    EXPECT_NE(FileText(dir.File("client.err")).find("disconnect: sent 11 \"disconnected by user\""), std::string::npos);
  }
}

}  // namespace
}  // namespace other_peer_tests
}  // namespace demotest
