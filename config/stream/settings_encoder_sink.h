// SettingsEncoderSink: the encoding context the list encoders write into, and at the same
// time a pass-through filter that owns one attached output transformation. Committed bytes
// go to the output at once; the scratch room is reused for every Reserve.
#pragma once

#include <cryptopp/filters.h>

#include <cstdint>
#include <vector>

#include "VoRarEzu/codec/encode_decode_context.h"

class SettingsEncoderSink : public EncoderSinkBase, public CryptoPP::Bufferless<CryptoPP::Filter> {
 public:
  // Takes ownership of `output` (may be null: committed bytes are then dropped).
  explicit SettingsEncoderSink(CryptoPP::BufferedTransformation* output);
  ~SettingsEncoderSink() override;
  SettingsEncoderSink(const SettingsEncoderSink&) = delete;
  SettingsEncoderSink& operator=(const SettingsEncoderSink&) = delete;

  // The start of a scratch room of at least n bytes, or null when it cannot grow.
  uint8_t* Reserve(uint32_t n) override;
  // Puts the first n scratch bytes into the output, blocking; n = 0 does nothing.
  void Commit(uint32_t n) override;

  // Bytes put into the filter pass through to the output.
  size_t Put2(const CryptoPP::byte* inString, size_t length, int messageEnd, bool blocking) override;

 private:
  std::vector<uint8_t> m_scratch;
};
