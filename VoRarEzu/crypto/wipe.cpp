#include "VoRarEzu/crypto/wipe.h"

#include "VoRarEzu/codec/codec_log.h"
#include "VoRarEzu/crypto/nocrt_random.h"

void WipeWithRandom(void* buffer, uint32_t length) {
  if (!buffer || !length) return;
  CodecLog discarded;
  if (NoCrtRandom::GenRandom(buffer, length, discarded)) return;
  // Volatile stores, so that the compiler keeps them even though the buffer is freed next.
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(buffer);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = 0;
}
