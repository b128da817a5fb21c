/*
 * Builds and opens the password envelope. SetCryptFromPlain pads, enciphers and tags m_plain into
 * m_crypt, and SetPlainFromCrypt checks and deciphers m_crypt back into m_plain; both take their
 * keys from the derived class's CipherKey and MacKey. Allocation failures go into m_failure, which
 * the virtual base shares. Every buffer, the temporary one included, is wiped with random bytes
 * when freed.
 */
#include "VoRarEzu/crypto/crypt_block.h"

#include <cstring>

#include "VoRarEzu/crypto/blowfish.h"
#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/crypto/sha1.h"
#include "VoRarEzu/crypto/wipe.h"

namespace {

constexpr uint32_t kTagLength = kSha1DigestLength;  // 20
constexpr uint32_t kIvOffset = kTagLength;
constexpr uint32_t kIvLength = 8;
constexpr uint32_t kDataOffset = kIvOffset + kIvLength;  // 28
constexpr uint32_t kBlock = 8;

const char kAllocationFailed[] = "Allocation failed";

// Equal in time independent of where the bytes differ.
bool SameTag(const uint8_t* a, const uint8_t* b) {
  uint8_t diff = 0;
  for (uint32_t i = 0; i < kTagLength; ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

CryptBlock::CryptBlock() {
  m_crypt.SetFreeHook(WipeWithRandom);
  m_plain.SetFreeHook(WipeWithRandom);
}

bool CryptBlock::SetCryptFromPlain(CodecLog& log) {
  if (m_plain.af_ || !CipherKey() || !MacKey()) {
    log.AddError(kAllocationFailed);
    return false;
  }
  const uint32_t n = m_plain.Size();
  // Always 1 to 8 bytes, so a whole block is added when n is a multiple of 8; for n = 13, pad = 3
  // and the envelope is 28 + 16 = 44 bytes.
  const uint32_t pad = kBlock - n % kBlock;
  m_crypt.Resize(0);
  if (uint32_t failed = m_crypt.Resize(kDataOffset + n + pad)) {
    m_failure = failed;
    log.AddError(kAllocationFailed);
    return false;
  }
  uint8_t* env = m_crypt.Data();
  if (!NoCrtRandom::GenRandom(env + kIvOffset, kIvLength, log)) return false;
  if (n) std::memcpy(env + kDataOffset, m_plain.Data(), n);
  std::memset(env + kDataOffset + n, static_cast<int>(pad), pad);

  BlowfishContext cipher;
  BlowfishSetKey(cipher, CipherKey());
  BlowfishSetIv(cipher, env + kIvOffset);
  BlowfishCbcEncrypt(cipher, env + kDataOffset, n + pad);
  // The tag covers everything after its own 20 bytes, the IV and the ciphertext, and is written at
  // offset 0.
  HmacSha1(MacKey(), kKeyLength, env + kIvOffset, m_crypt.Size() - kIvOffset, env);
  return true;
}

bool CryptBlock::SetPlainFromCrypt(CodecLog& log) {
  if (m_crypt.af_ || !CipherKey() || !MacKey()) {
    log.AddError(kAllocationFailed);
    return false;
  }
  const uint32_t length = m_crypt.Size();
  // 36 bytes is the header plus one block, the least a valid envelope can be.
  if (length < kMinLength) {
    log.AddError("CryptBlock::SetPlainFromCrypt(): Encrypted data too short");
    return false;
  }
  if ((length - kDataOffset) % kBlock) {
    log.AddError("CryptBlock::SetPlainFromCrypt(): Ciphertext not a multiple of block size");
    return false;
  }
  const uint8_t* env = m_crypt.Data();
  uint8_t tag[kTagLength];
  HmacSha1(MacKey(), kKeyLength, env + kIvOffset, length - kIvOffset, tag);
  if (!SameTag(tag, env)) {
    log.AddError("CryptBlock::SetPlainFromCrypt(): Integrity check failed");
    return false;
  }

  // Deciphered apart from the plaintext held, which only a success replaces.
  const uint32_t body = length - kDataOffset;
  datavect<uint8_t> work;
  work.SetFreeHook(WipeWithRandom);
  if (uint32_t failed = work.Resize(body)) {
    m_failure = failed;
    log.AddError(kAllocationFailed);
    return false;
  }
  uint8_t* plain = work.Data();
  std::memcpy(plain, env + kDataOffset, body);
  BlowfishContext cipher;
  BlowfishSetKey(cipher, CipherKey());
  BlowfishSetIv(cipher, env + kIvOffset);
  BlowfishCbcDecrypt(cipher, plain, body);

  // The padding bytes are not compared with their count, and a count of 0 cuts nothing.
  const uint32_t pad = plain[body - 1];
  // For a body of 16 and a last byte of 3, 13 plaintext bytes remain; a count above the body
  // length would underflow the cut.
  if (pad > body) {
    log.AddError("CryptBlock::SetPlainFromCrypt(): Invalid padding length");
    return false;
  }
  // The padding is overwritten with random bytes before the size is cut, so it does not linger
  // beyond the new end.
  if (!NoCrtRandom::GenRandom(plain + body - pad, pad, log)) return false;
  work.Resize(body - pad);
  m_plain.Swap(work);  // the old plaintext is wiped with `work`
  return true;
}

bool CryptBlock::Verify() {
  if (m_crypt.af_ == 0 && m_crypt.Size() == 0) return true;
  CodecLog discarded;
  const bool ok = SetPlainFromCrypt(discarded);
  // Any plaintext held before the call is wiped too, whether or not the envelope opened.
  ClearPlain();
  return ok;
}

void CryptBlock::Assign(const CryptBlock& other) {
  if (m_failure) return;
  if (other.m_failure) {
    m_failure = other.m_failure;
    return;
  }
  ClearPlain();
  // An assignment that fails to allocate shows in m_crypt.af_, which then becomes the object's
  // failure value.
  if (!m_crypt.af_) m_crypt = other.m_crypt;
  m_failure = m_crypt.af_;
}

SessionCryptBlock::SessionCryptBlock() {
  m_cipherKey.SetFreeHook(WipeWithRandom);
  m_macKey.SetFreeHook(WipeWithRandom);
  if (uint32_t failed = m_cipherKey.Resize(kKeyLength, 0)) m_failure = failed;
  if (uint32_t failed = m_macKey.Resize(kKeyLength, 0)) m_failure = failed;
}

bool SessionCryptBlock::GenerateKeys(CodecLog& log) {
  if (m_failure) {
    log.AddError(kAllocationFailed);
    return false;
  }
  if (m_keysGenerated) {
    log.AddWarning("Keys already generated");
    return false;
  }
  if (!NoCrtRandom::GenRandom(m_cipherKey.Data(), kKeyLength, log)) return false;
  // When the second draw fails, m_keysGenerated stays false, so a later call draws both keys
  // again.
  if (!NoCrtRandom::GenRandom(m_macKey.Data(), kKeyLength, log)) return false;
  m_keysGenerated = true;
  return true;
}
