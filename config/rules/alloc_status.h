// AllocStatus: the allocation-failure word of a settings record. Records hold it as a
// virtual base, so a record that embeds other records has one word of its own and each
// embedded record keeps its own. Nothing throws on lack of memory; callers test af_.
#pragma once

#include <cstdint>

#include "VoRarEzu/containers/nocrt_string.h"

struct AllocStatus {
  // 0 while every allocation made for the object succeeded; otherwise the failure value
  // of the container that failed (for a text, the size whose allocation failed).
  uint32_t af_ = 0;
};

// The guarded copy of one text: a failed target stays as it is, a failed source passes
// its failure on, otherwise the target becomes a copy. -> the target's failure value.
inline uint32_t GuardedAssign(NoCrtString& target, const NoCrtString& source) {
  if (&target != &source) target.Assign(source);
  return target.af_;
}
