// The irreversible password record: 36 bytes, a 16-byte random salt, then
// HMAC-SHA1(key, HMAC-SHA1(salt, password)) under the holder's 16-byte key.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/crypto/crypt_block.h"

// A byte value released through WipeWithRandom, with a 16-byte key from the derived class.
class SecureValue : public virtual CryptFailureValue {
 public:
  SecureValue();
  virtual ~SecureValue() = default;
  SecureValue(const SecureValue&) = delete;
  SecureValue& operator=(const SecureValue&) = delete;

  virtual const uint8_t* Key() const = 0;

  datavect<uint8_t>& Value() { return m_value; }
  const datavect<uint8_t>& Value() const { return m_value; }

 protected:
  datavect<uint8_t> m_value;
};

class PasswordHash : public SecureValue {
 public:
  static constexpr uint32_t kSaltLength = 16;
  static constexpr uint32_t kRecordLength = 36;

  // Fills the record with a fresh salt and the digest of the password bytes. False with
  // "Allocation failed" or the random source's message (the record is then not filled).
  bool Compute(const uint8_t* password, uint32_t length, CodecLog& log);
};
