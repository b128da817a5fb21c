#pragma once
// SSH public keys ("ssh-dss", "ssh-rsa" blobs) and their fingerprints.
// Malformed key data is reported with CryptoPP::InvalidDataFormat.

#include "VoRarEzu/text/text.h"

#include <cryptopp/secblock.h>

#include <cstdint>
#include <memory>

// What a key blob says about itself.
struct SshPublicKeyInfo {
  AsciiText m_algorithmName;   // "ssh-dss" or "ssh-rsa"
  std::uint32_t m_bits = 0;    // bit count of DSA p or RSA n
  AsciiText m_md5Fingerprint;  // MD5 of the blob, "xx:xx:..." lower case
  AsciiText m_bubbleBabble;    // SHA-1 of the blob in Bubble-Babble
};

// Parses a blob; throws InvalidDataFormat "unsupported public key algorithm"
// or "insufficient data for key blob".
SshPublicKeyInfo ComputeFingerprints(const CryptoPP::SecByteBlock& blob);

// The base of everything that holds a public key. Parse works on the blob
// that GetBlob reports, so derived classes that keep their own blob get
// their own fingerprints. The information is cached per blob.
class SshPublicKey {
 public:
  SshPublicKey();
  SshPublicKey(const CryptoPP::SecByteBlock& blob, const Utf8Text& comment);
  SshPublicKey(const SshPublicKey& other);
  SshPublicKey& operator=(const SshPublicKey& other);
  virtual ~SshPublicKey();

  virtual Utf8Text GetComment() const;
  virtual CryptoPP::SecByteBlock GetBlob() const;

  // The cached information of the current blob, valid until the next
  // Parse that rebuilds it. Throws InvalidDataFormat; on failure the
  // earlier cache stays.
  const SshPublicKeyInfo& Parse() const;
  // Whether Parse succeeds; other exceptions than InvalidDataFormat pass.
  bool IsValid() const;

  // Copies of Parse's texts; throw what Parse throws.
  AsciiText GetAlgorithmName() const;
  AsciiText GetMd5Fingerprint() const;
  AsciiText GetBubbleBabble() const;
  std::uint32_t GetKeySize() const;

  // The RFC 4716 file of GetBlob and GetComment; throws InvalidArgument
  // "invalid public key" for a blob that does not parse.
  CryptoPP::SecByteBlock EncodeSsh2File() const;

 private:
  mutable std::unique_ptr<SshPublicKeyInfo> m_info;
  mutable CryptoPP::SecByteBlock m_infoBlob;  // the blob m_info was computed from
  CryptoPP::SecByteBlock m_ownBlob;
  Utf8Text m_ownComment;
};
