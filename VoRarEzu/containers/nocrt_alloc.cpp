/*
 * Wraps malloc with a per-thread failure plan for tests. While failures remain, skip successful
 * calls pass first, then each call returns null until count runs out.
 */
#include "VoRarEzu/containers/nocrt_alloc.h"

#include <cstdlib>

namespace {

struct FailPlan {
  unsigned skip = 0;
  unsigned count = 0;
};

thread_local FailPlan t_plan;

}  // namespace

void* NoCrtAlloc(size_t bytes) {
  if (t_plan.count > 0) {
    if (t_plan.skip > 0) {
      --t_plan.skip;
    } else {
      --t_plan.count;
      return nullptr;
    }
  }
  // A zero-byte request asks for one byte, so a successful call never returns null.
  return std::malloc(bytes ? bytes : 1);
}

void NoCrtFree(void* block) { std::free(block); }

void NoCrtFailAllocations(unsigned count, unsigned skip) { t_plan = {skip, count}; }
