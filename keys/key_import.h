#pragma once
// Import of a public-key file, in one of four forms, as a client key record.

#include "VoRarEzu/text/text.h"
#include "keys/client_public_key.h"

#include <cryptopp/secblock.h>

#include <cstddef>
#include <deque>

// The caller's say over the import: which forms may be tried, and news of
// each attempt and of the end.
class KeyImportObserver {
 public:
  virtual ~KeyImportObserver();
  virtual bool MayTrySsh2File() { return true; }
  virtual bool MayTryOneLine() { return true; }
  virtual bool MayTryHex() { return true; }
  virtual bool MayTryRawBlob() { return true; }
  virtual void TryingSsh2File() {}
  virtual void TryingOneLine() {}
  virtual void TryingHex() {}
  virtual void TryingRawBlob() {}
  virtual void ImportEnded(bool /*result*/) {}
};

// Client key records; imports append at the back.
class KeypairList {
 public:
  // Reads at most 262,144 bytes (a larger file throws InvalidDataFormat
  // "the file is too big" before any form is tried; open and read failures
  // throw RUDuv::FileException), then ImportPublicKeys.
  bool ImportFile(const CodePageText& fileName, KeyImportObserver& observer);
  // Tries the RFC 4716 file, the one-line form, hex and the raw blob, as far
  // as the observer allows, and appends a record for the first that fits.
  // Returns true, or throws InvalidDataFormat "unrecognized or invalid
  // import format" when none fits (after ImportEnded(false)). Exceptions
  // other than InvalidDataFormat in the last three forms pass through.
  bool ImportPublicKeys(const CryptoPP::SecByteBlock& bytes, KeyImportObserver& observer);

  std::size_t Count() const { return m_keys.size(); }
  ClientPublicKey& operator[](std::size_t index) { return m_keys.at(index); }
  const ClientPublicKey& operator[](std::size_t index) const { return m_keys.at(index); }

 private:
  std::deque<ClientPublicKey> m_keys;
};
