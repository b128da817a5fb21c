#pragma once
// SshKeypair: an "ssh-dss" or "ssh-rsa" keypair whose public-key blob is in the
// clear and whose private key (the DER encoding) is kept only sealed: under the
// passphrase when the passphrase flag is set, else under BuiltInBlobKey. The
// passphrase itself is kept sealed under BuiltInPassphraseKey.
//
// Private encodings: DSA SEQUENCE { INTEGER 0, p, q, g, y, x }; RSA the PKCS #1
// RSAPrivateKey.

#include "VoRarEzu/date_time.h"
#include "VoRarEzu/text/text.h"
#include "keys/ssh_public_key.h"

#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>

#include <cstdint>

struct ClientKeypairRecord {
  AsciiText m_algorithmName;  // "ssh-dss" or "ssh-rsa"
  std::uint32_t m_bits = 0;   // modulus size asked for
  Utf8Text m_comment;
  CryptoPP::SecByteBlock m_publicBlob;   // SSH public-key blob
  CryptoPP::SecByteBlock m_privateBlob;  // the private encoding, sealed
  bool m_passphraseFlag = false;         // m_privateBlob is sealed under the passphrase
  CryptoPP::SecByteBlock m_sealedPassphrase;
  std::uint8_t m_recordFlag = 1;  // written to the client keypair file unchanged
  DateTime m_creationTime = DateTime::Now(1);
  CryptoPP::ByteQueue m_extra;  // opaque trailing bytes, written back unchanged
};

class SshKeypair : public SshPublicKey {
 public:
  // Generates a key of `bits` for the algorithm, without a passphrase; throws
  // what Generate throws.
  SshKeypair(const AsciiText& algorithmName, std::uint32_t bits);
  SshKeypair(const SshKeypair&) = default;
  SshKeypair& operator=(const SshKeypair&) = default;
  ~SshKeypair() override;

  Utf8Text GetComment() const override;
  CryptoPP::SecByteBlock GetBlob() const override;

  // (Re)creates the key, keeping algorithm and size of a public blob that
  // parses. Throws InvalidArgument "unrecognized algorithm id", "empty
  // passphrase", "invalid BuiltInBlobKey setting"; the library's generation
  // errors pass. On failure blobs and creation time stay as they were.
  void Generate();

  // With the passphrase flag set and a non-empty text, keeps the text sealed
  // and returns true; otherwise drops the sealed passphrase and returns false.
  // Does not change the flag. Throws "invalid BuiltInPassphraseKey setting".
  bool SetPassphrase(const Utf8Text& passphrase);
  // The passphrase bytes; throws "incorrect key" when they do not open.
  CryptoPP::SecByteBlock GetPassphrase() const;

  // The stored (sealed) private blob, or with `open` the DER encoding, which the
  // caller wipes (a SecByteBlock does). Throws "incorrect key".
  CryptoPP::SecByteBlock GetPrivateBlob(bool open) const;

  // The client keypair file: byte 1, string comment, string public blob, string
  // private blob, boolean passphrase flag, byte record flag, uint64 creation
  // time, the extra bytes. Throws AException "NarrowInt: integer overflow".
  CryptoPP::SecByteBlock EncodeClientFormat() const;

  ClientKeypairRecord m_record;
};
