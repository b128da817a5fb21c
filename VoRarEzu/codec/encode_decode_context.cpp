/*
 * Implements the cursor moves of the memory decoding context and the byte codec's primitives. Each
 * encoder asks the sink for room with Reserve, fills it and makes it output with Commit. Each
 * decoder looks ahead with Peek and advances with Consume only after it has read everything. The
 * string decoders run between BeginRead and EndRead on every path. When they fail after reading
 * the length word, they move back over it with Unconsume, so a failed read leaves the position
 * where it was.
 */
#include "VoRarEzu/codec/encode_decode_context.h"

#include <cstring>

#include "VoRarEzu/assertion.h"

namespace {

constexpr const char* kSource = "VoRarEzu\\EncodeDecodeContext";
constexpr uint32_t kWordLength = 4;
// The longest string whose result (length + 4) and terminated copy (length + 1) fit in 32 bits.
constexpr uint32_t kMaxStringLength = UINT32_MAX - kWordLength;

// Steps shared by both string decoders: the length word, then a check that the bytes are
// there. -> the bytes, or null after logging (position restored).
const uint8_t* BeginString(EncodeDecodeContext& ctx, uint32_t& length) {
  // DecodeWord32 has logged its own message, so a short length word leaves two errors.
  if (!DecodeWord32(ctx, length)) {
    ctx.AddError("DecodeString(): failed at DecodeWord32()");
    return nullptr;
  }
  // A length above the limit counts as short input rather than an allocation failure, so that
  // length + 1 and length + 4 cannot wrap later.
  const uint8_t* bytes = length <= kMaxStringLength ? ctx.Peek(length) : nullptr;
  if (!bytes) {
    // DecodeWord32 consumed the length word; moving back over it keeps the rule that a failed read
    // consumes nothing.
    ctx.Unconsume(kWordLength);
    ctx.AddError("DecodeString(): premature end of input data");
  }
  return bytes;
}

// Ends a string read whose target could not be sized.
uint32_t AllocationFailed(EncodeDecodeContext& ctx) {
  // Closes the read that the caller opened with BeginRead, because the caller returns this 0
  // directly.
  ctx.Unconsume(kWordLength);
  ctx.AddError("DecodeString(): string allocation failed");
  ctx.EndRead();
  return 0;
}

}  // namespace

// Remaining() is 0 once the position reaches or passes the size, so the subtraction never wraps;
// Peek(0) at the end still returns a pointer, not null.
const uint8_t* MemoryDecodeContext::Peek(uint32_t n) { return n <= Remaining() ? m_data + m_r : nullptr; }

// Clamps to the end. For example, with position 8 and size 10, Skip(5) leaves the position at 10.
void MemoryDecodeContext::Skip(uint32_t n) { m_r += n < Remaining() ? n : Remaining(); }

void MemoryDecodeContext::Consume(uint32_t n) {
  // The first test keeps the subtraction from wrapping, and the second compares without forming
  // m_r + n, which could overflow.
  if (m_r > m_s || n > m_s - m_r) AssertionFailed("m_r + len <= m_s", kSource, 256);
  m_r += n;
}

void MemoryDecodeContext::Unconsume(uint32_t n) {
  if (n > m_r) AssertionFailed("len <= m_r", kSource, 262);
  m_r -= n;
}

uint32_t EncodeByte(EncoderSinkBase& ctx, uint8_t value) {
  uint8_t* room = ctx.Reserve(1);
  if (!room) {
    ctx.AddError("EncodeByte(): out of space");
    return 0;
  }
  *room = value;
  ctx.Commit(1);
  return 1;
}

uint32_t EncodeBoolean(EncoderSinkBase& ctx, bool value) { return EncodeByte(ctx, value ? 1 : 0); }

uint32_t EncodeWord32(EncoderSinkBase& ctx, uint32_t value) {
  uint8_t* room = ctx.Reserve(kWordLength);
  if (!room) {
    ctx.AddError("EncodeWord32(): out of space");
    return 0;
  }
  // Most significant byte first: 0x01020304 is written as 01 02 03 04.
  room[0] = static_cast<uint8_t>(value >> 24);
  room[1] = static_cast<uint8_t>(value >> 16);
  room[2] = static_cast<uint8_t>(value >> 8);
  room[3] = static_cast<uint8_t>(value);
  ctx.Commit(kWordLength);
  return kWordLength;
}

uint32_t EncodeString(EncoderSinkBase& ctx, const uint8_t* data, uint32_t length) {
  // Probe for the whole string first, so that nothing is written when it does not fit.
  if (length > kMaxStringLength || !ctx.Reserve(length + kWordLength)) {
    ctx.AddError("EncodeString(): out of space");
    return 0;
  }
  if (!EncodeWord32(ctx, length)) return 0;
  uint8_t* room = ctx.Reserve(length);
  if (!room) {
    ctx.AddError("EncodeString(): out of space");
    return 0;
  }
  // data may be null when length is 0, so the copy is skipped.
  if (length) std::memcpy(room, data, length);
  ctx.Commit(length);
  return length + kWordLength;
}

uint32_t EncodeString(EncoderSinkBase& ctx, const NoCrtString& str) {
  const uint32_t size = str.Size();  // asserts on a failed string
  // Size() counts the terminating zero, so "abc" with size 4 sends 3 bytes; an empty string with
  // no storage sends 0.
  return EncodeString(ctx, reinterpret_cast<const uint8_t*>(str.data()), size ? size - 1 : 0);
}

uint32_t EncodeString(EncoderSinkBase& ctx, const datavect<uint8_t>& bytes) {
  const uint32_t size = bytes.Size();  // asserts on a failed vector
  return EncodeString(ctx, bytes.data(), size);
}

uint32_t DecodeByte(EncodeDecodeContext& ctx, uint8_t& out) {
  const uint8_t* p = ctx.Peek(1);
  if (!p) {
    ctx.AddError("DecodeByte(): premature end of input data");
    return 0;
  }
  out = *p;
  ctx.Consume(1);
  return 1;
}

uint32_t DecodeBoolean(EncodeDecodeContext& ctx, bool& out) {
  uint8_t byte = 0;
  if (!DecodeByte(ctx, byte)) {
    ctx.AddError("DecodeBoolean(): failed at DecodeByte()");
    return 0;
  }
  // Any non-zero byte reads as true, not only 1.
  out = byte != 0;
  return 1;
}

uint32_t DecodeWord32(EncodeDecodeContext& ctx, uint32_t& out) {
  const uint8_t* p = ctx.Peek(kWordLength);
  if (!p) {
    ctx.AddError("DecodeWord32(): premature end of input data");
    return 0;
  }
  out = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
  ctx.Consume(kWordLength);
  return kWordLength;
}

uint32_t DecodeString(EncodeDecodeContext& ctx, NoCrtString& out) {
  // Every return below, including the failure paths, is matched by an EndRead.
  ctx.BeginRead();
  uint32_t length = 0;
  const uint8_t* bytes = BeginString(ctx, length);
  if (!bytes) {
    ctx.EndRead();
    return 0;
  }
  // One extra byte for the terminating zero. Resize with a non-zero size asserts if out has
  // already failed.
  if (out.Resize(length + 1, 0)) return AllocationFailed(ctx);
  if (length) std::memcpy(out.Data(), bytes, length);
  // With the zero at index length, size() equals length.
  out.Data()[length] = 0;
  // The bytes are consumed only after they have been copied, so nothing has moved when an
  // allocation fails.
  ctx.Consume(length);
  ctx.EndRead();
  return length + kWordLength;
}

uint32_t DecodeString(EncodeDecodeContext& ctx, datavect<uint8_t>& out) {
  ctx.BeginRead();
  uint32_t length = 0;
  const uint8_t* bytes = BeginString(ctx, length);
  if (!bytes) {
    ctx.EndRead();
    return 0;
  }
  // A byte vector gets exactly length bytes, with no terminator.
  if (out.Resize(length, 0)) return AllocationFailed(ctx);
  if (length) std::memcpy(out.Data(), bytes, length);
  ctx.Consume(length);
  ctx.EndRead();
  return length + kWordLength;
}
