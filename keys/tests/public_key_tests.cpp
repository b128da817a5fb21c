// SSH public keys and fingerprints, judged by ssh-keygen.
#include "key_fixtures.h"
#include "keys/ssh_public_key.h"
#include "testing/judges.h"

#include "SSH2/quassh/ssh_wire.h"

#include <cryptopp/queue.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace public_key_tests {

using namespace keytest;

namespace {

// Fixture whose two key pointers gtest fills once, before the suite's first test, so every test
// reads the same 1024-bit DSA key and 2048-bit RSA key with their blobs, comments and public-key
// file paths.
class KeygenKeys : public KeygenSuite {
 protected:
  static void SetUpTestSuite() {
    s_dsa = &MakeKey("dsa", "dsa", 1024, "dsa-test-key");
    s_rsa = &MakeKey("rsa", "rsa", 2048, "rsa-test-key");
  }
  static inline const GeneratedKey* s_dsa;
  static inline const GeneratedKey* s_rsa;
};

// A key that reports a blob of its own, as the derived key classes do.
class OwnBlobKey : public SshPublicKey {
 public:
  // Hands back whatever m_own holds at the moment of the call, so a test can swap the blob between
  // calls and see whether parsed and hashed results follow it.
  CryptoPP::SecByteBlock GetBlob() const override { return m_own; }
  CryptoPP::SecByteBlock m_own;
};

// Returns the space-separated field at `index`: for "2048 MD5:ab:... rsa-test-key (RSA)", index 0
// gives "2048", index 1 the fingerprint and index 3 "(RSA)". For the last field, find returns
// npos, so the length runs to the end of the line. Fields past a comment that holds spaces would
// shift.
std::string Field(const std::string& line, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = line.find(' ', start) + 1;
  return line.substr(start, line.find(' ', start) - start);
}

// Lets a test build a blob field by field with the SSH wire writers; MaxRetrievable is the whole
// queued length, so the returned block holds every byte written, in order.
CryptoPP::SecByteBlock WireBlob(const std::function<void(CryptoPP::ByteQueue&)>& write) {
  CryptoPP::ByteQueue q;
  write(q);
  CryptoPP::SecByteBlock b(static_cast<std::size_t>(q.MaxRetrievable()));
  q.Get(b.data(), b.size());
  return b;
}

}  // namespace

// Both ssh-keygen forms print "bits fingerprint comment (TYPE)": -l -E md5 gives the MD5
// fingerprint and -B gives the bubble-babble form. The library's MD5 text lacks the "MD5:" prefix,
// so it is added before comparing.
TEST_F(KeygenKeys, FingerprintsAgreeWithSshKeygen) {
  struct Case {
    const GeneratedKey* key;
    const char* algorithm;
    const char* type;
  } cases[] = {{s_dsa, "ssh-dss", "(DSA)"}, {s_rsa, "ssh-rsa", "(RSA)"}};
  for (const Case& c : cases) {
    SshPublicKey key(c.key->blob, Utf8Text(c.key->comment.c_str()));
    std::string md5Line = Chomp(Shell("ssh-keygen -l -E md5 -f " + qtest::Quote(c.key->pubPath)));
    std::string bbLine = Chomp(Shell("ssh-keygen -B -f " + qtest::Quote(c.key->pubPath)));
    EXPECT_EQ("MD5:" + key.GetMd5Fingerprint().Str(), Field(md5Line, 1)) << c.algorithm;
    EXPECT_EQ(key.GetBubbleBabble().Str(), Field(bbLine, 1)) << c.algorithm;
    EXPECT_EQ(std::to_string(key.GetKeySize()), Field(md5Line, 0)) << c.algorithm;
    EXPECT_EQ(key.GetAlgorithmName().Str(), c.algorithm);
    // Field 3 is the type only because the fixture comments hold no spaces.
    EXPECT_EQ(Field(md5Line, 3), c.type);
    EXPECT_EQ(key.GetComment().Str(), c.key->comment);
    EXPECT_TRUE(key.IsValid());
  }
}

// An RSA blob starts with a 4-byte length 7 and "ssh-rsa", which is 11 bytes. Cutting at 3 ends
// inside that length, 9 inside the name, and 16 one byte into e's body. The last three cases swap
// the first 11 bytes for another 7-byte name, or use a full ed25519 name with length 0x0b = 11.
TEST_F(KeygenKeys, BadBlobsGiveTheParseTexts) {
  std::string rsa = Str(s_rsa->blob);
  struct Case {
    std::string blob;
    const char* text;
  } cases[] = {
      {"", "insufficient data for key blob"},
      {rsa.substr(0, 3), "insufficient data for key blob"},           // inside the name's length
      {rsa.substr(0, 9), "insufficient data for key blob"},           // inside the name
      {rsa.substr(0, 11 + 4 + 1), "insufficient data for key blob"},  // inside e
      {Unhex("00000007") + "ssh-RSA" + rsa.substr(11), "unsupported public key algorithm"},
      {Unhex("00000007") + "ssh-dsa" + rsa.substr(11), "unsupported public key algorithm"},
      {Unhex("0000000b") + "ssh-ed25519" + Unhex("00000000"), "unsupported public key algorithm"},
  };
  for (const Case& c : cases) {
    SshPublicKey key(Block(c.blob), Utf8Text());
    // A blob that does not parse reports invalid, and Parse throws InvalidDataFormat with the text
    // from the table.
    EXPECT_FALSE(key.IsValid()) << Hex(c.blob);
    try {
      key.Parse();
      ADD_FAILURE() << "no exception: " << Hex(c.blob);
    } catch (const CryptoPP::InvalidDataFormat& e) {
      EXPECT_STREQ(e.what(), c.text) << Hex(c.blob);
    }
  }
  // A default-constructed key, with no blob at all, is invalid too.
  EXPECT_FALSE(SshPublicKey().IsValid());
}

// The blob holds only the name and p. A 256-bit p gives a key size of 256, and the fingerprint
// still covers every blob byte.
TEST_F(KeygenKeys, DssReadsOnlyPButHashesTheWholeBlob) {
  CryptoPP::Integer p("0xF3A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F");
  CryptoPP::SecByteBlock shortBlob = WireBlob([&](CryptoPP::ByteQueue& q) {
    SSH::PutCString(q, "ssh-dss");
    SSH::PutMpint(q, p);
  });
  SshPublicKey key(shortBlob, Utf8Text());
  EXPECT_EQ(key.GetKeySize(), 256u);
  std::string md5 = key.GetMd5Fingerprint().Str();
  // 16 digest bytes written as two hex digits each, joined by 15 colons: 32 + 15 = 47 characters.
  ASSERT_EQ(md5.size(), 47u);
  EXPECT_EQ(std::count(md5.begin(), md5.end(), ':'), 15);
  EXPECT_EQ(md5.find_first_not_of("0123456789abcdef:"), std::string::npos);
  // md5sum of the same bytes, written as pairs joined by colons.
  TempDir dir;
  WriteFile(dir.File("blob"), Str(shortBlob));
  // md5sum prints the 32-digit hex digest first, so the first 32 characters are the digest of the
  // file's bytes.
  std::string sum = Shell("md5sum " + qtest::Quote(dir.File("blob"))).substr(0, 32);
  std::string joined;
  // i = 0 appends the first pair with no colon; i = 2 through 30 each append ":" and the next
  // pair.
  for (std::size_t i = 0; i < 32; i += 2) joined += (i ? ":" : "") + sum.substr(i, 2);
  EXPECT_EQ(md5, joined);

  // Trailing bytes after p are not parsed but are hashed.
  CryptoPP::SecByteBlock longer = shortBlob;
  // The size stays at 256 because only p is read, but both digests change because the extra bytes
  // are hashed.
  longer += Block("junk");
  SshPublicKey other(longer, Utf8Text());
  EXPECT_EQ(other.GetKeySize(), 256u);
  EXPECT_NE(other.GetMd5Fingerprint().Str(), md5);
  EXPECT_NE(other.GetBubbleBabble().Str(), key.GetBubbleBabble().Str());
}

// After m_own changes, the name and fingerprint follow the new blob rather than a cached one.
TEST_F(KeygenKeys, CacheFollowsTheReportedBlob) {
  OwnBlobKey key;
  key.m_own = s_dsa->blob;
  std::string dsaMd5 = key.GetMd5Fingerprint().Str();
  EXPECT_EQ(key.GetAlgorithmName().Str(), "ssh-dss");

  key.m_own = s_rsa->blob;
  EXPECT_EQ(key.GetAlgorithmName().Str(), "ssh-rsa");
  EXPECT_NE(key.GetMd5Fingerprint().Str(), dsaMd5);

  // A failed parse keeps the earlier information.
  const SshPublicKeyInfo* before = &key.Parse();
  key.m_own = Block("bad");
  EXPECT_THROW(key.Parse(), CryptoPP::InvalidDataFormat);
  key.m_own = s_rsa->blob;
  EXPECT_EQ(&key.Parse(), before);
  // The reparsed RSA blob still reports the fixture's 2048 bits.
  EXPECT_EQ(key.Parse().m_bits, 2048u);
}

}  // namespace public_key_tests
