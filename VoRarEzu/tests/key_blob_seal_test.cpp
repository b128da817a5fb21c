/*
 * Checks SealKeyBlob and OpenKeyBlob, which encrypt bytes under a key text and verify them on
 * opening. The sealed form is a padded body followed by 28 trailing bytes. The tests cover its
 * size, round trips, agreement with a Python reader and sealer and with openssl's AES-256-CFB,
 * rejection of any altered byte or wrong key, fresh randomness per seal, and the SecByteBlock
 * overloads.
 */
#include "VoRarEzu/crypto/key_blob_seal.h"

#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/hex.h"
#include "testing/judges.h"

namespace key_blob_seal_test {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Plain(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

// Reserves kKeyBlobReserve bytes beyond the plain text, then shrinks the buffer to the length
// SealKeyBlob returns.
Bytes Seal(const Bytes& keyText, const Bytes& plain) {
  CryptoPP::AutoSeededRandomPool rng;
  Bytes out(plain.size() + kKeyBlobReserve);
  out.resize(SealKeyBlob(rng, keyText.data(), keyText.size(), out.data(), plain.data(), plain.size()));
  return out;
}

struct Opened {
  bool valid;
  Bytes plain;
};

// The output buffer is as long as the sealed input, which suffices since opening only removes
// bytes; an invalid coding gives an empty result.
Opened Open(const Bytes& keyText, const Bytes& sealed) {
  Bytes out(sealed.size());
  CryptoPP::DecodingResult r = OpenKeyBlob(keyText.data(), keyText.size(), out.data(), sealed.data(), sealed.size());
  if (!r.isValidCoding) return {false, {}};
  out.resize(r.messageLength);
  return {true, out};
}

const std::string kKeyTexts[] = {"", "passphrase", std::string(50, 'K')};

// The body is the data plus 18 - n % 15 padding bytes, so it grows in steps of 15, and 28 bytes
// follow it. For n = 14 that is 4 padding bytes, a body of 18 and a total of 46; for n = 15 it is
// 18 padding bytes, a body of 33 and a total of 61.
TEST(KeyBlobSeal, SizesFollowTheFifteenByteSteps) {
  const struct {
    size_t n, sealed;
  } cases[] = {{0, 46}, {14, 46}, {15, 61}, {29, 61}, {30, 76}, {1000, 1000 + 18 - 1000 % 15 + 28}};
  for (const auto& c : cases) {
    Bytes sealed = Seal(Text("k"), Plain(c.n));
    EXPECT_EQ(sealed.size(), c.sealed) << "n=" << c.n;
    EXPECT_LE(sealed.size(), c.n + kKeyBlobMaxOverhead);
    Opened o = Open(Text("k"), sealed);
    EXPECT_TRUE(o.valid) << "n=" << c.n;
    EXPECT_EQ(o.plain, Plain(c.n)) << "n=" << c.n;
  }
}

TEST(KeyBlobSeal, PythonOpensWhatWeSeal) {
  std::vector<std::string> requests, expected;
  for (const auto& key : kKeyTexts) {
    // The lengths straddle each 15-byte step, so short, long and zero data all appear under each
    // key text.
    for (size_t n : {0u, 1u, 14u, 15u, 29u, 30u, 77u}) {
      requests.push_back("open " + qtest::Field(Text(key)) + " " + qtest::Hex(Seal(Text(key), Plain(n))));
      // The padding length the first byte announces, then the data.
      expected.push_back(std::to_string(18 - n % 15) + " " + qtest::Hex(Plain(n)));
    }
  }
  int status = -1;
  std::vector<std::string> answers = qtest::Python("key_blob_seal.py", requests, &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(answers[i], expected[i]) << requests[i];
}

TEST(KeyBlobSeal, WeOpenWhatPythonSeals) {
  std::vector<std::string> requests;
  std::vector<std::pair<Bytes, Bytes>> cases;
  for (const auto& key : kKeyTexts) {
    for (size_t n : {0u, 14u, 15u, 30u, 64u}) {
      cases.push_back({Text(key), Plain(n)});
      requests.push_back("seal " + qtest::Field(Text(key)) + " " + qtest::Field(Plain(n)));
    }
  }
  int status = -1;
  // Python seals with its own randomness; each hex answer must open here to the plain text it was
  // given.
  std::vector<std::string> sealed = qtest::Python("key_blob_seal.py", requests, &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  for (size_t i = 0; i < cases.size(); ++i) {
    Opened o = Open(cases[i].first, qtest::UnhexBytes(sealed[i]));
    EXPECT_TRUE(o.valid) << requests[i];
    EXPECT_EQ(o.plain, cases[i].second) << requests[i];
  }
}

TEST(KeyBlobSeal, OpensslDeciphersPaddingAndData) {
  const Bytes key = Text("openssl check"), plain = Plain(33);
  Bytes sealed = Seal(key, plain);
  // The cipher key is the SHA-256 digest of the key text and the IV comes from the 28 trailing
  // bytes, so openssl can decrypt the body alone.
  Bytes k(32), iv(16);
  CryptoPP::SHA256().CalculateDigest(k.data(), key.data(), key.size());
  const size_t body = sealed.size() - 28;
  DeriveKeyBlobIv(sealed.data() + body, iv.data());
  const qtest::Outcome r = qtest::OpensslDecipher("-aes-256-cfb", k, iv, Bytes(sealed.begin(), sealed.begin() + body));
  ASSERT_EQ(r.status, 0) << "openssl missing?";
  const Bytes clear(r.out.begin(), r.out.end());
  ASSERT_EQ(clear.size(), body);
  // For 33 bytes the padding is 18 - 3 = 15, so the first byte's low four bits hold 15 - 3 = 12,
  // and the data starts right after the padding.
  const size_t pad = 18 - plain.size() % 15;
  EXPECT_EQ(clear[0] & 0x0F, pad - 3);
  EXPECT_EQ(Bytes(clear.begin() + pad, clear.end()), plain);
}

TEST(KeyBlobSeal, AnyChangeOrWrongKeyIsInvalid) {
  const Bytes key = Text("right"), plain = Plain(20);
  const Bytes sealed = Seal(key, plain);
  EXPECT_FALSE(Open(Text("wrong"), sealed).valid);
  EXPECT_FALSE(Open(Text(""), sealed).valid);
  for (size_t i = 0; i < sealed.size(); ++i) {  // padding, data, salt and tag
    Bytes bad = sealed;
    bad[i] ^= 0x01;
    EXPECT_FALSE(Open(key, bad).valid) << "byte " << i;
  }
  // A blob one byte short, 45 zero bytes (one under the 46-byte minimum) and empty input must all
  // be rejected.
  EXPECT_FALSE(Open(key, Bytes(sealed.begin(), sealed.end() - 1)).valid);
  EXPECT_FALSE(Open(key, Bytes(45, 0)).valid);
  EXPECT_FALSE(Open(key, Bytes()).valid);
}

TEST(KeyBlobSeal, SealingTwiceGivesTwoFormsThatBothOpen) {
  const Bytes key = Text("twice"), plain = Plain(16);
  Bytes a = Seal(key, plain), b = Seal(key, plain);
  // Each seal draws new random bytes, so two seals of the same input differ yet both open.
  EXPECT_NE(a, b);
  EXPECT_EQ(Open(key, a).plain, plain);
  EXPECT_EQ(Open(key, b).plain, plain);
}

// These convert between vectors and SecByteBlock so both overloads get the same data.
CryptoPP::SecByteBlock Block(const Bytes& bytes) { return CryptoPP::SecByteBlock(bytes.data(), bytes.size()); }
Bytes Unblock(const CryptoPP::SecByteBlock& block) { return Bytes(block.begin(), block.end()); }

// The block forms seal and open as the pointer forms do, judged by the Python reader.
TEST(KeyBlobSeal, BlockForms) {
  std::vector<std::string> requests, expected;
  for (size_t n : {0u, 15u, 30u}) {
    const CryptoPP::SecByteBlock sealed = SealKeyBlob(Block(Plain(n)), Block(Text("block")));
    // For n = 30 the body is 30 + 18 = 48 and the total is 76, which matches 46 + 15 * 2.
    EXPECT_EQ(sealed.size(), 46 + 15 * (n / 15)) << n;
    requests.push_back("open " + qtest::Field(Text("block")) + " " + qtest::Hex(Unblock(sealed)));
    expected.push_back(std::to_string(18 - n % 15) + " " + qtest::Hex(Plain(n)));
    CryptoPP::SecByteBlock plain;
    ASSERT_TRUE(OpenKeyBlob(sealed, Block(Text("block")), plain)) << n;
    EXPECT_EQ(Unblock(plain), Plain(n));
  }
  int status = -1;
  std::vector<std::string> answers = qtest::Python("key_blob_seal.py", requests, &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  EXPECT_EQ(answers, expected);

  // On failure the output is unchanged.
  const CryptoPP::SecByteBlock sealed = SealKeyBlob(Block(Plain(20)), Block(Text("right")));
  // The inputs are the right blob under the wrong key, an empty blob and a too-short zero blob.
  for (const Bytes& input : {Unblock(sealed), Bytes(), Bytes(45, 0)}) {
    CryptoPP::SecByteBlock plain = Block(Text("kept"));
    EXPECT_FALSE(OpenKeyBlob(Block(input), Block(Text("wrong")), plain)) << input.size();
    EXPECT_EQ(Unblock(plain), Text("kept"));
  }
}

}  // namespace

}  // namespace key_blob_seal_test
