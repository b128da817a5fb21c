// DER private-key bodies: a versioned SEQUENCE of INTEGERs.
#include "SSH2/quassh/private_key_der.h"

#include <cryptopp/asn.h>

#include <cstddef>
#include <cstdint>

namespace SSH {

namespace {

using CryptoPP::Integer;

// SEQUENCE { INTEGER 0, values... }; the version must fit 32 bits and be 0.
void DecodeVersioned(CryptoPP::BufferedTransformation& in, Integer* const* values, std::size_t count) {
  CryptoPP::BERSequenceDecoder sequence(in);
  CryptoPP::word32 version = 0;
  // A minimum and maximum of 0 make any other version raise BERDecodeErr.
  CryptoPP::BERDecodeUnsigned<CryptoPP::word32>(sequence, version, CryptoPP::INTEGER, 0, 0);
  // The values are decoded in the order the caller's array gives.
  for (std::size_t i = 0; i < count; ++i) values[i]->BERDecode(sequence);
  // MessageEnd makes the decoder complain when content is left inside the sequence.
  sequence.MessageEnd();
}

void EncodeVersioned(CryptoPP::BufferedTransformation& out, const Integer* const* values, std::size_t count) {
  CryptoPP::DERSequenceEncoder sequence(out);
  // The version written is always 0, matching what DecodeVersioned demands.
  CryptoPP::DEREncodeUnsigned<CryptoPP::word32>(sequence, 0);
  for (std::size_t i = 0; i < count; ++i) values[i]->DEREncode(sequence);
  sequence.MessageEnd();
}

}  // namespace

bool BerDecodeDsaPrivateKey(CryptoPP::BufferedTransformation& in,
                            CryptoPP::DL_PrivateKey_GFP<CryptoPP::DL_GroupParameters_DSA>& key) {
  Integer p, q, g, y, x;
  // y is decoded only to keep the layout; the key is built from x.
  Integer* const values[] = {&p, &q, &g, &y, &x};
  DecodeVersioned(in, values, sizeof(values) / sizeof(values[0]));
  // The modulus is checked before Initialize. For example, a p of 1 or 10 returns false, and the
  // key is not touched.
  if (p <= Integer::One() || p.IsEven()) return false;
  key.Initialize(p, q, g, x);
  return true;
}

void DerEncodeDsaPrivateKey(CryptoPP::BufferedTransformation& out, const Integer& p, const Integer& q, const Integer& g,
                            const Integer& x) {
  // y is computed here rather than stored.
  const Integer y = a_exp_b_mod_c(g, x, p);
  const Integer* const values[] = {&p, &q, &g, &y, &x};
  EncodeVersioned(out, values, sizeof(values) / sizeof(values[0]));
}

void BerDecodeRsaPrivateKey(CryptoPP::BufferedTransformation& in, CryptoPP::InvertibleRSAFunction& key) {
  Integer n, e, d, p, q, dp, dq, u;
  Integer* const values[] = {&n, &e, &d, &p, &q, &dp, &dq, &u};
  DecodeVersioned(in, values, sizeof(values) / sizeof(values[0]));
  key.Initialize(n, e, d, p, q, dp, dq, u);
}

void DerEncodeRsaPrivateKey(CryptoPP::BufferedTransformation& out, const CryptoPP::InvertibleRSAFunction& key) {
  // The values follow the PKCS #1 field order; DecodeVersioned reads them back in the same order.
  const Integer* const values[] = {&key.GetModulus(),
                                   &key.GetPublicExponent(),
                                   &key.GetPrivateExponent(),
                                   &key.GetPrime1(),
                                   &key.GetPrime2(),
                                   &key.GetModPrime1PrivateExponent(),
                                   &key.GetModPrime2PrivateExponent(),
                                   &key.GetMultiplicativeInverseOfPrime2ModPrime1()};
  EncodeVersioned(out, values, sizeof(values) / sizeof(values[0]));
}

}  // namespace SSH
