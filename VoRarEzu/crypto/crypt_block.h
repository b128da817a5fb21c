// CryptBlock: the envelope of passwords, with a plaintext buffer filled only while the
// password is in use. Envelope of n plaintext bytes (36 + 8 x floor(n / 8) bytes):
//   [20] tag: HMAC-SHA1 under the MAC key over the IV and the ciphertext
//   [8]  IV, random
//   [..] Blowfish-CBC under the cipher key of the plaintext and P bytes of value P,
//        P = 8 - (n mod 8)
// Both 16-byte keys come from the derived class. Nothing here throws: operations return
// false with their message in the caller's CodecLog; allocation failures are also kept
// in the object-wide failure value. Every buffer is released through WipeWithRandom.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/containers/datavect.h"

// The object-wide failure value, kept once per object by every holder that shares it:
// 0, or the size of the last allocation that failed.
class CryptFailureValue {
 public:
  uint32_t m_failure = 0;
};

class CryptBlock : public virtual CryptFailureValue {
 public:
  static constexpr uint32_t kKeyLength = 16;
  static constexpr uint32_t kMinLength = 36;

  CryptBlock();
  virtual ~CryptBlock() = default;
  CryptBlock(const CryptBlock&) = delete;
  CryptBlock& operator=(const CryptBlock&) = delete;

  // The 16-byte Blowfish key and the 16-byte HMAC key.
  virtual const uint8_t* CipherKey() const = 0;
  virtual const uint8_t* MacKey() const = 0;

  // Enciphers the plaintext into a new envelope with a fresh IV; the plaintext stays.
  // False with "Allocation failed" or the random source's message.
  bool SetCryptFromPlain(CodecLog& log);
  // Checks the envelope (length, block size, tag, in that order: nothing is deciphered
  // before the tag matches) and deciphers it into the plaintext buffer, which keeps
  // what it held unless the whole envelope opens. False with
  // "CryptBlock::SetPlainFromCrypt(): " and "Encrypted data too short", "Ciphertext not a
  // multiple of block size", "Integrity check failed" or "Invalid padding length", or
  // "Allocation failed", or the random source's message.
  bool SetPlainFromCrypt(CodecLog& log);
  // True when the envelope is empty or would decipher; the plaintext is wiped afterwards.
  bool Verify();
  // Copies the other's envelope and failure value; the own plaintext is wiped. Does
  // nothing when this object has failed.
  void Assign(const CryptBlock& other);

  bool IsEmpty() const { return m_crypt.af_ == 0 && m_crypt.Size() == 0; }
  // Empty the envelope or the plaintext; the old bytes are wiped.
  void ClearCrypt() { m_crypt.Resize(0); }
  void ClearPlain() { m_plain.Resize(0); }

  // Read and written directly by the owner.
  datavect<uint8_t>& Plain() { return m_plain; }
  const datavect<uint8_t>& Plain() const { return m_plain; }
  datavect<uint8_t>& Crypt() { return m_crypt; }
  const datavect<uint8_t>& Crypt() const { return m_crypt; }

 private:
  datavect<uint8_t> m_crypt;
  datavect<uint8_t> m_plain;
};

// A CryptBlock with random keys of its own, drawn once.
class SessionCryptBlock : public CryptBlock {
 public:
  SessionCryptBlock();

  const uint8_t* CipherKey() const override { return m_cipherKey.data(); }
  const uint8_t* MacKey() const override { return m_macKey.data(); }

  // Draws both keys. False with "Allocation failed" when the keys could not be made, with
  // the warning "Keys already generated" on a second call (the keys stay), or with the
  // random source's message.
  bool GenerateKeys(CodecLog& log);

 private:
  bool m_keysGenerated = false;
  datavect<uint8_t> m_cipherKey;
  datavect<uint8_t> m_macKey;
};
