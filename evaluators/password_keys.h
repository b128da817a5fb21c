// The keys of stored passwords: 16-byte REG_BINARY settings under kPasswordKeysPath, read every time a key is needed,
// so that the machine in use decides. A missing key or value stands for the built-in
// default. Key bytes never reach a log, a message or a text.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "VoRarEzu/crypto/password_hash.h"
#include "VoRarEzu/registry_names.h"

enum class PasswordKeyId { kProxyCipher, kProxyMac, kShareCipher, kShareMac, kVirtAccountMac };

inline constexpr uint32_t kPasswordKeyLength = 16;

// "ProxyCipherKey", "ProxyMacKey", "ShareCipherKey", "ShareMacKey", "VirtAccountMacKey".
const char* PasswordKeyValueName(PasswordKeyId id);

// The built-in value of a key (what a machine without the setting uses).
const uint8_t* DefaultPasswordKey(PasswordKeyId id);

// A key held for one operation; the bytes are wiped when it is forgotten or destroyed.
class PasswordKey {
 public:
  PasswordKey() = default;
  ~PasswordKey() { Forget(); }
  PasswordKey(const PasswordKey&) = delete;
  PasswordKey& operator=(const PasswordKey&) = delete;

  // Reads the setting: the value's 16 bytes, or the default when the key or the value is
  // missing. False (the key stays unloaded) when the value is not REG_BINARY, is not
  // exactly 16 bytes or cannot be read; the log then names the value, never its bytes.
  bool Load(PasswordKeyId id, CodecLog& log);
  // Wipes the bytes; Bytes() is null afterwards.
  void Forget();

  // The 16 bytes, or null when nothing is loaded.
  const uint8_t* Bytes() const { return m_loaded ? m_bytes : nullptr; }

 private:
  uint8_t m_bytes[kPasswordKeyLength] = {};
  bool m_loaded = false;
};

// A CryptBlock keyed from two settings for the length of one operation.
class SettingKeyedCryptBlock : public CryptBlock {
 public:
  const uint8_t* CipherKey() const override { return m_cipher.Bytes(); }
  const uint8_t* MacKey() const override { return m_mac.Bytes(); }

  // Loads the cipher key, then the MAC key; false (neither held) as PasswordKey::Load.
  bool LoadKeys(PasswordKeyId cipher, PasswordKeyId mac, CodecLog& log);
  void ForgetKeys() {
    m_cipher.Forget();
    m_mac.Forget();
  }

 private:
  PasswordKey m_cipher;
  PasswordKey m_mac;
};

// A PasswordHash keyed from one setting for the length of one operation.
class SettingKeyedPasswordHash : public PasswordHash {
 public:
  const uint8_t* Key() const override { return m_key.Bytes(); }

  bool LoadKey(PasswordKeyId id, CodecLog& log) { return m_key.Load(id, log); }
  void ForgetKey() { m_key.Forget(); }

 private:
  PasswordKey m_key;
};
