// KeySettingReader.
#include "winwrap/key_setting.h"

#include <cstring>

#include "VoRarEzu/crypto/wipe.h"
#include "win/advapi.h"
#include "win/errors.h"

namespace RUDuv {

KeySettingReader::KeySettingReader(const char* path, const char* valueName, unsigned char* out, uint32_t length,
                                   const unsigned char* defaultValue)
    : RegValueReader(path) {
  // The hook wipes m_data's bytes when the buffer is freed, so the secret read below does not
  // linger in released memory.
  m_data.SetFreeHook(WipeWithZeros);
  DWORD size = 0;
  if (!Probe(valueName, size)) {
    // Only code 2, a missing key or value, takes the default; any other probe failure leaves out
    // unchanged and the result kUnreadable.
    if (GetCode() != ERROR_FILE_NOT_FOUND) return;
    std::memcpy(out, defaultValue, length);
    m_result = kDefault;
    return;
  }
  if (m_type != REG_BINARY) {
    SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATATYPE);
    m_result = kWrongType;
    return;
  }
  // A value of another length is never read.
  if (size == length && !Read(valueName, size, u"RegQueryValueExA()")) return;
  // Also reached when the sizes differed and Read was skipped.
  if (size != length || m_data.Size() != length) {
    SetState(Utf16Text(u"RegQueryValueExA()"), ERROR_INVALID_DATA);
    m_result = kWrongLength;
    return;
  }
  std::memcpy(out, m_data.Begin(), length);
  m_result = kStored;
}

}  // namespace RUDuv
