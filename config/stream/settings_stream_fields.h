// Field reads and writes shared by the settings stream codecs. A read that fails leaves
// the stream's error to the caller's later checks and yields the zero value.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "win/types.h"

namespace SettingsStreamFields {

using Stream = CryptoPP::BufferedTransformation;

// A flag byte: nonzero is written as true.
inline void Flag(Stream& s, BYTE value) { CfgEncDec::EncodeBoolean(s, value != 0); }

// -> 1 or 0.
inline BYTE ReadFlag(Stream& s) {
  bool value = false;
  CfgEncDec::DecodeBoolean(s, value);
  return value ? 1 : 0;
}

inline BYTE ReadByte(Stream& s) {
  uint8_t value = 0;
  CfgEncDec::DecodeByte(s, value);
  return value;
}

inline uint32_t ReadWord(Stream& s) {
  uint32_t value = 0;
  CfgEncDec::DecodeWord32(s, value);
  return value;
}

inline WString ReadText(Stream& s) {
  WString text;
  CfgEncDec::DecodeWideString(s, text);
  return text;
}

}  // namespace SettingsStreamFields
