// The property every input to the store's keypair file must keep, shared by the fuzz
// target and the seed-corpus test. The first byte picks the form of the rest: 0 the
// file's text (TextToKeypair, empty passphrase), 1 the plain record (DecodeKeypair),
// 2 a record the probe seals and writes as text first, so that what lies behind the
// seal is reached too. A failed load keeps the keypair held before; a record that
// loads encodes to the same bytes, and a keypair that loads from text is written as
// text again and loads to the same keypair.
#pragma once

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

#include <cstdint>
#include <string>

#include "VoRarEzu/crypto/key_blob_seal.h"
#include "config/store/config_store.h"

namespace keypairprobe {

inline KeypairBlocks HeldKeypair() {
  KeypairBlocks keypair;
  keypair.publicBlob.Assign(reinterpret_cast<const CryptoPP::byte*>("held public blob"), 16);
  keypair.privateRecord.Assign(reinterpret_cast<const CryptoPP::byte*>("held private record"), 19);
  return keypair;
}

inline bool Same(const KeypairBlocks& a, const KeypairBlocks& b) {
  return a.publicBlob == b.publicBlob && a.privateRecord == b.privateRecord;
}

inline std::string RecordOf(ConfigStore& store) {
  std::string record;
  CryptoPP::StringSink sink(record);
  return store.EncodeKeypair(sink) ? record : "(does not encode)";
}

// "" when the property holds, else what broke it.
inline std::string Probe(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  const uint8_t form = data[0] % 3;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  ConfigStore store(false);
  store.SetKeypair(HeldKeypair());
  bool loaded = false;
  if (form == 1) {
    CryptoPP::StringStore in(rest);
    loaded = store.DecodeKeypair(in);
  } else {
    std::string text = rest;
    if (form == 2) {
      const CryptoPP::SecByteBlock record(reinterpret_cast<const CryptoPP::byte*>(rest.data()), rest.size());
      const CryptoPP::SecByteBlock sealed = SealKeyBlob(record, CryptoPP::SecByteBlock());
      text.clear();
      CryptoPP::StringSource(sealed.data(), sealed.size(), true,
                             new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), true, 72));
    }
    loaded = store.TextToKeypair(u"", 0, reinterpret_cast<const BYTE*>(text.data()), text.size());
  }
  if (!loaded) return Same(store.Keypair(), HeldKeypair()) ? "" : "a failed load changed the keypair";
  const std::string record = RecordOf(store);
  if (form != 0 && record != rest) return "a loaded record does not encode to the same bytes";
  // The registry value's limit also bounds the text written; reading has its own.
  if (record.size() > ConfigStore::kKeypairBufferSize) return "";
  std::string text;
  if (!store.KeypairToText(u"", 0, text)) return "a loaded keypair cannot be written as text";
  ConfigStore again(false);
  if (!again.TextToKeypair(u"", 0, reinterpret_cast<const BYTE*>(text.data()), text.size()))
    return "the text of a loaded keypair does not load";
  return Same(again.Keypair(), store.Keypair()) ? "" : "the text of a loaded keypair loads another keypair";
}

}  // namespace keypairprobe
