// Sealing and opening keypair blobs; decoding the DSA private key.
#include "keys/keypair_blobs.h"

#include "SSH2/quassh/private_key_der.h"
#include "VoRarEzu/crypto/key_blob_seal.h"

#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>

CryptoPP::SecByteBlock EncryptWithKey(const CryptoPP::SecByteBlock& data, const CryptoPP::SecByteBlock& key) {
  CryptoPP::AutoSeededRandomPool rng(false, 32);
  CryptoPP::SecByteBlock sealed(data.size() + kKeyBlobReserve);
  std::size_t length = SealKeyBlob(rng, key.data(), key.size(), sealed.data(), data.data(), data.size());
  sealed.resize(length);
  return sealed;
}

CryptoPP::SecByteBlock DecryptWithKey(const CryptoPP::SecByteBlock& data, const CryptoPP::SecByteBlock& key) {
  if (data.empty()) return CryptoPP::SecByteBlock();
  CryptoPP::SecByteBlock plain(data.size());
  CryptoPP::DecodingResult result = OpenKeyBlob(key.data(), key.size(), plain.data(), data.data(), data.size());
  if (!result.isValidCoding) throw CryptoPP::InvalidArgument("incorrect key");
  plain.resize(result.messageLength);
  return plain;
}

void LoadDsaPrivateKey(const CryptoPP::SecByteBlock& der, CryptoPP::DSA::Signer& signer) {
  CryptoPP::ArraySource source(der.data(), der.size(), true);
  if (!SSH::BerDecodeDsaPrivateKey(source, signer.AccessKey()) || !signer.GetKey().Validate(CryptoPP::NullRNG(), 0))
    throw CryptoPP::InvalidDataFormat("private key sanity check failed");
}
