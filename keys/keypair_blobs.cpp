// Sealing and opening keypair blobs; decoding the DSA private key.
#include "keys/keypair_blobs.h"

#include "SSH2/quassh/private_key_der.h"
#include "VoRarEzu/crypto/key_blob_seal.h"

#include <cryptopp/filters.h>

CryptoPP::SecByteBlock EncryptWithKey(const CryptoPP::SecByteBlock& data, const CryptoPP::SecByteBlock& key) {
  return SealKeyBlob(data, key);
}

CryptoPP::SecByteBlock DecryptWithKey(const CryptoPP::SecByteBlock& data, const CryptoPP::SecByteBlock& key) {
  CryptoPP::SecByteBlock plain;
  // Empty data is never opened and yields an empty block; any other data must open under the key.
  if (!data.empty() && !OpenKeyBlob(data, key, plain)) throw CryptoPP::InvalidArgument("incorrect key");
  return plain;
}

void LoadDsaPrivateKey(const CryptoPP::SecByteBlock& der, CryptoPP::DSA::Signer& signer) {
  CryptoPP::ArraySource source(der.data(), der.size(), true);
  // The DER is decoded straight into the signer's key and then checked at validation level 0
  // without a random generator; either failure throws.
  if (!SSH::BerDecodeDsaPrivateKey(source, signer.AccessKey()) || !signer.GetKey().Validate(CryptoPP::NullRNG(), 0))
    throw CryptoPP::InvalidDataFormat("private key sanity check failed");
}
