/*
 * Checks the SHA-1, HMAC-SHA1 and Blowfish-CBC routines in three ways: against fixed published
 * vectors, against Crypto++ on random inputs, and against the Python judge for Blowfish-CBC.
 * Sha1Hex and HmacHex run the routines into a digest-sized buffer and hex the result, so outputs
 * compare as strings.
 */
#include <cryptopp/hmac.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VoRarEzu/crypto/blowfish.h"
#include "VoRarEzu/crypto/sha1.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "testing/source_tree.h"

namespace crypto_primitives_test {

namespace {

using Bytes = std::vector<uint8_t>;
using qtest::Hex;

// Returns the string's bytes without a terminator.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string Sha1Hex(const Bytes& data) {
  uint8_t out[kSha1DigestLength];
  Sha1(data.data(), static_cast<uint32_t>(data.size()), out);
  return Hex(out);
}

std::string HmacHex(const Bytes& key, const Bytes& data) {
  uint8_t out[kSha1DigestLength];
  HmacSha1(key.data(), static_cast<uint32_t>(key.size()), data.data(), static_cast<uint32_t>(data.size()), out);
  return Hex(out);
}

TEST(Sha1, Fips180Vectors) {
  const struct {
    Bytes data;
    const char* digest;
  } cases[] = {
      {Text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {Bytes(), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  // The empty input and the million bytes of 'a' cover the two extremes: no data at all, and data
  // spanning many blocks.
  for (const auto& c : cases) EXPECT_EQ(Sha1Hex(c.data), c.digest) << "length " << c.data.size();
}

TEST(Sha1, EveryLengthAroundTheBlockMatchesCryptopp) {
  CryptoPP::AutoSeededRandomPool rng;
  // Lengths 0 to 130 cross two 64-byte block edges. They include 55 and 56, where the 9 bytes of
  // end marker and length field stop fitting in the last block.
  for (size_t n = 0; n <= 130; ++n) {
    Bytes data(n);
    rng.GenerateBlock(data.data(), n);
    uint8_t want[20];
    CryptoPP::SHA1().CalculateDigest(want, data.data(), n);
    EXPECT_EQ(Sha1Hex(data), Hex(want)) << "length " << n;
  }
}

TEST(HmacSha1, Rfc2202Cases) {
  Bytes counting;
  // Key bytes 1 to 25 for the fourth case.
  for (uint8_t i = 1; i <= 25; ++i) counting.push_back(i);
  const struct {
    Bytes key, data;
    const char* mac;
  } cases[] = {
      {Bytes(20, 0x0b), Text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Text("Jefe"), Text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {counting, Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {Bytes(20, 0x0c), Text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {Bytes(80, 0xaa), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {Bytes(80, 0xaa), Text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  // The 80-byte keys are longer than the 64-byte block, so they are hashed before use, a path the
  // Crypto++ test below does not reach.
  for (const auto& c : cases) EXPECT_EQ(HmacHex(c.key, c.data), c.mac) << "key length " << c.key.size();
}

TEST(HmacSha1, KeysUpToOneBlockMatchCryptopp) {
  CryptoPP::AutoSeededRandomPool rng;
  // Key lengths stop at 64, the block size, and include the empty key.
  for (size_t k : {0u, 1u, 16u, 20u, 63u, 64u}) {
    Bytes key(k), data(100);
    rng.GenerateBlock(key.data(), k);
    rng.GenerateBlock(data.data(), data.size());
    uint8_t want[20];
    CryptoPP::HMAC<CryptoPP::SHA1>(key.data(), k).CalculateDigest(want, data.data(), data.size());
    EXPECT_EQ(HmacHex(key, data), Hex(want)) << "key length " << k;
  }
}

// One block with a zero IV is ECB; the 8-byte key written twice has the same schedule.
TEST(Blowfish, PublishedEcbVectors) {
  std::ifstream in(qtest::SourceFile("VoRarEzu/tests/data/blowfish_ecb.txt"));
  ASSERT_TRUE(in) << "vector file missing";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped. Each other line holds the key,
    // plaintext and ciphertext in hex.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, plain, cipher;
    fields >> key >> plain >> cipher;
    const Bytes key16 = qtest::UnhexBytes(key + key);
    const Bytes zero(8, 0), expected = qtest::UnhexBytes(cipher);
    Bytes block = qtest::UnhexBytes(plain);
    BlowfishContext ctx;
    BlowfishSetKey(ctx, key16.data());
    BlowfishSetIv(ctx, zero.data());
    BlowfishCbcEncrypt(ctx, block.data(), 8);
    EXPECT_EQ(Hex(block), Hex(expected)) << line;
    // The IV is set again so that deciphering starts from the same zero IV.
    BlowfishSetIv(ctx, zero.data());
    BlowfishCbcDecrypt(ctx, block.data(), 8);
    EXPECT_EQ(Hex(block), Hex(qtest::UnhexBytes(plain))) << line;
    ++count;
  }
  // At least 12 vectors must be read, so a truncated file fails.
  EXPECT_GE(count, 12);
}

TEST(Blowfish, CbcWithRandomKeysMatchesPython) {
  CryptoPP::AutoSeededRandomPool rng;
  std::vector<std::string> requests;
  std::vector<Bytes> keys, ivs, plains;
  // Random key, IV and plaintext of 1, 2, 5 and 16 blocks. The script answers each bfcbc request
  // with the ciphertext in hex.
  for (size_t blocks : {1u, 2u, 5u, 16u}) {
    Bytes key(16), iv(8), plain(8 * blocks);
    rng.GenerateBlock(key.data(), key.size());
    rng.GenerateBlock(iv.data(), iv.size());
    rng.GenerateBlock(plain.data(), plain.size());
    requests.push_back("bfcbc " + Hex(key) + " " + Hex(iv) + " " + Hex(plain));
    keys.push_back(key);
    ivs.push_back(iv);
    plains.push_back(plain);
  }
  int status = -1;
  std::vector<std::string> answers = qtest::Python("envelope.py", requests, &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  for (size_t i = 0; i < requests.size(); ++i) {
    Bytes data = plains[i];
    BlowfishContext ctx;
    BlowfishSetKey(ctx, keys[i].data());
    BlowfishSetIv(ctx, ivs[i].data());
    BlowfishCbcEncrypt(ctx, data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(Hex(data), answers[i]) << requests[i];
    // After matching Python, deciphering with the same IV must restore the plaintext.
    BlowfishSetIv(ctx, ivs[i].data());
    BlowfishCbcDecrypt(ctx, data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, plains[i]) << requests[i];
  }
}

}  // namespace

}  // namespace crypto_primitives_test
