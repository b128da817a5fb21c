/*
 * Writes and reads a share record, whose password travels as its stored ciphertext, and writes the
 * domain-order list as a count followed by its entries in list order.
 */
#include "config/stream/settings_share_codec.h"

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/exceptions.h"

using namespace CfgEncDec;

void EncodeShare(CryptoPP::BufferedTransformation& stream, Share& share) {
  EncodeWideString(stream, share.localDrive);
  EncodeBoolean(stream, share.mustUseThisDrive != 0);
  EncodeWideString(stream, share.remoteDir);
  EncodeBoolean(stream, share.specifyCredentials != 0);
  EncodeWideString(stream, share.username);
  // The password is written as the envelope's ciphertext bytes, never as plaintext.
  EncodeString(stream, share.password.CiphertextData(), share.password.CiphertextSize());
}

// The version is not used; every stream holds all six fields.
void DecodeShare(CryptoPP::BufferedTransformation& stream, Share& share, const SettingsVersion&) {
  bool flag = false;
  DecodeWideString(stream, share.localDrive);
  DecodeBoolean(stream, flag);
  share.mustUseThisDrive = flag ? 1 : 0;
  DecodeWideString(stream, share.remoteDir);
  DecodeBoolean(stream, flag);
  share.specifyCredentials = flag ? 1 : 0;
  DecodeWideString(stream, share.username);
  std::string stored;
  // The envelope is read as a byte string and handed to SetCiphertext, which decides whether it is
  // accepted.
  DecodeCharString(stream, stored);
  if (!share.password.SetCiphertext(reinterpret_cast<const uint8_t*>(stored.data()),
                                    static_cast<uint32_t>(stored.size())))
    throw CEncodeDecodeException(u"Error decoding share password: invalid stored password data");
}

void EncodeDomainOrder(CryptoPP::BufferedTransformation& stream, DomainOrderList& list) {
  // The count is followed by the entries in the list's current order.
  EncodeWord32(stream, list.Count());
  for (uint32_t i = 0; i < list.Count(); ++i) {
    EncodeWord32(stream, list.GetAt(i).priority);
    EncodeWideString(stream, list.GetAt(i).domain);
  }
}
