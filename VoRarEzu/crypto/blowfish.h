// The base library's own Blowfish (16 rounds, 64-bit blocks whose two 32-bit halves are
// read and written most significant byte first) in CBC mode, for the password envelope.
// Only 16-byte keys are used. Nothing here fails.
#pragma once

#include <cstdint>

namespace blowfish_detail {
extern const uint32_t kInitialP[18];
extern const uint32_t kInitialS[4][256];
}  // namespace blowfish_detail

// Key schedule and chaining value; wiped by its destructor.
struct BlowfishContext {
  uint32_t p[18];
  uint32_t s[4][256];
  uint8_t iv[8];
  BlowfishContext();
  ~BlowfishContext();
  BlowfishContext(const BlowfishContext&) = delete;
  BlowfishContext& operator=(const BlowfishContext&) = delete;
};

// Expands the 16-byte key into the context (the published schedule, key bytes cycled).
void BlowfishSetKey(BlowfishContext& ctx, const uint8_t* key16);
// Sets the chaining value for the next CBC run.
void BlowfishSetIv(BlowfishContext& ctx, const uint8_t* iv8);
// CBC in place over `length` bytes, a multiple of 8 (a trailing partial block is left as it
// is); the chaining value moves on, so runs may be continued.
void BlowfishCbcEncrypt(BlowfishContext& ctx, uint8_t* data, uint32_t length);
void BlowfishCbcDecrypt(BlowfishContext& ctx, uint8_t* data, uint32_t length);
