#pragma once
// The DER private-key bodies of PEM key files: DSA as SEQUENCE { INTEGER 0, p,
// q, g, y, x }, RSA as the PKCS #1 RSAPrivateKey (RFC 3447, A.1.2) SEQUENCE
// { INTEGER 0, n, e, d, p, q, d mod (p-1), d mod (q-1), q^-1 mod p }.
// Decoders throw CryptoPP::BERDecodeErr for another structure or a version
// other than 0; they do not validate the key.

#include <cryptopp/cryptlib.h>
#include <cryptopp/gfpcrypt.h>
#include <cryptopp/rsa.h>

namespace SSH {

// Initialises `key` from (p, q, g, x); y is read and not used. Returns false,
// leaving `key` unchanged, when p is not an odd number above 1: the library
// cannot hold such a modulus, and no valid key has one.
bool BerDecodeDsaPrivateKey(CryptoPP::BufferedTransformation& in,
                            CryptoPP::DL_PrivateKey_GFP<CryptoPP::DL_GroupParameters_DSA>& key);
// y is computed as g^x mod p.
void DerEncodeDsaPrivateKey(CryptoPP::BufferedTransformation& out, const CryptoPP::Integer& p,
                            const CryptoPP::Integer& q, const CryptoPP::Integer& g, const CryptoPP::Integer& x);

void BerDecodeRsaPrivateKey(CryptoPP::BufferedTransformation& in, CryptoPP::InvertibleRSAFunction& key);
void DerEncodeRsaPrivateKey(CryptoPP::BufferedTransformation& out, const CryptoPP::InvertibleRSAFunction& key);

}  // namespace SSH
