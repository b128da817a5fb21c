/*
 * Overwrites secret buffers. SecureZero writes zeros through volatile stores that cannot be
 * dropped. WipeWithRandom writes random bytes instead and falls back to zeros when the random
 * source refuses, discarding its log.
 */
#include "VoRarEzu/crypto/wipe.h"

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"

void SecureZero(void* buffer, size_t length) noexcept {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(buffer);
  for (size_t i = 0; i < length; ++i) bytes[i] = 0;
}

void WipeWithRandom(void* buffer, uint32_t length) {
  if (!buffer || !length) return;
  CodecLog discarded;
  if (NoCrtRandom::GenRandom(buffer, length, discarded)) return;
  SecureZero(buffer, length);
}

void WipeWithZeros(void* buffer, uint32_t length) { SecureZero(buffer, length); }
