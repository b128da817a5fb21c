// Embedded rule-list blobs of the settings stream: a string whose bytes are the output of
// a list encoder of the byte codec. A failed list encoder or decoder becomes
// CfgEncDec::CEncodeDecodeException with the caller's prefix followed by the codec log's
// messages, one per line.
#pragma once

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <string>

#include "VoRarEzu/codec/cfg_enc_dec.h"
#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "VoRarEzu/exceptions.h"
#include "config/stream/settings_encoder_sink.h"
#include "win/types.h"

// The log's messages joined by line feeds, decoded as UTF-8.
WString CodecLogTextUtf8(CodecLog& log);
// The same, converted from the process's ANSI code page.
WString CodecLogTextAnsi(CodecLog& log);

// Runs `encode(EncoderSinkBase&) -> bytes written, 0 on failure` into a fresh sink and
// writes the collected bytes as one string.
template <class Encoder>
void EncodeSettingsBlob(CryptoPP::BufferedTransformation& out, const char16_t* failurePrefix, Encoder&& encode) {
  std::string bytes;
  SettingsEncoderSink sink(new CryptoPP::StringSink(bytes));
  if (encode(static_cast<EncoderSinkBase&>(sink)) == 0)
    throw CfgEncDec::CEncodeDecodeException(WString(failurePrefix) + CodecLogTextUtf8(sink.m_log));
  CfgEncDec::EncodeCharString(out, bytes);
}

// Reads one string and runs `decode(EncodeDecodeContext&) -> bytes read, 0 on failure`
// over its bytes. A short stream throws the primitives' text.
template <class Decoder>
void DecodeSettingsBlob(CryptoPP::BufferedTransformation& in, const char16_t* failurePrefix, Decoder&& decode) {
  std::string bytes;
  CfgEncDec::DecodeCharString(in, bytes);
  MemoryDecodeContext context(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  if (decode(static_cast<EncodeDecodeContext&>(context)) == 0)
    throw CfgEncDec::CEncodeDecodeException(WString(failurePrefix) + CodecLogTextUtf8(context.m_log));
}
