// Helpers of the access-rule tests: an encoder sink over a byte vector (with an optional
// room limit), hex texts of records, decoding from hex, and the messages of a CodecLog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/codec/encode_decode_context.h"
#include "testing/hex.h"

namespace ruletest {

class VectorSink : public EncoderSinkBase {
 public:
  explicit VectorSink(uint32_t limit = UINT32_MAX) : m_limit(limit) {}
  uint8_t* Reserve(uint32_t n) override {
    if (m_bytes.size() + n > m_limit) return nullptr;
    m_room.resize(n == 0 ? 1 : n);
    return m_room.data();
  }
  void Commit(uint32_t n) override { m_bytes.insert(m_bytes.end(), m_room.begin(), m_room.begin() + n); }

  std::vector<uint8_t> m_bytes;

 private:
  uint32_t m_limit;
  std::vector<uint8_t> m_room;
};

using qtest::Hex;
using qtest::UnhexBytes;

// The hex of a text's length word and bytes.
inline std::string HexString(const std::string& text) {
  std::vector<uint8_t> bytes = {0, 0, 0, static_cast<uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return Hex(bytes);
}

inline std::vector<std::string> Messages(const CodecLog& log, CodecLog::List list) {
  std::vector<std::string> out;
  const MessageList& messages = log.Messages(list);
  for (uint32_t i = 0; i < messages.Count(); ++i) out.emplace_back(messages.At(i).c_str());
  return out;
}
inline std::vector<std::string> Errors(const CodecLog& log) { return Messages(log, CodecLog::kError); }
inline std::vector<std::string> Warnings(const CodecLog& log) { return Messages(log, CodecLog::kWarning); }

// Encodes a record into hex; "" with the sink's errors when encoding fails.
template <class Record>
std::string EncodeHex(Record& record) {
  VectorSink sink;
  const uint32_t written = record.Encode(sink);
  if (written != sink.m_bytes.size()) return "written " + std::to_string(written);
  return Hex(sink.m_bytes);
}

// Decodes a record from hex; the bytes read (0 on failure) and the context's log.
struct DecodeOutcome {
  uint32_t read = 0;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

template <class Record>
DecodeOutcome DecodeHex(Record& record, const std::string& hex, bool hasDescription = true) {
  const std::vector<uint8_t> bytes = UnhexBytes(hex);
  MemoryDecodeContext ctx(bytes.data(), static_cast<uint32_t>(bytes.size()));
  DecodeOutcome outcome;
  outcome.read = record.Decode(ctx, hasDescription);
  outcome.errors = Errors(ctx.m_log);
  outcome.warnings = Warnings(ctx.m_log);
  return outcome;
}

}  // namespace ruletest
