// ConfigStore: the keypair record, its sealed text form, the keypair file and the
// "Keypair" registry value.
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/queue.h>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/crypto/key_blob_seal.h"
#include "VoRarEzu/crypto/wipe.h"
#include "VoRarEzu/registry_names.h"
#include "config/store/config_store.h"
#include "config/store/store_files.h"
#include "win/advapi.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// The passphrase's UTF-8 bytes (none for an empty one), in an area of 3n + 1 bytes.
CryptoPP::SecByteBlock PassphraseToUtf8(const WCHAR* passphrase, size_t length) {
  if (length == 0) return CryptoPP::SecByteBlock();
  CryptoPP::SecByteBlock area(3 * length + 1);
  const int produced = length > 0x7FFFFFFF ? 0
                                           : WideCharToMultiByte(CP_UTF8, 0, passphrase, static_cast<int>(length),
                                                                 reinterpret_cast<LPSTR>(area.data()),
                                                                 static_cast<int>(area.size()), nullptr, nullptr);
  if (produced <= 0) {
    WString text(u"Error encoding keypair - WideCharToMultiByte() failed with the following error: ");
    text += WindowsErrorTextW(GetLastError());
    throw HalvernCfgException(text);
  }
  area.resize(static_cast<size_t>(produced));
  return area;
}

}  // namespace

bool ConfigStore::EncodeKeypair(CryptoPP::BufferedTransformation& out) {
  WString error;
  try {
    if (m_keypairUndefined) throw CfgEncDec::CEncodeDecodeException(u"cannot encode undefined keypair data");
    CfgEncDec::EncodeByteString(out, m_keypair.publicBlob);
    CfgEncDec::EncodeByteString(out, m_keypair.privateRecord);
    CfgEncDec::EncodeEnd(out);
    return true;
  } catch (...) {
    error = CaughtText(u"error occured while encoding keypair");
  }
  return Fail(error);
}

int ConfigStore::EncodeKeypairRecord(CryptoPP::SecByteBlock& record) {
  CryptoPP::ByteQueue queue;
  if (!EncodeKeypair(queue)) return kRecordFailed;
  if (queue.MaxRetrievable() > kKeypairBufferSize) return kRecordTooLong;
  record.resize(static_cast<size_t>(queue.MaxRetrievable()));
  queue.Get(record.data(), record.size());
  return kRecordEncoded;
}

bool ConfigStore::DecodeKeypair(CryptoPP::BufferedTransformation& in) {
  WString error;
  try {
    KeypairBlocks fresh;
    CfgEncDec::DecodeByteString(in, fresh.publicBlob);
    CfgEncDec::DecodeByteString(in, fresh.privateRecord);
    CfgEncDec::DecodeEnd(in);
    m_keypairUndefined = false;
    m_keypair = fresh;
    return true;
  } catch (...) {
    error = CaughtText(u"error occured while decoding keypair");
  }
  return Fail(error);
}

bool ConfigStore::KeypairToText(const WCHAR* passphrase, size_t passphraseLength, std::string& text) {
  WString error;
  try {
    CryptoPP::SecByteBlock record;
    const int encoded = EncodeKeypairRecord(record);
    if (encoded == kRecordFailed) return false;
    if (encoded == kRecordTooLong) throw HalvernCfgException(u"Encoded keypair length exceeds buffer size");
    const CryptoPP::SecByteBlock key = PassphraseToUtf8(passphrase, passphraseLength);
    const CryptoPP::SecByteBlock sealed = SealKeyBlob(record, key);
    std::string out;
    CryptoPP::StringSource(sealed.data(), sealed.size(), true,
                           new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), true, 72));
    text.swap(out);
    return true;
  } catch (...) {
    error = CaughtText(u"error occured while encoding keypair");
  }
  return Fail(error);
}

bool ConfigStore::TextToKeypair(const WCHAR* passphrase, size_t passphraseLength, const BYTE* text, size_t length) {
  WString error;
  try {
    std::string decoded;
    CryptoPP::StringSource(text, length, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
    CryptoPP::SecByteBlock sealed(reinterpret_cast<const CryptoPP::byte*>(decoded.data()), decoded.size());
    SecureZero(decoded.data(), decoded.size());
    const CryptoPP::SecByteBlock key = PassphraseToUtf8(passphrase, passphraseLength);
    CryptoPP::SecByteBlock opened;
    if (!OpenKeyBlob(sealed, key, opened))
      throw HalvernCfgException(u"Error decrypting keypair - invalid ciphertext or passphrase");
    CryptoPP::StringStore store(opened.data(), opened.size());
    return DecodeKeypair(store);
  } catch (...) {
    error = CaughtText(u"error occured while decoding keypair");
  }
  return Fail(error);
}

bool ConfigStore::SaveKeypairToFile(const WCHAR* passphrase, size_t passphraseLength, const CodePageText& fileName,
                                    WholeFileBatch* batch) {
  std::string text;
  if (!KeypairToText(passphrase, passphraseLength, text)) return false;
  struct Wiper {
    std::string& text;
    ~Wiper() { SecureZero(text.data(), text.size()); }
  } wipeText{text};

  WString error;
  if (!WriteStoreFile(fileName, text.data(), text.size(), u"Error saving keypair to file. ", error, batch))
    return Fail(error);
  return true;
}

bool ConfigStore::LoadKeypairFromFile(const WCHAR* passphrase, size_t passphraseLength, const CodePageText& fileName) {
  CryptoPP::SecByteBlock text;
  WString error;
  if (!ReadStoreFile(fileName, kKeypairFileLimit, u"Error loading keypair from file - ", text, error))
    return Fail(error);
  return TextToKeypair(passphrase, passphraseLength, text.data(), text.size());
}

bool ConfigStore::SaveKeypairToRegistry() {
  if (!OpenRegistryKey()) return false;
  CryptoPP::SecByteBlock record;
  const int encoded = EncodeKeypairRecord(record);
  if (encoded == kRecordFailed) return false;
  if (encoded == kRecordTooLong) return Fail(u"Encoded keypair length exceeds buffer size");
  const LONG status =
      RegSetValueExA(m_key.Get(), kKeypairValue, 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size()));
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Error writing keypair to registry. RegSetValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  return true;
}

bool ConfigStore::LoadKeypairFromRegistry() {
  if (!OpenRegistryKey()) return false;
  CryptoPP::SecByteBlock record(kKeypairBufferSize);
  DWORD size = static_cast<DWORD>(record.size());
  const LONG status = RegQueryValueExA(m_key.Get(), kKeypairValue, nullptr, nullptr, record.data(), &size);
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Error retrieving keypair from registry. RegQueryValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  CryptoPP::StringStore store(record.data(), size);
  return DecodeKeypair(store);
}
