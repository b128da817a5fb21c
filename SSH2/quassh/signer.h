#pragma once
// One private host or user key, "ssh-dss" or "ssh-rsa": the server private-key
// record, PEM key bodies, the SSH public-key blob and SSH signatures (RFC 4253,
// 6.6). Every operation uses the DSA key when one is held, else the RSA key.
//
// Short input throws SSH::CauseToDisconnect, malformed DER CryptoPP::BERDecodeErr.
// Server private-key record: uint32 0, string algorithm name, PKCS #8
// PrivateKeyInfo DER to the end.

#include <cryptopp/cryptlib.h>
#include <cryptopp/dsa.h>
#include <cryptopp/rsa.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Signer {
 public:
  // No key.
  Signer();
  // A new key of `bits` from rng: "ssh-dss", or "ssh-rsa" with public exponent
  // 17. Throws InvalidArgument "Signer: unrecognized private key algorithm";
  // the library's generation errors pass.
  Signer(CryptoPP::RandomNumberGenerator& rng, const std::string& algorithm, unsigned int bits);
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;
  ~Signer();

  // Reads a server private-key record. Throws InvalidDataFormat "Signer:
  // unsupported private key version", "...algorithm", "Signer: ssh-dss (or
  // ssh-rsa) private key sanity check failed". Any failure leaves no key.
  void LoadFromBlob(CryptoPP::BufferedTransformation& source);
  // Reads a PEM key body of type "DSA" or "RSA". Throws InvalidArgument
  // "Signer: unrecognized PEM private key algorithm", InvalidDataFormat
  // "Signer: OpenSSH DSA (or RSA) private key sanity check failed". Any failure
  // leaves no key.
  void LoadFromPem(CryptoPP::BufferedTransformation& source, const std::string& type);

  // "ssh-dss", "ssh-rsa" or "".
  std::string GetAlgorithmName() const;
  // "DSA", "RSA" or "".
  std::string GetKeyTypeName() const;

  // Without a key these throw CryptoPP::Exception (OTHER_ERROR) "Signer: no
  // private key to encode" (or "...public key to encode").
  void EncodePrivateKey(CryptoPP::BufferedTransformation& target) const;
  void EncodePemPrivateKey(CryptoPP::BufferedTransformation& target) const;
  void EncodePublicKey(CryptoPP::BufferedTransformation& target) const;

  // The signature blob: string algorithm name, string signature (DSA r then s,
  // 20 bytes each; RSA PKCS #1 v1.5 with SHA-1). Throws CryptoPP::Exception
  // (OTHER_ERROR) "Signer: no private key to sign with".
  std::string Sign(CryptoPP::RandomNumberGenerator& rng, const void* data, std::size_t length) const;

 private:
  void Clear();

  std::unique_ptr<CryptoPP::DSA::Signer> m_dsa;
  std::unique_ptr<CryptoPP::InvertibleRSAFunction> m_rsa;
};

// Whether `signature` is a valid "ssh-dss" or "ssh-rsa" signature over the data
// by the key of `hostKey`. A DSA signature may also come bare (exactly the
// verifier's signature length). Never throws: any failure gives false.
bool VerifyHostKeySignature(const std::string& hostKey, const void* data, std::size_t length,
                            const std::string& signature);
