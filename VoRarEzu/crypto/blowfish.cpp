/*
 * Implements the Blowfish block function, key schedule and CBC chaining over the context's
 * P-array, S-boxes and IV. BlowfishSetKey must run before either CBC call, and BlowfishSetIv sets
 * the starting chain. Each CBC call leaves the last ciphertext block in the IV for the next call.
 */
#include "VoRarEzu/crypto/blowfish.h"

#include <cstring>

#include "VoRarEzu/crypto/wipe.h"

namespace {

constexpr int kRounds = 16;
constexpr uint32_t kKeyLength = 16;

uint32_t F(const BlowfishContext& ctx, uint32_t x) {
  return ((ctx.s[0][x >> 24] + ctx.s[1][(x >> 16) & 0xFF]) ^ ctx.s[2][(x >> 8) & 0xFF]) + ctx.s[3][x & 0xFF];
}

void EncipherBlock(const BlowfishContext& ctx, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  for (int i = 0; i < kRounds; ++i) {
    l ^= ctx.p[i];
    r ^= F(ctx, l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  // The loop's last swap is undone by taking r for the left half; p[16] and p[17] whiten the
  // output.
  left = r ^ ctx.p[kRounds + 1];
  right = l ^ ctx.p[kRounds];
}

void DecipherBlock(const BlowfishContext& ctx, uint32_t& left, uint32_t& right) {
  uint32_t l = left, r = right;
  // Deciphering walks the subkeys in reverse, p[17] down to p[2], and finishes with p[0] and p[1].
  for (int i = kRounds + 1; i > 1; --i) {
    l ^= ctx.p[i];
    r ^= F(ctx, l);
    const uint32_t t = l;
    l = r;
    r = t;
  }
  left = r ^ ctx.p[0];
  right = l ^ ctx.p[1];
}

uint32_t Load(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
         b[3];
}

void Store(uint8_t* b, uint32_t v) {
  b[0] = static_cast<uint8_t>(v >> 24);
  b[1] = static_cast<uint8_t>(v >> 16);
  b[2] = static_cast<uint8_t>(v >> 8);
  b[3] = static_cast<uint8_t>(v);
}

}  // namespace

BlowfishContext::BlowfishContext() {
  std::memcpy(p, blowfish_detail::kInitialP, sizeof p);
  std::memcpy(s, blowfish_detail::kInitialS, sizeof s);
  std::memset(iv, 0, sizeof iv);
}

BlowfishContext::~BlowfishContext() { SecureZero(this, sizeof *this); }

void BlowfishSetKey(BlowfishContext& ctx, const uint8_t* key16) {
  std::memcpy(ctx.p, blowfish_detail::kInitialP, sizeof ctx.p);
  std::memcpy(ctx.s, blowfish_detail::kInitialS, sizeof ctx.s);
  uint32_t k = 0;
  // Each of the 18 words takes four key bytes, 72 in all, so the 16-byte key wraps around four and
  // a half times.
  for (uint32_t& word : ctx.p) {
    uint32_t data = 0;
    for (int j = 0; j < 4; ++j) {
      data = data << 8 | key16[k];
      k = (k + 1) % kKeyLength;
    }
    word ^= data;
  }
  // One block, starting at zero, is enciphered repeatedly and carried from call to call: 9 calls
  // refill P, then 512 refill the S-boxes, each call using the tables as changed so far.
  uint32_t l = 0, r = 0;
  for (int i = 0; i < kRounds + 2; i += 2) {
    EncipherBlock(ctx, l, r);
    ctx.p[i] = l;
    ctx.p[i + 1] = r;
  }
  for (auto& box : ctx.s) {
    for (int i = 0; i < 256; i += 2) {
      EncipherBlock(ctx, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

void BlowfishSetIv(BlowfishContext& ctx, const uint8_t* iv8) { std::memcpy(ctx.iv, iv8, sizeof ctx.iv); }

void BlowfishCbcEncrypt(BlowfishContext& ctx, uint8_t* data, uint32_t length) {
  for (uint32_t off = 0; off + 8 <= length; off += 8) {
    uint8_t* block = data + off;
    for (int i = 0; i < 8; ++i) block[i] ^= ctx.iv[i];
    uint32_t l = Load(block), r = Load(block + 4);
    EncipherBlock(ctx, l, r);
    Store(block, l);
    Store(block + 4, r);
    std::memcpy(ctx.iv, block, 8);
  }
}

void BlowfishCbcDecrypt(BlowfishContext& ctx, uint8_t* data, uint32_t length) {
  for (uint32_t off = 0; off + 8 <= length; off += 8) {
    uint8_t* block = data + off;
    // The ciphertext is saved before it is overwritten in place, since it becomes the next
    // chaining value.
    uint8_t chain[8];
    std::memcpy(chain, block, 8);
    uint32_t l = Load(block), r = Load(block + 4);
    DecipherBlock(ctx, l, r);
    Store(block, l);
    Store(block + 4, r);
    for (int i = 0; i < 8; ++i) block[i] ^= ctx.iv[i];
    std::memcpy(ctx.iv, chain, 8);
  }
}
