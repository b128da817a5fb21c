/*
 * Implements the key-blob seal with Crypto++. The key text is hashed with SHA-256 into K, which
 * serves as both the AES-256-CFB key and the HMAC-SHA1 key, while the IV comes from the salt. The
 * pointer forms do the work; the SecByteBlock forms size the buffers, supply the random pool and
 * hand back only the plain bytes.
 */
#include "VoRarEzu/crypto/key_blob_seal.h"

#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

namespace {

using CryptoPP::byte;

constexpr size_t kSaltLength = 8;
constexpr size_t kTagLength = CryptoPP::SHA1::DIGESTSIZE;  // 20
constexpr size_t kPadBase = 18;
constexpr size_t kPadModulus = 15;

// K = SHA-256(key text): the AES-256 key and the HMAC-SHA1 key.
CryptoPP::SecByteBlock DeriveKey(const byte* keyText, size_t keyTextLength) {
  CryptoPP::SecByteBlock key(CryptoPP::SHA256::DIGESTSIZE);
  CryptoPP::SHA256().CalculateDigest(key, keyText, keyTextLength);
  return key;
}

void Tag(const CryptoPP::SecByteBlock& key, const byte* data, size_t length, byte* tag20) {
  CryptoPP::HMAC<CryptoPP::SHA1> mac(key, key.size());
  mac.CalculateDigest(tag20, data, length);
}

}  // namespace

void DeriveKeyBlobIv(const byte* salt8, byte* iv16) {
  byte s[CryptoPP::SHA256::DIGESTSIZE];
  CryptoPP::SHA256().CalculateDigest(s, salt8, kSaltLength);
  // Folding the 32-byte digest in half gives the 16 bytes an AES IV needs.
  for (size_t i = 0; i < 16; ++i) iv16[i] = static_cast<byte>(s[i] ^ s[i + 16]);
}

size_t SealKeyBlob(CryptoPP::RandomNumberGenerator& rng, const byte* keyText, size_t keyTextLength, byte* out,
                   const byte* plain, size_t plainLength) {
  // For n = 32: 32 mod 15 = 2, so P = 16 and the sealed form is 32 + 16 + 8 + 20 = 76 bytes.
  const size_t pad = kPadBase - plainLength % kPadModulus;  // 4 to 18
  rng.GenerateBlock(out, pad);
  // P - 3 lies in 1 to 15 and fits the low four bits; the high four keep their random value.
  out[0] = static_cast<byte>((out[0] & 0xF0) | (pad - 3));
  byte* salt = out + pad + plainLength;
  rng.GenerateBlock(salt, kSaltLength);

  const CryptoPP::SecByteBlock key = DeriveKey(keyText, keyTextLength);
  byte iv[16];
  DeriveKeyBlobIv(salt, iv);
  CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption cipher(key, key.size(), iv);
  cipher.ProcessData(out, out, pad);
  if (plainLength) cipher.ProcessData(out + pad, plain, plainLength);

  // The tag goes right after the salt, over the padding, data and salt.
  Tag(key, out, pad + plainLength + kSaltLength, salt + kSaltLength);
  return plainLength + pad + kSaltLength + kTagLength;
}

CryptoPP::DecodingResult OpenKeyBlob(const byte* keyText, size_t keyTextLength, byte* out, const byte* sealed,
                                     size_t sealedLength) {
  if (sealedLength < kKeyBlobMinSealed) return CryptoPP::DecodingResult();

  const CryptoPP::SecByteBlock key = DeriveKey(keyText, keyTextLength);
  const size_t tagged = sealedLength - kTagLength;
  byte tag[kTagLength];
  Tag(key, sealed, tagged, tag);
  if (!CryptoPP::VerifyBufsEqual(tag, sealed + tagged, kTagLength)) return CryptoPP::DecodingResult();

  byte iv[16];
  DeriveKeyBlobIv(sealed + tagged - kSaltLength, iv);
  CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption cipher(key, key.size(), iv);
  byte first = 0;
  // Only the first byte is deciphered to learn P; in the 76-byte example, a low nibble of 13 gives
  // P = 16, a body of 48 and 32 plain bytes.
  cipher.ProcessData(&first, sealed, 1);
  const size_t pad = (first & 0x0F) + 3u;
  const size_t body = sealedLength - kSaltLength - kTagLength;
  if (pad > body) return CryptoPP::DecodingResult();
  const size_t plainLength = body - pad;
  // An empty plain part is a valid result of length 0, and nothing is written to out.
  if (plainLength == 0) return CryptoPP::DecodingResult(0);

  // The rest of the padding keeps the stream in step; the data then overwrites it.
  cipher.ProcessData(out, sealed + 1, pad - 1);
  cipher.ProcessData(out, sealed + pad, plainLength);
  return CryptoPP::DecodingResult(plainLength);
}

CryptoPP::SecByteBlock SealKeyBlob(const CryptoPP::SecByteBlock& plain, const CryptoPP::SecByteBlock& keyText) {
  CryptoPP::AutoSeededRandomPool rng(false, 32);
  // kKeyBlobReserve exceeds the largest overhead, so the buffer always fits before it is cut to
  // the sealed length.
  CryptoPP::SecByteBlock sealed(plain.size() + kKeyBlobReserve);
  sealed.resize(SealKeyBlob(rng, keyText.data(), keyText.size(), sealed.data(), plain.data(), plain.size()));
  return sealed;
}

bool OpenKeyBlob(const CryptoPP::SecByteBlock& sealed, const CryptoPP::SecByteBlock& keyText,
                 CryptoPP::SecByteBlock& plain) {
  // Sized to the input, which meets OpenKeyBlob's demand on out; plain is swapped only on success.
  CryptoPP::SecByteBlock opened(sealed.size());
  const CryptoPP::DecodingResult result =
      OpenKeyBlob(keyText.data(), keyText.size(), opened.data(), sealed.data(), sealed.size());
  if (!result.isValidCoding) return false;
  opened.resize(result.messageLength);
  plain.swap(opened);
  return true;
}
