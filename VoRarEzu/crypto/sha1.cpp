/*
 * Implements SHA-1 incrementally. Update collects input into 64-byte blocks and compresses each
 * one in Block. Final appends the padding and bit length and reads the five state words out
 * big-endian. Sha1 runs one context over a buffer. HmacSha1 runs an inner and an outer context
 * over the padded key. Each context and every temporary buffer is wiped after use.
 */
#include "VoRarEzu/crypto/sha1.h"

#include <cstring>

#include "VoRarEzu/crypto/wipe.h"

namespace {

// Callers pass only the shift counts 1, 5 and 30; a count of 0 would shift by 32.
uint32_t Rotl(uint32_t x, int n) { return x << n | x >> (32 - n); }

}  // namespace

Sha1Context::Sha1Context() : m_h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, m_buffer{} {}

Sha1Context::~Sha1Context() {
  SecureZero(m_h, sizeof m_h);
  SecureZero(m_buffer, sizeof m_buffer);
}

void Sha1Context::Block(const uint8_t* block) {
  uint32_t w[80];
  // Loads the 16 message words big-endian, then expands them to the 80-word schedule.
  for (int t = 0; t < 16; ++t)
    w[t] = static_cast<uint32_t>(block[4 * t]) << 24 | static_cast<uint32_t>(block[4 * t + 1]) << 16 |
           static_cast<uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  // Adds the block's result into the running state; the next block starts from these words.
  m_h[0] += a;
  m_h[1] += b;
  m_h[2] += c;
  m_h[3] += d;
  m_h[4] += e;
  SecureZero(w, sizeof w);
}

void Sha1Context::Update(const uint8_t* data, uint32_t length) {
  m_bytes += length;
  while (length) {
    // Takes as many bytes as fit in the buffer. A block is compressed as soon as the buffer holds
    // 64 bytes.
    const uint32_t take = length < kSha1BlockLength - m_used ? length : kSha1BlockLength - m_used;
    std::memcpy(m_buffer + m_used, data, take);
    m_used += take;
    data += take;
    length -= take;
    if (m_used == kSha1BlockLength) {
      Block(m_buffer);
      m_used = 0;
    }
  }
}

void Sha1Context::Final(uint8_t* out20) {
  // The length must be captured before padding, because each Update below also adds to m_bytes.
  const uint64_t bits = m_bytes * 8;
  const uint8_t one = 0x80, zero = 0;
  // Pads with 0x80, then zeros until 56 bytes are buffered. For "abc": 3 + 1 = 4, then 52 zeros
  // reach 56. If the buffer already held 56 to 63 bytes, the zeros run through into the next
  // block.
  Update(&one, 1);
  while (m_used != kSha1BlockLength - 8) Update(&zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  // The 8 length bytes complete the block exactly, so Update compresses it and leaves m_used at 0.
  Update(length, sizeof length);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) out20[4 * i + j] = static_cast<uint8_t>(m_h[i] >> (24 - 8 * j));
}

void Sha1(const uint8_t* data, uint32_t length, uint8_t* out20) {
  Sha1Context ctx;
  ctx.Update(data, length);
  ctx.Final(out20);
}

void HmacSha1(const uint8_t* key, uint32_t keyLength, const uint8_t* data, uint32_t length, uint8_t* out20) {
  uint8_t block[kSha1BlockLength] = {};
  // A key over 64 bytes becomes its 20-byte digest. A shorter key is used as is. Either way the
  // rest of the block is zero, and a zero-length key leaves the whole block zero.
  if (keyLength > kSha1BlockLength)
    Sha1(key, keyLength, block);
  else if (keyLength)
    std::memcpy(block, key, keyLength);

  uint8_t pad[kSha1BlockLength];
  uint8_t inner[kSha1DigestLength];
  for (uint32_t i = 0; i < kSha1BlockLength; ++i) pad[i] = block[i] ^ 0x36;
  {
    Sha1Context ctx;
    ctx.Update(pad, sizeof pad);
    ctx.Update(data, length);
    ctx.Final(inner);
  }
  for (uint32_t i = 0; i < kSha1BlockLength; ++i) pad[i] = block[i] ^ 0x5C;
  Sha1Context ctx;
  ctx.Update(pad, sizeof pad);
  ctx.Update(inner, sizeof inner);
  ctx.Final(out20);
  SecureZero(block, sizeof block);
  SecureZero(pad, sizeof pad);
  SecureZero(inner, sizeof inner);
}
