// The keypair keys from the machine's settings, with their defaults.
#include "keys/keypair_keys.h"

#include "winwrap/key_setting.h"

#include <cryptopp/cryptlib.h>

#include <string>

namespace {

// The defaults; every program that seals or opens such blobs uses the same values.
const char kDefaultBlobKey[] = "m+q(ikK#^y#xL5PsmZ.Lgdg=.=q|9g)L|>]*7;!)X%E.;x:Zh1";
const char kDefaultPassphraseKey[] = "rl144rhJ(At:v#_:Ei6TEH@prw790;z8Fw^a/dX:ETgH4+ImV:";
static_assert(sizeof(kDefaultBlobKey) == kKeypairKeyLength + 1);
static_assert(sizeof(kDefaultPassphraseKey) == kKeypairKeyLength + 1);

CryptoPP::SecByteBlock ReadKeySetting(const char* valueName, const char* defaultValue) {
  CryptoPP::SecByteBlock key(kKeypairKeyLength);
  const RUDuv::KeySettingReader reader(kKeypairKeysPath, valueName, key.data(), kKeypairKeyLength,
                                       reinterpret_cast<const unsigned char*>(defaultValue));
  if (reader.Loaded()) return key;
  std::string what = std::string("invalid ") + valueName + " setting";
  // Not a missing value, nor one of the wrong type or length: the registry itself failed.
  if (reader.GetResult() == RUDuv::KeySettingReader::kUnreadable)
    what += ": cannot be read (error " + std::to_string(reader.GetCode()) + ")";
  throw CryptoPP::InvalidArgument(what);
}

}  // namespace

CryptoPP::SecByteBlock BuiltInBlobKey() { return ReadKeySetting(kBuiltInBlobKeyName, kDefaultBlobKey); }

CryptoPP::SecByteBlock BuiltInPassphraseKey() {
  return ReadKeySetting(kBuiltInPassphraseKeyName, kDefaultPassphraseKey);
}
