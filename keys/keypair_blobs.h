#pragma once
// Sealed keypair blobs (the key-blob seal of the base library under a key text)
// and the DSA private-key encoding SEQUENCE { INTEGER 0, p, q, g, y, x }.

#include <cryptopp/dsa.h>
#include <cryptopp/secblock.h>

// The data sealed under the key bytes; at most 46 bytes longer than the data.
// Throws only what the random generator or the digests throw.
CryptoPP::SecByteBlock EncryptWithKey(const CryptoPP::SecByteBlock& data, const CryptoPP::SecByteBlock& key);

// The plain bytes; empty data gives an empty result. Throws
// CryptoPP::InvalidArgument "incorrect key" for a wrong key, damaged or short data.
CryptoPP::SecByteBlock DecryptWithKey(const CryptoPP::SecByteBlock& data, const CryptoPP::SecByteBlock& key);

// Sets the signer's key to (p, q, g, x) of the DER encoding; y is not used.
// Throws CryptoPP::BERDecodeErr for another structure or a version other than 0,
// CryptoPP::InvalidDataFormat "private key sanity check failed" for a key that
// fails validation.
void LoadDsaPrivateKey(const CryptoPP::SecByteBlock& der, CryptoPP::DSA::Signer& signer);
