// Small helpers shared by the rule record codecs.
#pragma once

#include <cstdint>

#include "VoRarEzu/encode_decode_context.h"
#include "VoRarEzu/nocrt_string.h"

// Adds one part's byte count to the total; false when the part failed (0 bytes).
inline bool AddPart(uint32_t& total, uint32_t bytes) {
  total += bytes;
  return bytes != 0;
}

// The description field: read into `desc` when the stream carries it, else `desc` is
// emptied. False when reading it failed.
inline bool DecodeDescription(EncodeDecodeContext& ctx, bool hasDescription, NoCrtString& desc,
                              uint32_t& total) {
  if (!hasDescription) {
    desc.Resize(0);
    return true;
  }
  return AddPart(total, DecodeString(ctx, desc));
}
