// The keypair keys from the machine's settings, with their defaults.
#include "keys/keypair_keys.h"

#include "winwrap/registry.h"

#include <cryptopp/cryptlib.h>
#include <cryptopp/misc.h>

#include <string>

namespace {

// The defaults; every program that seals or opens such blobs uses the same values.
const char kDefaultBlobKey[] = "m+q(ikK#^y#xL5PsmZ.Lgdg=.=q|9g)L|>]*7;!)X%E.;x:Zh1";
const char kDefaultPassphraseKey[] = "rl144rhJ(At:v#_:Ei6TEH@prw790;z8Fw^a/dX:ETgH4+ImV:";
static_assert(sizeof(kDefaultBlobKey) == kKeypairKeyLength + 1);
static_assert(sizeof(kDefaultPassphraseKey) == kKeypairKeyLength + 1);

void WipeToZero(void* buffer, std::uint32_t bytes) {
  CryptoPP::SecureWipeBuffer(static_cast<CryptoPP::byte*>(buffer), bytes);
}

// Reads one REG_BINARY value of the expected length into a buffer that its hook
// wipes when freed; reads nothing of another type or length.
class KeySettingReader : public RUDuv::RegValueReader {
 public:
  explicit KeySettingReader(const char* valueName) : RegValueReader(kKeypairKeysPath) {
    m_data.SetFreeHook(WipeToZero);
    DWORD size = 0;
    if (!Probe(valueName, size)) return;
    if (m_type != REG_BINARY || size != kKeypairKeyLength) {
      SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATA);
      return;
    }
    Read(valueName, size, u"RegQueryValueExA()");
    if (Succeeded() && m_data.Size() != kKeypairKeyLength)
      SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATA);
  }

  const datavect<unsigned char>& Data() const { return m_data; }
};

CryptoPP::SecByteBlock ReadKeySetting(const char* valueName, const char* defaultValue) {
  KeySettingReader reader(valueName);
  if (reader.GetCode() == ERROR_FILE_NOT_FOUND)
    return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte*>(defaultValue), kKeypairKeyLength);
  if (reader.Failed()) throw CryptoPP::InvalidArgument(std::string("invalid ") + valueName + " setting");
  return CryptoPP::SecByteBlock(reader.Data().Begin(), kKeypairKeyLength);
}

}  // namespace

CryptoPP::SecByteBlock BuiltInBlobKey() { return ReadKeySetting(kBuiltInBlobKeyName, kDefaultBlobKey); }

CryptoPP::SecByteBlock BuiltInPassphraseKey() {
  return ReadKeySetting(kBuiltInPassphraseKeyName, kDefaultPassphraseKey);
}
