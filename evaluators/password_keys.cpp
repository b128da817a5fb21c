/*
 * Maps each PasswordKeyId to a value name and a built-in 16-byte key by indexing one table, and
 * loads a key from the settings into a PasswordKey. Failures go to the CodecLog by value name
 * only. SettingKeyedCryptBlock::LoadKeys chains two such loads and leaves neither key held unless
 * both succeed.
 */
#include "evaluators/password_keys.h"

#include <cstdio>

#include "VoRarEzu/crypto/wipe.h"
#include "winwrap/key_setting.h"

namespace {

struct KeySetting {
  const char* valueName;
  uint8_t value[kPasswordKeyLength];
};

// The built-in values, the same in every build that must read another's settings.
const KeySetting kSettings[] = {
    {"ProxyCipherKey",
     {0xEC, 0x5E, 0xDA, 0xFB, 0x22, 0x96, 0xBD, 0xA5, 0x47, 0x8A, 0x54, 0x87, 0x0A, 0xB1, 0x58, 0xE4}},
    {"ProxyMacKey", {0x50, 0xAB, 0xF1, 0xB4, 0x3D, 0xDE, 0xAF, 0xD5, 0xF1, 0xE8, 0x82, 0x96, 0xE9, 0x23, 0x4E, 0xE5}},
    {"ShareCipherKey",
     {0xA7, 0xF9, 0xEE, 0x92, 0x6C, 0x1D, 0xBE, 0x68, 0xE0, 0xE1, 0x41, 0x80, 0x7C, 0x6C, 0xD6, 0x35}},
    {"ShareMacKey", {0x51, 0x69, 0x89, 0xB8, 0x83, 0xA5, 0x75, 0xE6, 0xFE, 0x0B, 0xE3, 0xFD, 0xF3, 0xC1, 0xDB, 0x7D}},
    {"VirtAccountMacKey",
     {0x8B, 0x46, 0x5A, 0x24, 0xBE, 0x60, 0xF8, 0xB7, 0x45, 0x31, 0x6F, 0xF5, 0xBE, 0x9D, 0xCC, 0x97}},
};

// The table is indexed by the enum's value, so kSettings must list its rows in PasswordKeyId
// order, from kProxyCipher to kVirtAccountMac; a new id needs a row at the matching position.
const KeySetting& SettingOf(PasswordKeyId id) { return kSettings[static_cast<int>(id)]; }

// snprintf truncates a longer message to the 160-byte buffer instead of overrunning it.
void LogFailure(CodecLog& log, const char* valueName, const char* what) {
  char message[160];
  std::snprintf(message, sizeof message, "Password key setting '%s' %s", valueName, what);
  log.AddError(message);
}

}  // namespace

const char* PasswordKeyValueName(PasswordKeyId id) { return SettingOf(id).valueName; }

const uint8_t* DefaultPasswordKey(PasswordKeyId id) { return SettingOf(id).value; }

// Forget runs first, so a failed load keeps no bytes from an earlier one. The built-in value is
// handed to the reader as its fallback. A wrong length gets its own message; any other failure
// reports the reader's code. m_loaded mirrors Loaded(), so Bytes() stays null on failure.
bool PasswordKey::Load(PasswordKeyId id, CodecLog& log) {
  Forget();
  const KeySetting& setting = SettingOf(id);
  const RUDuv::KeySettingReader reader(kPasswordKeysPath, setting.valueName, m_bytes, kPasswordKeyLength,
                                       setting.value);
  if (reader.GetResult() == RUDuv::KeySettingReader::kWrongLength) {
    LogFailure(log, setting.valueName, "is not 16 bytes long");
  } else if (!reader.Loaded()) {
    char what[64];
    std::snprintf(what, sizeof what, "cannot be read (error %lu)", static_cast<unsigned long>(reader.GetCode()));
    LogFailure(log, setting.valueName, what);
  }
  m_loaded = reader.Loaded();
  return m_loaded;
}

void PasswordKey::Forget() {
  WipeWithRandom(m_bytes, sizeof m_bytes);
  m_loaded = false;
}

bool SettingKeyedCryptBlock::LoadKeys(PasswordKeyId cipher, PasswordKeyId mac, CodecLog& log) {
  // The MAC key is read only after the cipher key has loaded; on either failure ForgetKeys wipes
  // whatever was loaded.
  if (m_cipher.Load(cipher, log) && m_mac.Load(mac, log)) return true;
  ForgetKeys();
  return false;
}
