/*
 * Tests the CryptBlock envelope: plaintext padded to whole 8-byte blocks, enciphered with
 * Blowfish-CBC and tagged with HMAC-SHA1. The envelope is laid out as a 20-byte tag, an 8-byte IV
 * and the ciphertext, and the tag covers everything from byte 20. FixedKeyBlock supplies fixed
 * keys, and the Envelope helper builds envelopes by hand so that the padding and refusal paths can
 * be reached. The Envelope_ fixture opens NoCrtRandom before each test and releases it after,
 * while RandomSource tests start without it. Python and openssl judge interop, and failed
 * allocations must stay recorded in m_failure.
 */
#include "VoRarEzu/crypto/crypt_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VoRarEzu/containers/nocrt_alloc.h"
#include "VoRarEzu/crypto/blowfish.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/crypto/password_hash.h"
#include "VoRarEzu/crypto/sha1.h"
#include "VoRarEzu/crypto/wipe.h"
#include "testing/hex.h"
#include "testing/judges.h"
#include "win/win.h"
#include "winplat/testing.h"

namespace crypt_block_test {

namespace {

using Bytes = std::vector<uint8_t>;
using qtest::Hex;

// Two different 16-byte keys, so a block that mixed up the cipher key and the MAC key would fail
// the round trips and the Python checks.
const Bytes kCipherKey = qtest::UnhexBytes("00112233445566778899aabbccddeeff");
const Bytes kMacKey = qtest::UnhexBytes("f0e1d2c3b4a5968778695a4b3c2d1e0f");

// A block with fixed keys, as the password holders have.
class FixedKeyBlock : public CryptBlock {
 public:
  FixedKeyBlock(const Bytes& cipher = kCipherKey, const Bytes& mac = kMacKey) : m_cipher(cipher), m_mac(mac) {}
  const uint8_t* CipherKey() const override { return m_cipher.data(); }
  const uint8_t* MacKey() const override { return m_mac.data(); }

  // Assign returns 0 on success. Because this ASSERT sits inside a helper, a failure ends only
  // this helper and the test then goes on.
  void SetPlain(const Bytes& b) { ASSERT_EQ(Plain().Assign(b.data(), static_cast<uint32_t>(b.size())), 0u); }
  void SetCrypt(const Bytes& b) { ASSERT_EQ(Crypt().Assign(b.data(), static_cast<uint32_t>(b.size())), 0u); }
  Bytes PlainBytes() const { return Bytes(Plain().data(), Plain().data() + Plain().Size()); }
  Bytes CryptBytes() const { return Bytes(Crypt().data(), Crypt().data() + Crypt().Size()); }

 private:
  Bytes m_cipher, m_mac;
};

class TestHash : public PasswordHash {
 public:
  const uint8_t* Key() const override { return kMacKey.data(); }
};

// Joins every logged message with " | " so a whole log compares as one string.
std::string Messages(CodecLog& log) {
  NoCrtString text = log.FormatAll(" | ");
  return std::string(text.c_str(), text.size());
}

// Bytes cycle through 'a' to 'z', so Counting(28) ends in "ab". The same n always gives the same
// bytes.
Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>('a' + i % 26);
  return b;
}

// An envelope of exactly this body (already padded), correctly tagged.
Bytes Envelope(const Bytes& body, const Bytes& iv = Bytes(8, 0x11)) {
  // Bytes 0..19 hold the tag, 20..27 the IV and 28 onward the ciphertext. No padding is added
  // here, so a body can carry any pad count.
  Bytes env(28 + body.size());
  std::memcpy(env.data() + 20, iv.data(), 8);
  std::memcpy(env.data() + 28, body.data(), body.size());
  BlowfishContext bf;
  BlowfishSetKey(bf, kCipherKey.data());
  BlowfishSetIv(bf, iv.data());
  BlowfishCbcEncrypt(bf, env.data() + 28, static_cast<uint32_t>(body.size()));
  // The tag is HMAC-SHA1 with the 16-byte MAC key over the IV and the ciphertext, written into the
  // first 20 bytes.
  HmacSha1(kMacKey.data(), 16, env.data() + 20, static_cast<uint32_t>(env.size() - 20), env.data());
  return env;
}

// Every test runs on a fresh machine with the random source open.
class Envelope_ : public ::testing::Test {
 protected:
  void SetUp() override {
    CodecLog log;
    // Every envelope test needs random bytes; failing here stops the test with the logged reason.
    ASSERT_TRUE(NoCrtRandom::Init(log)) << Messages(log);
  }
  void TearDown() override {
    // Pairs the Init done in SetUp and switches off injected allocation failures.
    NoCrtRandom::Release();
    NoCrtFailAllocations(0);
  }
  winplat::testing::FreshMachine machine;
};
using CryptBlockEnvelope = Envelope_;

TEST_F(CryptBlockEnvelope, SizesAndRoundTrip) {
  // The length is 28 header bytes plus the plaintext padded by 1 to 8 bytes. For example, n=0 and
  // n=7 both pad to 8 giving 36, n=8 pads to 16 giving 44, and n=100 pads to 104 giving 132.
  const struct { size_t n, length; } cases[] = {{0, 36}, {1, 36}, {7, 36}, {8, 44}, {15, 44}, {16, 52}, {100, 132}};
  for (const auto& c : cases) {
    FixedKeyBlock block;
    block.SetPlain(Counting(c.n));
    CodecLog log;
    ASSERT_TRUE(block.SetCryptFromPlain(log)) << Messages(log);
    EXPECT_EQ(block.Crypt().Size(), c.length) << "n=" << c.n;
    // Sealing leaves the plaintext in place. It is cleared here so the next step must really
    // rebuild it from the envelope.
    EXPECT_EQ(block.PlainBytes(), Counting(c.n)) << "the plaintext stays";
    block.ClearPlain();
    ASSERT_TRUE(block.SetPlainFromCrypt(log)) << Messages(log);
    EXPECT_EQ(block.PlainBytes(), Counting(c.n)) << "n=" << c.n;
    EXPECT_TRUE(log.Empty());
  }
}

TEST_F(CryptBlockEnvelope, PythonAndOpensslReadOurEnvelopes) {
  std::vector<std::string> requests;
  std::vector<Bytes> envelopes;
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 33u}) {
    FixedKeyBlock block;
    block.SetPlain(Counting(n));
    CodecLog log;
    ASSERT_TRUE(block.SetCryptFromPlain(log));
    envelopes.push_back(block.CryptBytes());
    // Each request asks the script to open an envelope with the MAC key and the cipher key, and to
    // answer with the plaintext in hex.
    requests.push_back("open " + Hex(kMacKey) + " " + Hex(kCipherKey) + " " + Hex(envelopes.back()));
  }
  int status = -1;
  std::vector<std::string> answers = qtest::Python("envelope.py", requests, &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  size_t i = 0;
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 33u}) {
    EXPECT_EQ(answers[i], Hex(Counting(n))) << requests[i];
    // openssl deciphers bytes 28.. with the IV at 20..27 into the plaintext and its padding.
    const Bytes& env = envelopes[i];
    // openssl sees only the IV and the ciphertext, so this checks the Blowfish-CBC layer apart
    // from the tag.
    const qtest::Outcome r =
        qtest::OpensslDecipher("-bf-cbc -provider legacy -provider default", kCipherKey,
                               Bytes(env.begin() + 20, env.begin() + 28), Bytes(env.begin() + 28, env.end()));
    ASSERT_EQ(r.status, 0) << "openssl (with its legacy provider) missing?";
    Bytes padded = Counting(n);
    // With -nopad openssl returns the padding too: 8 - n % 8 bytes of that value. So n=9 ends in
    // seven 0x07 bytes and n=8 in eight 0x08 bytes.
    padded.insert(padded.end(), 8 - n % 8, static_cast<uint8_t>(8 - n % 8));
    EXPECT_EQ(Hex(r.out), Hex(padded)) << "n=" << n;
    ++i;
  }
}

TEST_F(CryptBlockEnvelope, PythonEnvelopesOpen) {
  std::vector<std::string> requests;
  // Field writes "-" for the empty plaintext, so each seal request keeps three fields.
  for (size_t n : {0u, 5u, 8u, 23u})
    requests.push_back("seal " + Hex(kMacKey) + " " + Hex(kCipherKey) + " " + qtest::Field(Counting(n)));
  int status = -1;
  std::vector<std::string> envelopes = qtest::Python("envelope.py", requests, &status);
  ASSERT_EQ(status, 0) << "python3-cryptography missing?";
  size_t i = 0;
  for (size_t n : {0u, 5u, 8u, 23u}) {
    FixedKeyBlock block;
    // Envelopes sealed by Python, with its own IVs, must open with the same keys.
    block.SetCrypt(qtest::UnhexBytes(envelopes[i++]));
    CodecLog log;
    EXPECT_TRUE(block.SetPlainFromCrypt(log)) << Messages(log);
    EXPECT_EQ(block.PlainBytes(), Counting(n));
  }
}

TEST_F(CryptBlockEnvelope, RefusedEnvelopesInTheirOrder) {
  FixedKeyBlock good;
  good.SetPlain(Counting(11));
  CodecLog scratch;
  ASSERT_TRUE(good.SetCryptFromPlain(scratch));
  const Bytes valid = good.CryptBytes();
  Bytes tooLong = valid;
  tooLong.push_back(0);
  const std::string prefix = "[Error] CryptBlock::SetPlainFromCrypt(): ";
  // The cases run through the checks in order. Under 36 bytes (tag, IV and one block) is too
  // short. Next, the part after byte 28 must be whole 8-byte blocks, and then the tag must match.
  // Only after that is the last pad count checked against 1..8, and the two padding cases carry
  // correct tags so they get that far.
  const struct {
    const char* name;
    Bytes env;
    std::string message;
  } cases[] = {
      {"35 bytes", Bytes(35, 0), prefix + "Encrypted data too short"},
      {"empty", Bytes(), prefix + "Encrypted data too short"},
      {"37 bytes", Bytes(37, 0), prefix + "Ciphertext not a multiple of block size"},
      {"one byte appended", tooLong, prefix + "Ciphertext not a multiple of block size"},
      {"36 zero bytes", Bytes(36, 0), prefix + "Integrity check failed"},
      {"pad count 0x50 over 8 bytes", Envelope(Bytes{1, 2, 3, 4, 5, 6, 7, 0x50}), prefix + "Invalid padding length"},
      {"pad count 9 over 8 bytes", Envelope(Bytes{1, 2, 3, 4, 5, 6, 7, 9}), prefix + "Invalid padding length"},
  };
  // A refused envelope leaves the plaintext held, even one refused after deciphering.
  for (const auto& c : cases) {
    FixedKeyBlock block;
    block.SetPlain(Counting(5));
    block.SetCrypt(c.env);
    CodecLog log;
    EXPECT_FALSE(block.SetPlainFromCrypt(log)) << c.name;
    EXPECT_EQ(Messages(log), c.message) << c.name;
    EXPECT_EQ(block.PlainBytes(), Counting(5)) << c.name;
  }
  // Any single changed byte, tag included, fails the integrity check; nothing is deciphered.
  for (size_t i = 0; i < valid.size(); ++i) {
    Bytes bad = valid;
    // Flips the top bit of each byte in turn, header and tag included.
    bad[i] ^= 0x80;
    FixedKeyBlock block;
    block.SetCrypt(bad);
    CodecLog log;
    EXPECT_FALSE(block.SetPlainFromCrypt(log)) << "byte " << i;
    EXPECT_EQ(Messages(log), prefix + "Integrity check failed") << "byte " << i;
    // The fresh block had no plaintext and the refused envelope adds none.
    EXPECT_EQ(block.Plain().Size(), 0u);
  }
}

TEST_F(CryptBlockEnvelope, PaddingIsCountedNotCompared) {
  // Only the last byte is read as the pad count, and the bytes it covers are never compared. Count
  // 3 over ...,6,7,3 keeps 5 bytes, count 0 is accepted and cuts nothing, and count 8 empties the
  // block.
  const struct {
    const char* name;
    Bytes body;
    Bytes plain;
  } cases[] = {
      {"count 0 cuts nothing", {1, 2, 3, 4, 5, 6, 7, 0}, {1, 2, 3, 4, 5, 6, 7, 0}},
      {"count 8 cuts the block", {9, 9, 9, 9, 9, 9, 9, 8}, {}},
      {"padding bytes other than the count", {1, 2, 3, 4, 5, 6, 7, 3}, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    FixedKeyBlock block;
    block.SetCrypt(Envelope(c.body));
    CodecLog log;
    EXPECT_TRUE(block.SetPlainFromCrypt(log)) << c.name << ": " << Messages(log);
    EXPECT_EQ(block.PlainBytes(), c.plain) << c.name;
  }
}

TEST_F(CryptBlockEnvelope, CutPaddingIsOverwritten) {
  FixedKeyBlock block;
  block.SetCrypt(Envelope(Bytes{'a', 'b', 'c', 5, 5, 5, 5, 5}));
  CodecLog log;
  ASSERT_TRUE(block.SetPlainFromCrypt(log));
  ASSERT_EQ(block.Plain().Size(), 3u);
  ASSERT_GE(block.Plain().Capacity(), 8u);
  // The capacity still covers the five cut bytes, and after deciphering they no longer hold the
  // 0x05 padding.
  EXPECT_NE(Bytes(block.Plain().data() + 3, block.Plain().data() + 8), Bytes(5, 5));
}

TEST_F(CryptBlockEnvelope, VerifyAndAssign) {
  FixedKeyBlock source;
  EXPECT_TRUE(source.Verify()) << "an empty envelope verifies";
  EXPECT_TRUE(source.IsEmpty());
  source.SetPlain(Counting(9));
  CodecLog log;
  ASSERT_TRUE(source.SetCryptFromPlain(log));
  source.ClearPlain();
  EXPECT_TRUE(source.Verify());
  EXPECT_EQ(source.Plain().Size(), 0u) << "Verify wipes the plaintext";

  FixedKeyBlock target;
  target.SetPlain(Counting(3));
  // Assign takes the envelope and failure state of the source and drops the target's own
  // plaintext.
  target.Assign(source);
  EXPECT_EQ(target.CryptBytes(), source.CryptBytes());
  EXPECT_EQ(target.Plain().Size(), 0u);
  EXPECT_EQ(target.m_failure, 0u);
  EXPECT_FALSE(target.IsEmpty());

  Bytes damaged = source.CryptBytes();
  // Changing the last ciphertext byte breaks the tag, so Verify fails.
  damaged.back() ^= 1;
  target.SetCrypt(damaged);
  EXPECT_FALSE(target.Verify());
  target.ClearCrypt();
  EXPECT_TRUE(target.IsEmpty());
  // ClearCrypt returns the block to the empty state, which verifies again.
  EXPECT_TRUE(target.Verify());

  // A failed allocation while copying is kept; a failed object then ignores copies.
  FixedKeyBlock failing;
  NoCrtFailAllocations(1);
  failing.Assign(source);
  NoCrtFailAllocations(0);
  EXPECT_NE(failing.m_failure, 0u);
  const uint32_t failure = failing.m_failure;
  // A block that once failed keeps its failure value even when a good block is assigned to it.
  // Assigning the failed block passes that value on to heir.
  failing.Assign(FixedKeyBlock());
  EXPECT_EQ(failing.m_failure, failure);
  FixedKeyBlock heir;
  heir.Assign(failing);
  EXPECT_EQ(heir.m_failure, failure);
}

TEST_F(CryptBlockEnvelope, AllocationFailuresAreLoggedAndKept) {
  FixedKeyBlock block;
  block.SetPlain(Counting(4));
  CodecLog log;
  NoCrtFailAllocations(1);
  // The failed allocation makes sealing fail with a logged error, and the block keeps a failure
  // value.
  EXPECT_FALSE(block.SetCryptFromPlain(log));
  NoCrtFailAllocations(0);
  EXPECT_EQ(Messages(log), "[Error] Allocation failed");
  EXPECT_NE(block.m_failure, 0u);
}

TEST_F(CryptBlockEnvelope, SessionKeysAreDrawnOnce) {
  SessionCryptBlock a, b;
  CodecLog log;
  ASSERT_TRUE(a.GenerateKeys(log)) << Messages(log);
  ASSERT_TRUE(b.GenerateKeys(log)) << Messages(log);
  // Keys are drawn at random, so two blocks get different keys and one block's cipher key differs
  // from its MAC key.
  EXPECT_NE(Bytes(a.CipherKey(), a.CipherKey() + 16), Bytes(b.CipherKey(), b.CipherKey() + 16));
  EXPECT_NE(Bytes(a.CipherKey(), a.CipherKey() + 16), Bytes(a.MacKey(), a.MacKey() + 16));
  const Bytes keyBefore(a.CipherKey(), a.CipherKey() + 16);
  // A second GenerateKeys is refused with only a warning and leaves the keys as they were. The log
  // held nothing before, because the earlier calls succeeded.
  EXPECT_FALSE(a.GenerateKeys(log));
  EXPECT_EQ(Messages(log), "[Warning] Keys already generated");
  EXPECT_EQ(Bytes(a.CipherKey(), a.CipherKey() + 16), keyBefore);

  ASSERT_EQ(a.Plain().Assign(reinterpret_cast<const uint8_t*>("secret"), 6), 0u);
  ASSERT_TRUE(a.SetCryptFromPlain(log));
  // b gets a's envelope but keeps its own keys, so opening it fails the tag check.
  b.Assign(a);
  CodecLog other;
  EXPECT_FALSE(b.SetPlainFromCrypt(other)) << "other keys";
  EXPECT_EQ(Messages(other), "[Error] CryptBlock::SetPlainFromCrypt(): Integrity check failed");

  NoCrtFailAllocations(1);
  // The allocation failure during construction is recorded in m_failure. GenerateKeys then fails,
  // and sealing is refused.
  SessionCryptBlock starved;
  NoCrtFailAllocations(0);
  CodecLog starvedLog;
  EXPECT_NE(starved.m_failure, 0u);
  EXPECT_FALSE(starved.GenerateKeys(starvedLog));
  EXPECT_EQ(Messages(starvedLog), "[Error] Allocation failed");
  EXPECT_FALSE(starved.SetCryptFromPlain(starvedLog)) << "no key buffer: refused, not a crash";
}

TEST_F(CryptBlockEnvelope, PasswordHashMatchesPython) {
  const std::string password = "p\xC3\xA4ssword";
  TestHash a, b;
  CodecLog log;
  ASSERT_TRUE(
      a.Compute(reinterpret_cast<const uint8_t*>(password.data()), static_cast<uint32_t>(password.size()), log));
  ASSERT_TRUE(
      b.Compute(reinterpret_cast<const uint8_t*>(password.data()), static_cast<uint32_t>(password.size()), log));
  // Value is 36 bytes: a 16-byte salt followed by 20 bytes that Python must recompute from the MAC
  // key, that salt and the password bytes.
  ASSERT_EQ(a.Value().Size(), 36u);
  const Bytes ra(a.Value().data(), a.Value().data() + 36), rb(b.Value().data(), b.Value().data() + 36);
  EXPECT_NE(Bytes(ra.begin(), ra.begin() + 16), Bytes(rb.begin(), rb.begin() + 16)) << "fresh salt";
  std::vector<std::string> requests;
  for (const Bytes* r : {&ra, &rb})
    requests.push_back("hash " + Hex(kMacKey) + " " + Hex(Bytes(r->begin(), r->begin() + 16)) + " " +
                       Hex(Bytes(password.begin(), password.end())));
  int status = -1;
  std::vector<std::string> answers = qtest::Python("envelope.py", requests, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(answers[0], Hex(Bytes(ra.begin() + 16, ra.end())));
  EXPECT_EQ(answers[1], Hex(Bytes(rb.begin() + 16, rb.end())));
}

// The random source itself: these start without it.
class RandomSource : public ::testing::Test {
 protected:
  winplat::testing::FreshMachine machine;
};

// Without Init, each step that draws random bytes fails with the same not-initialized error, and
// WipeWithRandom writes zeros instead.
TEST_F(RandomSource, WithoutInitEverythingThatDrawsFails) {
  FixedKeyBlock block;
  block.SetPlain(Counting(3));
  CodecLog log;
  EXPECT_FALSE(block.SetCryptFromPlain(log));
  EXPECT_EQ(Messages(log), "[Error] NoCrtRandom::GenRandom() - not initialized");
  SessionCryptBlock session;
  CodecLog keys;
  EXPECT_FALSE(session.GenerateKeys(keys));
  EXPECT_EQ(Messages(keys), "[Error] NoCrtRandom::GenRandom() - not initialized");
  uint8_t buf[8];
  std::memset(buf, 0xAA, sizeof buf);
  WipeWithRandom(buf, sizeof buf);
  EXPECT_EQ(Bytes(buf, buf + 8), Bytes(8, 0)) << "zeros without a source";
}

TEST_F(RandomSource, FailedInitIsRetried) {
  // One failure of CryptAcquireContextA is injected so that the first Init fails.
  winplat::Faults().Add("CryptAcquireContextA", ERROR_ACCESS_DENIED, 1);
  CodecLog log;
  EXPECT_FALSE(NoCrtRandom::Init(log));
  EXPECT_EQ(Messages(log), "[Error] NoCrtRandom::Init() - CryptAcquireContext() failed");
  CodecLog draw;
  uint8_t byte;
  EXPECT_FALSE(NoCrtRandom::GenRandom(&byte, 1, draw));
  EXPECT_EQ(Messages(draw), "[Error] NoCrtRandom::GenRandom() - not initialized");
  CodecLog again;
  // The failed Init left nothing open, and the next Init succeeds.
  ASSERT_TRUE(NoCrtRandom::Init(again)) << "the next Init reports its real result";
  EXPECT_TRUE(NoCrtRandom::GenRandom(&byte, 1, again));
  NoCrtRandom::Release();
}

TEST_F(RandomSource, UseCountKeepsTheSourceOpen) {
  CodecLog log;
  ASSERT_TRUE(NoCrtRandom::Init(log));
  // Each Init counts once; the source stays open until there has been a Release for each of them.
  ASSERT_TRUE(NoCrtRandom::Init(log));
  NoCrtRandom::Release();
  uint8_t buf[4];
  EXPECT_TRUE(NoCrtRandom::GenRandom(buf, sizeof buf, log));
  // A zero-length draw into null succeeds while the source is open.
  EXPECT_TRUE(NoCrtRandom::GenRandom(nullptr, 0, log));
  NoCrtRandom::Release();
  EXPECT_FALSE(NoCrtRandom::GenRandom(buf, sizeof buf, log));
  NoCrtRandom::Release();  // one too many: nothing happens
  ASSERT_TRUE(NoCrtRandom::Init(log));
  EXPECT_TRUE(NoCrtRandom::GenRandom(buf, sizeof buf, log));
  NoCrtRandom::Release();
}

TEST_F(RandomSource, FailedDrawsAreReportedAndWipingFallsBackToZeros) {
  CodecLog log;
  ASSERT_TRUE(NoCrtRandom::Init(log));
  // An injected failure of CryptGenRandom makes sealing fail with that reason.
  winplat::Faults().Add("CryptGenRandom", ERROR_INVALID_DATA, 1);
  FixedKeyBlock block;
  block.SetPlain(Counting(3));
  EXPECT_FALSE(block.SetCryptFromPlain(log));
  EXPECT_EQ(Messages(log), "[Error] NoCrtRandom::GenRandom() - CryptGenRandom() failed");

  uint8_t buf[16];
  std::memset(buf, 0xAA, sizeof buf);
  winplat::Faults().Add("CryptGenRandom", ERROR_INVALID_DATA, 1);
  // When the draw fails, the buffer is zeroed instead. The next wipe, with no fault, leaves bytes
  // that are neither the old 0xAA nor all zeros.
  WipeWithRandom(buf, sizeof buf);
  EXPECT_EQ(Bytes(buf, buf + 16), Bytes(16, 0));
  std::memset(buf, 0xAA, sizeof buf);
  WipeWithRandom(buf, sizeof buf);
  EXPECT_NE(Bytes(buf, buf + 16), Bytes(16, 0xAA));
  EXPECT_NE(Bytes(buf, buf + 16), Bytes(16, 0));
  NoCrtRandom::Release();
}

TEST(Wipe, SecureZeroClearsExactlyTheRange) {
  // Length 16 still leaves buf[16] free, to show that nothing past the range is touched.
  for (size_t length : {0u, 1u, 7u, 16u}) {
    uint8_t buf[17];
    std::memset(buf, 0xAA, sizeof buf);
    SecureZero(buf, length);
    EXPECT_EQ(Bytes(buf, buf + length), Bytes(length, 0)) << length;
    EXPECT_EQ(buf[length], 0xAA) << length;
  }
  uint8_t hooked[5] = {1, 2, 3, 4, 5};
  // WipeWithZeros clears the whole given range.
  WipeWithZeros(hooked, sizeof hooked);
  EXPECT_EQ(Bytes(hooked, hooked + 5), Bytes(5, 0));
}

}  // namespace

}  // namespace crypt_block_test
