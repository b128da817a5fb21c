// ConfigStore: the keypair record, its sealed text form, the keypair file and the
// "Keypair" registry value.
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/crypto/key_blob_seal.h"
#include "VoRarEzu/registry_names.h"
#include "config/store/config_store.h"
#include "config/store/current_user_security.h"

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

// Closes a file handle on every path.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : m_handle(handle) {}
  ~HandleCloser() { CloseHandle(m_handle); }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE m_handle;
};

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
    const size_t recordLength = record.size();
    const CryptoPP::SecByteBlock key = PassphraseToUtf8(passphrase, passphraseLength);
    CryptoPP::AutoSeededRandomPool rng(false, 32);
    CryptoPP::SecByteBlock sealed(recordLength + kKeyBlobReserve);
    const size_t sealedLength = SealKeyBlob(rng, key.data(), key.size(), sealed.data(), record.data(), recordLength);
    std::string out;
    CryptoPP::StringSource(sealed.data(), sealedLength, true,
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
    CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(&decoded[0]), decoded.size());
    const CryptoPP::SecByteBlock key = PassphraseToUtf8(passphrase, passphraseLength);
    CryptoPP::SecByteBlock opened(sealed.size());
    const CryptoPP::DecodingResult result =
        OpenKeyBlob(key.data(), key.size(), opened.data(), sealed.data(), sealed.size());
    if (!result.isValidCoding)
      throw HalvernCfgException(u"Error decrypting keypair - invalid ciphertext or passphrase");
    CryptoPP::StringStore store(opened.data(), result.messageLength);
    return DecodeKeypair(store);
  } catch (...) {
    error = CaughtText(u"error occured while decoding keypair");
  }
  return Fail(error);
}

bool ConfigStore::SaveKeypairToFile(const WCHAR* passphrase, size_t passphraseLength, const CodePageText& fileName) {
  std::string text;
  if (!KeypairToText(passphrase, passphraseLength, text)) return false;
  struct Wiper {
    std::string& text;
    ~Wiper() { CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(&text[0]), text.size()); }
  } wipeText{text};

  WString securityError;
  HANDLE file = CreateCurrentUserOnlyFile(fileName.Data(), u"Error saving keypair to file. ", securityError);
  if (!securityError.empty()) return Fail(securityError);
  if (file == INVALID_HANDLE_VALUE)
    return FailWindows(u"Error saving keypair to file. CreateFile() failed with the following error: ",
                       GetLastError());
  HandleCloser closeFile(file);
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (!ok || written != text.size())
    return FailWindows(u"Error saving keypair to file. WriteFile() failed with the following error: ",
                       ok ? static_cast<DWORD>(ERROR_DISK_FULL) : GetLastError());
  return true;
}

bool ConfigStore::LoadKeypairFromFile(const WCHAR* passphrase, size_t passphraseLength, const CodePageText& fileName) {
  HANDLE file = CreateFileA(fileName.Data(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return FailWindows(u"Error loading keypair from file - CreateFile() failed with the following error: ",
                       GetLastError());
  CryptoPP::SecByteBlock buffer(kKeypairFileLimit);
  size_t total = 0;
  {
    HandleCloser closeFile(file);
    while (total < buffer.size()) {
      DWORD read = 0;
      if (!ReadFile(file, buffer.data() + total, static_cast<DWORD>(buffer.size() - total), &read, nullptr))
        return FailWindows(u"Error loading keypair from file - ReadFile() failed with the following error: ",
                           GetLastError());
      if (read == 0) break;
      total += read;
    }
  }
  return TextToKeypair(passphrase, passphraseLength, buffer.data(), total);
}

bool ConfigStore::SaveKeypairToRegistry() {
  if (!OpenRegistryKey()) return false;
  CryptoPP::SecByteBlock record;
  const int encoded = EncodeKeypairRecord(record);
  if (encoded == kRecordFailed) return false;
  if (encoded == kRecordTooLong) return Fail(u"Encoded keypair length exceeds buffer size");
  const LONG status =
      RegSetValueExA(m_hKey, kKeypairValue, 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size()));
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Error writing keypair to registry. RegSetValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  return true;
}

bool ConfigStore::LoadKeypairFromRegistry() {
  if (!OpenRegistryKey()) return false;
  CryptoPP::SecByteBlock record(kKeypairBufferSize);
  DWORD size = static_cast<DWORD>(record.size());
  const LONG status = RegQueryValueExA(m_hKey, kKeypairValue, nullptr, nullptr, record.data(), &size);
  if (status != ERROR_SUCCESS)
    return FailWindows(u"Error retrieving keypair from registry. RegQueryValueEx() failed with the following error: ",
                       static_cast<DWORD>(status));
  CryptoPP::StringStore store(record.data(), size);
  return DecodeKeypair(store);
}
