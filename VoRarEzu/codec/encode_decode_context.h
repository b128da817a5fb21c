// The non-throwing byte codec. Wire form: byte = 1 byte; boolean = 1 byte, 1 or 0 (any
// non-zero byte reads as true); word32 = 4 bytes, most significant first; string = word32
// length, then the bytes, no terminator. Every primitive returns the number of bytes it
// wrote or read, 0 on failure with a message in the context's CodecLog; a failed primitive
// consumes nothing.
#pragma once

#include <cstdint>

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/containers/datavect.h"
#include "VoRarEzu/containers/nocrt_string.h"

// Where encoders write.
class EncoderSinkBase {
 public:
  virtual ~EncoderSinkBase() = default;
  // Room for the next n bytes of output, or null when n bytes cannot be provided. Nothing
  // is output yet; a later Reserve may return the same room again.
  virtual uint8_t* Reserve(uint32_t n) = 0;
  // The first n bytes of the reserved room become the next n bytes of output.
  virtual void Commit(uint32_t n) = 0;

  void AddError(const char* text) { m_log.AddError(text); }
  void AddError(const NoCrtString& text) { m_log.AddError(text); }

  CodecLog m_log;
};

// Where decoders read.
class EncodeDecodeContext {
 public:
  virtual ~EncodeDecodeContext() = default;
  // Open and close a composite read (the string decoders call them).
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  // True while unread bytes remain.
  virtual bool HasMore() = 0;
  // The next n unread bytes without advancing, or null when fewer remain.
  virtual const uint8_t* Peek(uint32_t n) = 0;
  // Advances by n bytes, or to the end when fewer remain.
  virtual void Skip(uint32_t n) = 0;
  // Advances by exactly n bytes (more than remain is a contract violation).
  virtual void Consume(uint32_t n) = 0;
  // Moves back by n bytes (before the start is a contract violation).
  virtual void Unconsume(uint32_t n) = 0;

  void AddError(const char* text) { m_log.AddError(text); }
  void AddError(const NoCrtString& text) { m_log.AddError(text); }

  CodecLog m_log;
};

// A decoding context over a memory block the caller keeps alive. Consuming more than
// remains asserts "m_r + len <= m_s", moving back before the start "len <= m_r" (source
// "VoRarEzu\EncodeDecodeContext").
class MemoryDecodeContext : public EncodeDecodeContext {
 public:
  MemoryDecodeContext(const uint8_t* data, uint32_t size, uint32_t position = 0)
      : m_data(data), m_s(size), m_r(position) {}

  void BeginRead() override {}
  void EndRead() override {}
  bool HasMore() override { return m_r < m_s; }
  const uint8_t* Peek(uint32_t n) override;
  void Skip(uint32_t n) override;
  void Consume(uint32_t n) override;
  void Unconsume(uint32_t n) override;

  uint32_t Position() const { return m_r; }

 private:
  uint32_t Remaining() const { return m_r < m_s ? m_s - m_r : 0; }

  const uint8_t* m_data;
  uint32_t m_s;
  uint32_t m_r;
};

// Encoders: 0 with "<function>(): out of space" when the sink has no room.
uint32_t EncodeByte(EncoderSinkBase& ctx, uint8_t value);
uint32_t EncodeBoolean(EncoderSinkBase& ctx, bool value);
uint32_t EncodeWord32(EncoderSinkBase& ctx, uint32_t value);
// length + 4, or 0 with nothing written.
uint32_t EncodeString(EncoderSinkBase& ctx, const uint8_t* data, uint32_t length);
// The characters without the terminating zero; a failed string asserts.
uint32_t EncodeString(EncoderSinkBase& ctx, const NoCrtString& str);
// The bytes; a failed vector asserts.
uint32_t EncodeString(EncoderSinkBase& ctx, const datavect<uint8_t>& bytes);

// Decoders: 0 with "<function>(): premature end of input data" when the input is short
// (the boolean adds "DecodeBoolean(): failed at DecodeByte()"); `out` is then untouched.
uint32_t DecodeByte(EncodeDecodeContext& ctx, uint8_t& out);
uint32_t DecodeBoolean(EncodeDecodeContext& ctx, bool& out);
uint32_t DecodeWord32(EncodeDecodeContext& ctx, uint32_t& out);
// length + 4, or 0 with the read position where it was and one of "DecodeString(): failed
// at DecodeWord32()", "DecodeString(): premature end of input data" (also for a length the
// target cannot be sized to), "DecodeString(): string allocation failed" (then the target
// carries the allocation failure). A string gets its terminating zero.
uint32_t DecodeString(EncodeDecodeContext& ctx, NoCrtString& out);
uint32_t DecodeString(EncodeDecodeContext& ctx, datavect<uint8_t>& out);
