/*
 * Builds the symmetric cipher for one direction of an SSH transport and installs it as the inner
 * filter of this ProxyFilter. Configure finds the name in a fixed table and derives the key, plus
 * the IV when the kind needs one, through DeriveKey using the direction's letters. It then wraps
 * the cipher in an unpadded StreamTransformationFilter, while "none" installs a pass-through
 * filter instead. m_cipher keeps the cipher alive because the filter refers to it. BlockSize and
 * PacketBlockSize report sizes from whichever cipher is current.
 */
#include "SSH2/quassh/transport/cipher_stage.h"

#include "SSH2/quassh/transport/key_derivation.h"

// Makes the ARC4 class in CryptoPP's Weak namespace available to MakeArcfour.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/arc4.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>

#include <algorithm>
#include <cstring>

namespace SSH {

namespace {

using CryptoPP::byte;
using CipherPtr = std::unique_ptr<CryptoPP::SymmetricCipher>;

// Chooses CBC decryption or encryption of the given block cipher, keyed with keyBytes of key and
// started from iv.
template <class BlockCipher>
CipherPtr MakeCbc(bool decrypt, const byte* key, std::size_t keyBytes, const byte* iv) {
  if (decrypt) return std::make_unique<typename CryptoPP::CBC_Mode<BlockCipher>::Decryption>(key, keyBytes, iv);
  return std::make_unique<typename CryptoPP::CBC_Mode<BlockCipher>::Encryption>(key, keyBytes, iv);
}

// RC4 as it stands: no keystream discarded; the same both ways.
CipherPtr MakeArcfour(bool, const byte* key, std::size_t keyBytes, const byte*) {
  return std::make_unique<CryptoPP::Weak::ARC4>(key, keyBytes);
}

struct CipherKind {
  const char* name;
  std::size_t keyBytes;
  std::size_t ivBytes;
  CipherPtr (*make)(bool decrypt, const byte* key, std::size_t keyBytes, const byte* iv);
};

// Names are matched exactly and the first match wins. twofish-cbc and twofish256-cbc build the
// same 32-byte-key cipher. arcfour has no IV, so none is derived for it.
const CipherKind kCiphers[] = {
    {"aes256-cbc", 32, 16, MakeCbc<CryptoPP::AES>},         {"aes128-cbc", 16, 16, MakeCbc<CryptoPP::AES>},
    {"blowfish-cbc", 16, 8, MakeCbc<CryptoPP::Blowfish>},   {"3des-cbc", 24, 8, MakeCbc<CryptoPP::DES_EDE3>},
    {"twofish-cbc", 32, 16, MakeCbc<CryptoPP::Twofish>},    {"twofish256-cbc", 32, 16, MakeCbc<CryptoPP::Twofish>},
    {"twofish128-cbc", 16, 16, MakeCbc<CryptoPP::Twofish>}, {"arcfour", 16, 0, MakeArcfour},
    {"cast128-cbc", 16, 8, MakeCbc<CryptoPP::CAST128>},
};

}  // namespace

Cipher::Cipher(CryptoPP::BufferedTransformation* attachment)
    : ProxyFilter(new CryptoPP::TransparentFilter, 0, 0, attachment) {}

Cipher::~Cipher() {
  // The inner filter refers to the cipher: it goes first.
  m_filter.reset();
}

void Cipher::Configure(const std::string& name, CryptoPP::HashTransformation& hash,
                       const CryptoPP::Integer& sharedSecret, const CryptoPP::SecByteBlock& exchangeHash,
                       const CryptoPP::SecByteBlock& sessionId, std::uint32_t direction, bool decrypt) {
  // Clearing m_cipher makes BlockSize fall back to 1.
  if (name == "none") {
    SetFilter(new CryptoPP::TransparentFilter);
    m_cipher.reset();
    return;
  }
  const CipherKind* kind =
      std::find_if(std::begin(kCiphers), std::end(kCiphers), [&](const CipherKind& k) { return name == k.name; });
  // An unknown name throws before anything changes, so the previous filter and cipher stay in
  // place.
  if (kind == std::end(kCiphers)) throw CryptoPP::InvalidArgument("SSH::Cipher: unsupported cipher type");

  const CryptoPP::SecByteBlock key =
      DeriveKey(hash, sharedSecret, exchangeHash, sessionId, CipherKeyLetter(direction), kind->keyBytes);
  CryptoPP::SecByteBlock iv;
  if (kind->ivBytes != 0)
    iv = DeriveKey(hash, sharedSecret, exchangeHash, sessionId, IvLetter(direction), kind->ivBytes);
  CipherPtr cipher = kind->make(decrypt, key, kind->keyBytes, iv);
  // The new filter replaces the old one while the old cipher it refers to still lives in m_cipher.
  // Only after that is the cipher swapped.
  SetFilter(
      new CryptoPP::StreamTransformationFilter(*cipher, nullptr, CryptoPP::StreamTransformationFilter::NO_PADDING));
  m_cipher = std::move(cipher);
}

std::size_t Cipher::BlockSize() const { return m_cipher ? m_cipher->MandatoryBlockSize() : 1; }

// For example, AES gives 16 and 3DES gives 8, while arcfour's block size of 1, or "none", is
// raised to 8.
std::size_t Cipher::PacketBlockSize() const { return std::max<std::size_t>(8, BlockSize()); }

}  // namespace SSH
