// Key settings: secret bytes the machine may set in the registry, as a REG_BINARY
// value of one exact length, with a built-in default for a machine without the
// setting. The value's bytes pass only through buffers wiped when freed; they never
// reach the error state.
#pragma once

#include <cstdint>

#include "winwrap/registry.h"

namespace RUDuv {

class KeySettingReader : public RegValueReader {
 public:
  enum Result {
    kStored,       // the value's bytes
    kDefault,      // the key or the value does not exist: the default's bytes
    kWrongType,    // not REG_BINARY (code 1804)
    kWrongLength,  // REG_BINARY of another length (code 13)
    kUnreadable,   // another failure, whose call and code the state holds
  };

  // Reads `valueName` under `path` into the `length` bytes at `out`: the stored value,
  // or the `length` bytes at `defaultValue` only when the key or the value does not
  // exist. On any other result `out` is unchanged.
  KeySettingReader(const char* path, const char* valueName, unsigned char* out, uint32_t length,
                   const unsigned char* defaultValue);

  // The state names the last call: with kDefault its code is 2.
  Result GetResult() const { return m_result; }
  // kStored or kDefault: `out` holds the key.
  bool Loaded() const { return m_result == kStored || m_result == kDefault; }

 private:
  Result m_result = kUnreadable;
};

}  // namespace RUDuv
