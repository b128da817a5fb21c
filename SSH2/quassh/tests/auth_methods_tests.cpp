// The method vocabulary, the signed-data layouts and the public-key helpers,
// the latter two judged by python3-paramiko.
#include "SSH2/quassh/auth/auth_methods.h"
#include "SSH2/quassh/auth/signed_data.h"
#include "auth_session.h"

#include <cryptopp/osrng.h>
#include <gtest/gtest.h>

namespace auth_methods_tests {

using enginetest::BasicEndpoint;
using enginetest::Encoded;
using enginetest::TestServer;
using qtest::Hex;

namespace {

// Command prefix for the paramiko helper script; each subcommand is followed by space-separated
// cases.
std::string Tool() { return qtest::PythonCommand("paramiko_tool.py") + " "; }

// One line of the tool's output per case.
std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  // A trailing newline adds no empty last line, but an empty line inside stays: "a\n\nb\n" gives
  // a, an empty line, then b.
  std::size_t at = 0;
  while (at < output.size()) {
    // find returns npos when no newline is left, and min turns that into the end of the output.
    const std::size_t end = std::min(output.find('\n', at), output.size());
    lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

CryptoPP::SecByteBlock RandomId(CryptoPP::RandomNumberGenerator& rng) {
  CryptoPP::SecByteBlock id(20);
  rng.GenerateBlock(id, id.size());
  return id;
}

}  // namespace

TEST(AuthMethods, NamesAndLists) {
  // Each bit is one method; the list keeps a fixed order that is not bit order, and bits 64 and
  // 128 add nothing.
  const struct {
    std::uint32_t bits;
    const char* list;
  } lists[] = {
      {63, "none,publickey,gssapi-keyex,gssapi-with-mic,keyboard-interactive,password"},
      {0, ""},
      {2, "password"},
      {1 | 2, "none,password"},
      {2 | 4 | 8, "publickey,keyboard-interactive,password"},
      {16 | 32, "gssapi-keyex,gssapi-with-mic"},
      {64 | 128, ""},
  };
  for (const auto& c : lists) EXPECT_EQ(SSH::AuthMethodListText(c.bits), c.list) << c.bits;

  const char* const names[] = {"none",        "password", "publickey", "keyboard-interactive", "gssapi-with-mic",
                               "gssapi-keyex"};
  for (std::uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(SSH::AuthMethodName(1u << i), names[i]);
    EXPECT_EQ(SSH::ParseAuthMethod(names[i]), 1u << i) << names[i];
  }
  // Parsing is exact and case-sensitive: a trailing space, an embedded NUL or an unknown name
  // gives 0, and a value that is not one known bit, such as 3 or 64, has no name.
  for (const std::string& other : {std::string("Password"), std::string(), std::string("none "),
                                   std::string("hostbased"), std::string("password\0", 9)})
    EXPECT_EQ(SSH::ParseAuthMethod(other), 0u) << other;
  for (std::uint32_t other : {0u, 3u, 64u, 0xFFFFFFFFu}) EXPECT_EQ(SSH::AuthMethodName(other), "") << other;
}

// Both layouts against paramiko's; paramiko's signatures over the public-key
// data pass the server's check, and fail for any other session, user or
// algorithm.
TEST(AuthMethods, SignedDataAndSignaturesAgreeWithParamiko) {
  CryptoPP::AutoSeededRandomPool rng;
  const qtest::TempDir dir("userkeys");
  // Each key has a public blob and a PEM private key file that the tool signs with.
  struct Key {
    const char* algorithm;
    qtest::KeygenKey key;
  } keys[] = {{"ssh-dss", qtest::MakeKeygenKey(dir, "dsa", "dsa", 0, "", "-m PEM")},
              {"ssh-rsa", qtest::MakeKeygenKey(dir, "rsa", "rsa", 1024, "", "-m PEM")}};
  const CryptoPP::SecByteBlock sessionId = RandomId(rng);
  // The second user name holds a two-byte UTF-8 character, so its byte count exceeds its character
  // count by one.
  const std::string users[] = {"user", "j\xC3\xBCrgen"};

  std::string blobCases, signCases;
  std::vector<std::string> ours;
  for (const Key& k : keys) {
    for (const std::string& user : users) {
      std::string data;
      SSH::BuildPublicKeySignatureData(data, sessionId, user, k.algorithm, k.key.blob);
      ours.push_back(Hex(data));
      // Every field goes to the tool hex-encoded and joined by colons, so binary and non-ASCII
      // values pass through the shell.
      blobCases +=
          " " + Hex(k.key.privatePath) + ":" + Hex(sessionId) + ":" + Hex(user) + ":" + Hex(std::string(k.algorithm));
      signCases += " " + Hex(k.key.privatePath) + ":" + Hex(std::string(k.algorithm)) + ":" + Hex(data);
    }
  }
  // The tool prints one line per case, in the same key-then-user order as ours.
  EXPECT_EQ(Lines(qtest::Shell(Tool() + "session-blob" + blobCases)), ours);

  // Paramiko counts the user name's characters, not its bytes: ASCII only.
  std::string micCases;
  std::vector<std::string> mics;
  for (const char* method : {"gssapi-with-mic", "gssapi-keyex"}) {
    for (const std::string user : {"user", "alice"}) {
      std::string data;
      SSH::BuildGssApiMicData(data, sessionId, user, method);
      mics.push_back(Hex(data));
      micCases += " " + Hex(sessionId) + ":" + Hex(user) + ":" + Hex(std::string("ssh-connection")) + ":" +
                  Hex(std::string(method));
    }
  }
  EXPECT_EQ(Lines(qtest::Shell(Tool() + "mic" + micCases)), mics);

  // Paramiko signs our signed-data bytes with each private key, giving four signatures in
  // key-then-user order.
  const std::vector<std::string> signatures = Lines(qtest::Shell(Tool() + "sign" + signCases));
  ASSERT_EQ(signatures.size(), 4u);
  std::vector<std::string> events;
  // Two server endpoints with different exchange hashes, so a signature verifies only for the
  // session it was made for.
  BasicEndpoint<TestServer> server(SSH::kSideServer), other(SSH::kSideServer);
  server.transport.SetExchangeHash(sessionId);
  other.transport.SetExchangeHash(RandomId(rng));
  // i / 2 picks the key and i % 2 the user, matching the order the cases were built in: i = 3 is
  // the RSA key with the second user.
  for (std::size_t i = 0; i < 4; ++i) {
    const Key& k = keys[i / 2];
    const std::string& user = users[i % 2];
    const std::string signature = qtest::Unhex(signatures[i]);
    const std::string otherAlgorithm = k.algorithm == std::string("ssh-dss") ? "ssh-rsa" : "ssh-dss";
    std::string tampered = signature;
    // The last byte belongs to the signature value, so this corrupts the signature itself rather
    // than its framing.
    tampered.back() ^= 1;
    const std::string name = std::string(k.algorithm) + " " + user;
    const SSH::ServerAuthenticator& a = server.authenticator;
    EXPECT_TRUE(a.VerifyPublicKeySignature(user, k.algorithm, k.key.blob, signature)) << name;
    // Each check alters one input, namely session, user, algorithm name, key, signature bits, a
    // signature cut to 20 bytes or a blob cut to 30 bytes, and every one must fail.
    EXPECT_FALSE(other.authenticator.VerifyPublicKeySignature(user, k.algorithm, k.key.blob, signature)) << name;
    EXPECT_FALSE(a.VerifyPublicKeySignature(users[(i + 1) % 2], k.algorithm, k.key.blob, signature)) << name;
    EXPECT_FALSE(a.VerifyPublicKeySignature(user, otherAlgorithm, k.key.blob, signature)) << name;
    EXPECT_FALSE(a.VerifyPublicKeySignature(user, k.algorithm, keys[1 - i / 2].key.blob, signature)) << name;
    EXPECT_FALSE(a.VerifyPublicKeySignature(user, k.algorithm, k.key.blob, tampered)) << name;
    EXPECT_FALSE(a.VerifyPublicKeySignature(user, k.algorithm, k.key.blob, signature.substr(0, 20))) << name;
    EXPECT_FALSE(a.VerifyPublicKeySignature(user, k.algorithm, k.key.blob.substr(0, 30), signature)) << name;
  }
  // Without a manager there is no session to check against.
  EXPECT_FALSE(TestServer(events).VerifyPublicKeySignature(users[0], keys[0].algorithm, keys[0].key.blob,
                                                           qtest::Unhex(signatures[0])));
}

TEST(AuthMethods, ValidPublicKeyBlobs) {
  // Real public blobs from a signer of each key type; the ed25519 blob is correctly framed but of
  // an algorithm other than ssh-dss and ssh-rsa.
  const std::string dss = enginetest::Encoded([](auto& out) { enginetest::KeygenSigner("dsa").EncodePublicKey(out); });
  const std::string rsa = enginetest::Encoded([](auto& out) { enginetest::KeygenSigner("rsa").EncodePublicKey(out); });
  const std::string ed25519 = Encoded([](CryptoPP::BufferedTransformation& out) {
    SSH::PutStdString(out, "ssh-ed25519");
    SSH::PutStdString(out, std::string(32, 'k'));
  });
  const struct {
    const char* name;
    std::string algorithm;
    std::string blob;
    bool valid;
  } cases[] = {
      {"rsa", "ssh-rsa", rsa, true},
      {"dss", "ssh-dss", dss, true},
      {"rsa named for a dss key", "ssh-rsa", dss, false},
      {"dss named for an rsa key", "ssh-dss", rsa, false},
      {"another algorithm", "ssh-ed25519", ed25519, false},
      {"cut in the name", "ssh-rsa", rsa.substr(0, 6), false},
      {"cut in the length", "ssh-rsa", rsa.substr(0, 3), false},
      {"empty", "ssh-rsa", "", false},
  };
  // A blob is rejected when its key type differs from the claimed algorithm, when that algorithm
  // is neither ssh-dss nor ssh-rsa, or when it is cut short, down to the empty string.
  for (const auto& c : cases)
    EXPECT_EQ(SSH::ServerAuthenticator::IsValidPublicKeyBlob(c.algorithm, c.blob), c.valid) << c.name;
}

}  // namespace auth_methods_tests
