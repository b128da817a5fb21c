// Hex text through the cryptographic library's hex encoder, widened to UTF-16.
#include "VoRarEzu/text/hex_text.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

WString HexEncodeBytes(const void* data, size_t length) {
  std::string hex;
  if (length > 0) {
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), true /* upper case */, 0 /* no grouping */);
    encoder.Put(static_cast<const CryptoPP::byte*>(data), length);
    encoder.MessageEnd();
  }
  return WString(hex.begin(), hex.end());
}

void HexEncodeToUtf16(WString& out, const std::string& bytes) { out = HexEncodeBytes(bytes.data(), bytes.size()); }
