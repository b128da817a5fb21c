// The property every input to the public-key import must keep, shared by the fuzz
// target and the seed-corpus test. The first byte says which forms may be tried (bit 0
// the SSH2 file, 1 the one-line form, 2 hex, 3 the raw blob); the rest is the file.
// A failed import leaves the list as it was; a successful one adds one record whose
// blob parses, whose encoding decodes to the same bytes, and whose SSH2 file reads
// back to the same blob.
#pragma once

#include <cryptopp/integer.h>
#include <cryptopp/queue.h>
#include <cryptopp/secblock.h>

#include <cstdint>
#include <string>

#include "SSH2/quassh/ssh_wire.h"
#include "keys/client_public_key.h"
#include "keys/key_import.h"
#include "keys/public_key_text.h"

namespace keyimportprobe {

// Lets the forms whose bits are set be tried.
class Forms : public KeyImportObserver {
 public:
  explicit Forms(uint8_t forms) : m_forms(forms) {}
  bool MayTrySsh2File() override { return (m_forms & 1) != 0; }
  bool MayTryOneLine() override { return (m_forms & 2) != 0; }
  bool MayTryHex() override { return (m_forms & 4) != 0; }
  bool MayTryRawBlob() override { return (m_forms & 8) != 0; }

 private:
  uint8_t m_forms;
};

// The blob of the key the list holds before each import.
inline CryptoPP::SecByteBlock HeldBlob() {
  CryptoPP::ByteQueue queue;
  SSH::PutCString(queue, "ssh-rsa");
  SSH::PutMpint(queue, CryptoPP::Integer(35));
  SSH::PutMpint(queue, CryptoPP::Integer("0xC0FFEE0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"));
  CryptoPP::SecByteBlock blob(static_cast<size_t>(queue.MaxRetrievable()));
  queue.Get(blob.data(), blob.size());
  return blob;
}

inline std::string Bytes(const CryptoPP::SecByteBlock& block) {
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  KeypairList list;
  Forms held(8);
  list.ImportPublicKeys(HeldBlob(), held);
  const std::string heldRecord = Bytes(list[0].GetEncoded());

  Forms forms(data[0]);
  const CryptoPP::SecByteBlock file(data + 1, size - 1);
  bool imported = false;
  try {
    imported = list.ImportPublicKeys(file, forms);
  } catch (const CryptoPP::InvalidDataFormat&) {
  }
  if (Bytes(list[0].GetEncoded()) != heldRecord) return "an import changed the record held before it";
  if (!imported) return list.Count() == 1 ? "" : "a failed import added a record";
  if (list.Count() != 2) return "an import did not add one record";

  const ClientPublicKey& record = list[1];
  if (!record.IsValid()) return "an imported blob does not parse";
  const CryptoPP::SecByteBlock encoded = record.GetEncoded();
  const ClientPublicKey decoded(ClientPublicKey::kEncoded, encoded);
  if (Bytes(decoded.GetEncoded()) != Bytes(encoded)) return "a record does not encode again to the same bytes";
  if (Bytes(decoded.GetBlob()) != Bytes(record.GetBlob())) return "a decoded record holds another blob";
  const PublicKeyWithComment again = ReadSsh2PublicKeyFile(record.EncodeSsh2File());
  if (Bytes(again.m_blob) != Bytes(record.GetBlob())) return "the SSH2 file of an imported key reads another blob";
  return "";
}

}  // namespace keyimportprobe
