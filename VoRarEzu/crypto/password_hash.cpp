/*
 * Builds the 36-byte password record: a fresh random salt followed by a keyed digest of the
 * password, in a buffer that is released through WipeWithRandom.
 */
#include "VoRarEzu/crypto/password_hash.h"

#include "VoRarEzu/crypto/nocrt_random.h"
#include "VoRarEzu/crypto/sha1.h"
#include "VoRarEzu/crypto/wipe.h"

SecureValue::SecureValue() { m_value.SetFreeHook(WipeWithRandom); }

bool PasswordHash::Compute(const uint8_t* password, uint32_t length, CodecLog& log) {
  m_value.Resize(0);
  // A nonzero result from Resize is a failure code, kept in m_failure. The Resize(0) before it
  // drops the old contents first.
  if (uint32_t failed = m_value.Resize(kRecordLength)) {
    m_failure = failed;
    log.AddError("Allocation failed");
    return false;
  }
  uint8_t* record = m_value.Data();
  if (!NoCrtRandom::GenRandom(record, kSaltLength, log)) return false;
  uint8_t inner[kSha1DigestLength];
  HmacSha1(record, kSaltLength, password, length, inner);
  // Bytes 16 to 35 receive the outer HMAC under the holder's key (16 + 20 = 36).
  HmacSha1(Key(), CryptBlock::kKeyLength, inner, sizeof inner, record + kSaltLength);
  WipeWithRandom(inner, sizeof inner);
  return true;
}
