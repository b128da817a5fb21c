// The property every input to the two openers of sealed bytes must keep, shared by the
// fuzz target and the seed-corpus test: the key-blob seal (OpenKeyBlob, DecryptWithKey)
// and the password envelope (CryptBlock::SetPlainFromCrypt). The first byte picks the
// opener (bit 0: the envelope, else the key-blob seal) and whether the probe gives the
// rest a valid tag first (bit 1), so that what lies behind the tag check is reached too.
// A failed open leaves what the caller held; what opens seals again and opens to the
// same bytes (sealing draws a fresh salt or IV, so the sealed bytes differ).
#pragma once

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/crypt_block.h"
#include "VoRarEzu/crypto/key_blob_seal.h"
#include "VoRarEzu/crypto/sha1.h"
#include "keys/keypair_blobs.h"

namespace sealprobe {

inline const CryptoPP::SecByteBlock& KeyText() {
  static const CryptoPP::SecByteBlock key(reinterpret_cast<const CryptoPP::byte*>("the probe's key text"), 20);
  return key;
}

// An envelope under two fixed keys.
class FixedKeyBlock : public CryptBlock {
 public:
  const uint8_t* CipherKey() const override { return reinterpret_cast<const uint8_t*>("cipher key 16 by"); }
  const uint8_t* MacKey() const override { return reinterpret_cast<const uint8_t*>("mac key of 16 by"); }
};

inline std::string Bytes(const CryptoPP::SecByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

inline std::string Bytes(const datavect<uint8_t>& vector) {
  return std::string(reinterpret_cast<const char*>(vector.data()), vector.Size());
}

// The key-blob seal's tag over all but the last 20 bytes, written there.
inline void TagKeyBlob(CryptoPP::SecByteBlock& sealed) {
  if (sealed.size() < kKeyBlobMinSealed) return;
  CryptoPP::SecByteBlock key(CryptoPP::SHA256::DIGESTSIZE);
  CryptoPP::SHA256().CalculateDigest(key, KeyText().data(), KeyText().size());
  CryptoPP::HMAC<CryptoPP::SHA1> mac(key, key.size());
  mac.CalculateDigest(sealed.data() + sealed.size() - 20, sealed.data(), sealed.size() - 20);
}

inline std::string ProbeKeyBlob(const CryptoPP::SecByteBlock& sealed) {
  const std::string heldText = "held plain bytes";
  CryptoPP::SecByteBlock plain(reinterpret_cast<const CryptoPP::byte*>(heldText.data()), heldText.size());
  const bool opened = OpenKeyBlob(sealed, KeyText(), plain);
  // The keys' form over the same seal agrees.
  bool decrypted = true;
  CryptoPP::SecByteBlock viaKeys;
  try {
    viaKeys = DecryptWithKey(sealed, KeyText());
  } catch (const CryptoPP::InvalidArgument&) {
    decrypted = false;
  }
  if (!opened) {
    if (Bytes(plain) != heldText) return "a failed open changed the held bytes";
    // An empty input is no seal at all; DecryptWithKey gives it as empty data.
    return decrypted == sealed.empty() ? "" : "DecryptWithKey opened what OpenKeyBlob refused";
  }
  if (!decrypted || Bytes(viaKeys) != Bytes(plain)) return "DecryptWithKey disagrees with OpenKeyBlob";
  CryptoPP::SecByteBlock again;
  if (!OpenKeyBlob(SealKeyBlob(plain, KeyText()), KeyText(), again) || Bytes(again) != Bytes(plain))
    return "opened bytes sealed again do not open to the same bytes";
  return "";
}

inline std::string ProbeEnvelope(const uint8_t* data, size_t size, bool tag) {
  CodecLog log;
  FixedKeyBlock block;
  const std::string heldText = "held plaintext";
  block.Plain().Assign(reinterpret_cast<const uint8_t*>(heldText.data()), static_cast<uint32_t>(heldText.size()));
  // With `tag`, the input is the IV and ciphertext behind a tag the probe computes.
  const uint32_t offset = tag ? kSha1DigestLength : 0;
  block.Crypt().Resize(static_cast<uint32_t>(size) + offset);
  if (size) std::memcpy(block.Crypt().Data() + offset, data, size);
  if (tag && block.Crypt().Size() > kSha1DigestLength)
    HmacSha1(block.MacKey(), CryptBlock::kKeyLength, block.Crypt().Data() + kSha1DigestLength,
             block.Crypt().Size() - kSha1DigestLength, block.Crypt().Data());
  if (!block.SetPlainFromCrypt(log))
    return Bytes(block.Plain()) == heldText ? "" : "a failed open changed the plaintext";
  const std::string plain = Bytes(block.Plain());
  if (!block.SetCryptFromPlain(log)) return "an opened plaintext does not seal";
  FixedKeyBlock again;
  again.Crypt() = block.Crypt();
  if (!again.SetPlainFromCrypt(log) || Bytes(again.Plain()) != plain)
    return "an opened plaintext sealed again does not open to the same bytes";
  return "";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const uint8_t mode = data[0];
  if (mode & 1) return ProbeEnvelope(data + 1, size - 1, (mode & 2) != 0);
  CryptoPP::SecByteBlock sealed(data + 1, size - 1);
  if (mode & 2) TagKeyBlob(sealed);
  return ProbeKeyBlob(sealed);
}

}  // namespace sealprobe
